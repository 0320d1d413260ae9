/*
 * Shows a strip of buttons along one side of the frame, one for each window record that gets a
 * label, and turns clicks on them into activating, minimising or closing windows. switchbar_place
 * cuts the bar out of the frame's area, and switchbar_layout stores each button's rectangle and
 * flag in its window_rec. Painting, hit tests and tips then read those stored fields. File-scope
 * state links the mouse messages: WM_MOUSEACTIVATE records the active window before a click,
 * timers poll the pointer for tips, and a press on empty bar space starts a captured edge drag
 * that ends in option writes and a new layout. When sorting is on, window_list is reordered by a
 * stable merge sort.
 */
#include "ui/switchbar.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/app.h"
#include "core/layout.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "ui/background.h"
#include "ui/colours.h"
#include "ui/hotlink.h"
#include "ui/msgflash.h"
#include "ui/pictures.h"
#include "ui/toolbar.h"
#include "ui/tray.h"
#include "ui/window.h"

// An alias into option_values: the option id gives the row (id / 100) and the column (id % 100),
// so writing through it changes the option itself.
int& switchbar_blink_icons = option_values[OPT_SWITCHBAR_BLINK / 100][OPT_SWITCHBAR_BLINK % 100];
// Stays null until set elsewhere; every use here checks it first, and a nonzero return means out
// was filled.
int (*switchbar_transfer_progress)(HWND window, switchbar_transfer* out) = nullptr;

namespace {

constexpr const char* SWITCHBAR_CLASS = "VarnSB32";
constexpr int HOVER_POLL = 50;      // ms between looks at the pointer
constexpr int TIP_DELAY = 500;      // ms the pointer rests on a button before its tip

// Null before creation and after WM_DESTROY; most public functions return early while it is null.
HWND switchbar;
HFONT bar_font;
HBITMAP logo;
int logo_width, logo_height;
// Rows last computed by switchbar_place or switchbar_layout; drag_end divides a dragged bar height
// by it to get a row height.
int bar_rows = 1;
HWND hovered;                 // the window whose button is under the pointer
// True from a press on empty bar space until the button is released or capture moves to another
// window.
bool dragging;
int drag_from;                // the bar's edge when the drag started (frame coordinates)
int drag_line = -1;           // where the XOR line is drawn (frame coordinates)
// The active window when a click on the bar began: a click that brings the frame forward
// moves the focus to an MDI child (and makes it the active window) before the click itself
// arrives, so that a desktop window's button would never find its window active.
HWND click_active;

bool horizontal(int position) { return position == SWITCHBAR_BOTTOM || position == SWITCHBAR_TOP; }

// Reads the options on every call. A position outside bottom..right falls back to bottom, and the
// row height is clamped to SWITCHBAR_ROW_MIN..200 (300 becomes 200).
switchbar_geometry geometry_now() {
  switchbar_geometry g;
  g.position = option_get(OPT_SWITCHBAR_POSITION);
  if (g.position < SWITCHBAR_BOTTOM || g.position > SWITCHBAR_RIGHT) g.position = SWITCHBAR_BOTTOM;
  g.fill = option_get(OPT_SWITCHBAR_FILL);
  g.multiline = option_get(OPT_SWITCHBAR_MULTILINE);
  g.row_height = option_get(OPT_SWITCHBAR_HEIGHT);
  if (g.row_height < SWITCHBAR_ROW_MIN) g.row_height = SWITCHBAR_ROW_MIN;
  if (g.row_height > 200) g.row_height = 200;
  return g;
}

// Width of a left or right bar, clamped to SWITCHBAR_WIDTH_MIN..600.
int bar_width_option() {
  int width = option_get(OPT_SWITCHBAR_WIDTH);
  if (width < SWITCHBAR_WIDTH_MIN) width = SWITCHBAR_WIDTH_MIN;
  if (width > 600) width = 600;
  return width;
}

// The private query whose name matches MESSAGE_WINDOW_NAME (case ignored); its button reads
// "Messages".
bool is_message_window(const window_rec* rec) {
  return rec->type == WINDOW_QUERY && rec->subtype == QUERY_PRIVATE &&
         _stricmp(rec->name, MESSAGE_WINDOW_NAME) == 0;
}

// A window gets a button only when it has a handle and yields a non-empty label; DCC windows count
// only while the DCC option is on.
bool has_button(const window_rec* rec) {
  char label[WINDOW_NAME_SIZE];
  return rec->hwnd && switchbar_group_name(rec, option_get(OPT_SWITCHBAR_DCCS), label,
                                           sizeof label);
}

// Must agree with has_button record for record, because switchbar_layout sizes its rectangle array
// from this count.
int button_count() {
  int count = 0;
  for (window_rec* rec = window_list; rec; rec = rec->next)
    if (has_button(rec)) count++;
  return count;
}

// Created once and kept until WM_DESTROY. The height is 8 points at the screen's vertical DPI,
// negated to ask for character height: at 96 DPI, MulDiv(8, 96, 72) rounds 10.67 to 11, giving
// -11.
HFONT font_get() {
  if (bar_font) return bar_font;
  HDC screen = GetDC(nullptr);
  int height = -MulDiv(8, screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96, 72);
  if (screen) ReleaseDC(nullptr, screen);
  bar_font = CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                         "MS Sans Serif");
  return bar_font;
}

// The label a button shows: a DCC transfer's progress when its code reports it.
void button_label(const window_rec* rec, char* out, size_t size, int* percent) {
  *percent = -1;
  // Passes 1 so that a DCC button still gets its name, whatever the DCC option says.
  switchbar_group_name(rec, 1, out, size);
  if (rec->type != WINDOW_DCC || !switchbar_transfer_progress) return;
  switchbar_transfer transfer;
  memset(&transfer, 0, sizeof transfer);
  if (!switchbar_transfer_progress(rec->hwnd, &transfer)) return;
  // Computed in 64 bits so large sizes don't overflow: 1,500,000 done of 3,000,000 gives 50. A
  // zero size gives 0, and a count past the size is held at 100.
  unsigned long long done = transfer.done, total = transfer.size;
  unsigned long shown = total ? static_cast<unsigned long>(done * 100 / total) : 0;
  if (shown > 100) shown = 100;
  *percent = static_cast<int>(shown);
  // For example "Get nick file.txt 50%"; percent lets paint_button draw the band.
  snprintf(out, size, transfer.is_send ? "Send %s %s %lu%%" : "Get %s %s %lu%%", transfer.nick,
           transfer.file, shown);
}

void paint_button(HDC dc, window_rec* rec) {
  RECT r = rec->switchbar_rect;
  if (IsRectEmpty(&r)) return;
  // The active button gets a sunken edge and its text moved one pixel right and down.
  bool active = rec->hwnd == active_window;
  SetBkColor(dc, colour_rgb_bar);
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  char label[WINDOW_NAME_SIZE + 400];
  int percent;
  button_label(rec, label, sizeof label, &percent);
  // Starts empty (left equals right), so for percent 0 or -1 both IsRectEmpty tests skip the split
  // drawing. For a 100-pixel button at 50%, right = left + 2 + 96 * 50 / 100 = left + 50.
  RECT done = {r.left + 2, r.top + 2, r.left + 2, r.bottom - 2};
  COLORREF progress_fill = colour_rgb(COLOUR_PALETTE_SIZE > 12 ? 12 : 0);
  if (percent > 0) {
    done.right = r.left + 2 + (r.right - r.left - 4) * percent / 100;
    SetBkColor(dc, progress_fill);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &done, nullptr, 0, nullptr);
  }
  RECT edge = r;
  DrawEdge(dc, &edge, active ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  int colour = switchbar_activity_colour(rec);
  // The active button drops its activity colour unless the always-highlight option is on.
  if (active && !option_get(OPT_SWITCHBAR_ALWAYS_HIGHLIGHT)) colour = -1;
  COLORREF wanted = colour >= 0 ? colour_rgb(colour) : colour_rgb_button_text;
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = SelectObject(dc, font_get());
  RECT text = {r.left + 4, r.top + 1, r.right - 4, r.bottom - 1};
  if (active) OffsetRect(&text, 1, 1);
  char fitted[SWITCHBAR_LABEL_MAX + 4];
  // fitted has room for SWITCHBAR_LABEL_MAX characters, "..." and the terminator.
  switchbar_label_fit(dc, label, text.right - text.left, fitted, sizeof fitted);
  // The label stands out on each fill it crosses: over the progress part in a colour
  // legible on it, over the rest in one legible on the button face.
  if (!IsRectEmpty(&done)) {
    // SaveDC/RestoreDC undo the clip change, so the second pass starts from the unclipped DC.
    SaveDC(dc);
    IntersectClipRect(dc, done.left, done.top, done.right, done.bottom);
    SetTextColor(dc, colour_legible(wanted, progress_fill));
    DrawTextA(dc, fitted, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
    RestoreDC(dc, -1);
  }
  SaveDC(dc);
  // Keeps the second pass off the progress part, so no pixel gets text in both colours.
  if (!IsRectEmpty(&done)) ExcludeClipRect(dc, done.left, done.top, done.right, done.bottom);
  SetTextColor(dc, colour_legible(wanted, colour_rgb_bar));
  DrawTextA(dc, fitted, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
  RestoreDC(dc, -1);
  SelectObject(dc, old);
  // Inverts the finished button, so a flashing button alternates on each phase of
  // button_flash_phase.
  if (button_flash_phase && switchbar_flash_eligible(rec)) InvertRect(dc, &r);
}

void paint_bar(HWND window) {
  bar_paint paint;
  HDC dc = bar_paint_begin(window, &paint);
  if (!dc) return;
  int width = paint.client.right, height = paint.client.bottom;
  // The logo goes at the right, centred vertically, only when bar_background_draw reports that it
  // drew nothing.
  if (!bar_background_draw(BAR_SWITCHBAR, dc, &paint.client) && logo)
    bitmap_draw(dc, width - logo_width - SWITCHBAR_MARGIN, (height - logo_height) / 2, logo_width,
                logo_height, logo);
  // Only the buttons the paint is for: a refresh of one button redraws that one.
  RECT overlap;
  for (window_rec* rec = window_list; rec; rec = rec->next)
    if (rec->switchbar_button && IntersectRect(&overlap, &rec->switchbar_rect, &paint.ps.rcPaint))
      paint_button(dc, rec);
  bar_paint_end(window, &paint);
}

// Point in bar client coordinates; the first record whose stored rectangle holds it wins.
window_rec* rec_at(POINT point) {
  for (window_rec* rec = window_list; rec; rec = rec->next)
    if (rec->switchbar_button && PtInRect(&rec->switchbar_rect, point)) return rec;
  return nullptr;
}

// Runs on each mouse move and every HOVER_POLL ms. The bar gets no message when the pointer leaves
// it, so the poll notices the exit and stops both timers. When the button under the pointer
// changes, the shown tip is hidden and the tip timer restarts, so a tip appears TIP_DELAY after
// the pointer settles.
void hover_follow(HWND window) {
  POINT cursor;
  GetCursorPos(&cursor);
  POINT point = cursor;
  ScreenToClient(window, &point);
  RECT client;
  GetClientRect(window, &client);
  if (!PtInRect(&client, point)) {
    KillTimer(window, TIMER_SWITCHBAR_HOVER);
    KillTimer(window, TIMER_SWITCHBAR_TIP);
    hovered = nullptr;
    return;
  }
  window_rec* rec = rec_at(point);
  HWND now = rec ? rec->hwnd : nullptr;
  if (now == hovered) return;
  hovered = now;
  info_tip_hide();
  KillTimer(window, TIMER_SWITCHBAR_TIP);
  if (hovered) SetTimer(window, TIMER_SWITCHBAR_TIP, TIP_DELAY, nullptr);
}

// A one-shot timer. It looks the window up again because it may have closed during the delay.
void tip_due(HWND window) {
  KillTimer(window, TIMER_SWITCHBAR_TIP);
  window_rec* rec = window_find_by_hwnd(hovered);
  if (!rec || !rec->switchbar_button) return;
  char text[TEXT_MAX];
  switchbar_group_name(rec, 1, text, sizeof text);
  if (rec->type == WINDOW_DCC && switchbar_transfer_progress) {
    switchbar_transfer transfer;
    memset(&transfer, 0, sizeof transfer);
    if (switchbar_transfer_progress(rec->hwnd, &transfer)) {
      unsigned long long total = transfer.size;
      unsigned long percent =
          total ? static_cast<unsigned long>(static_cast<unsigned long long>(transfer.done) * 100 / total)
                : 0;
      if (percent > 100) percent = 100;   // as the button's label: a peer may send past the size
      char name[WINDOW_NAME_SIZE];
      // The name is copied out first because text is both the format argument and the destination
      // of snprintf.
      str_copy(name, text, sizeof name);
      snprintf(text, sizeof text, "%s %lu%%", name, percent);
    }
  }
  POINT cursor;
  GetCursorPos(&cursor);
  RECT area = switchbar_button_screen_rect(rec->hwnd);
  // The tip sits 20 pixels below the pointer and is tied to the button's screen rectangle.
  POINT at = {cursor.x, cursor.y + 20};
  info_tip_show(at, window, &area, TIP_SWITCHBAR, text);
}

// The bar's edge that faces the MDI area, in frame client coordinates.
int bar_edge() {
  RECT r;
  GetWindowRect(switchbar, &r);
  // Two points convert the whole RECT from screen to frame client coordinates.
  MapWindowPoints(nullptr, main_window, reinterpret_cast<POINT*>(&r), 2);
  // The edge facing the MDI area: a bottom bar faces up, so its top; a left bar, its right.
  switch (geometry_now().position) {
    case SWITCHBAR_TOP: return r.bottom;
    case SWITCHBAR_LEFT: return r.right;
    case SWITCHBAR_RIGHT: return r.left;
    default: return r.top;
  }
}

// Draws by XOR (InvertRect), so drawing the same place twice erases it; callers erase the old line
// before drawing the new one. A negative position means no line is drawn.
void drag_line_draw(int at) {
  if (at < 0) return;
  // DCX_LOCKWINDOWUPDATE lets drawing proceed while a LockWindowUpdate is in effect; plain GetDC
  // is the second try.
  HDC dc = GetDCEx(main_window, nullptr, DCX_CACHE | DCX_LOCKWINDOWUPDATE);
  if (!dc) dc = GetDC(main_window);
  if (!dc) return;
  RECT client;
  GetClientRect(main_window, &client);
  RECT line = horizontal(geometry_now().position) ? RECT{client.left, at - 1, client.right, at + 1}
                                                  : RECT{at - 1, client.top, at + 1, client.bottom};
  InvertRect(dc, &line);
  ReleaseDC(main_window, dc);
}

// Maps a bar client point into frame coordinates, then keeps y for a top or bottom bar and x for a
// side bar.
int drag_point(POINT client_point) {
  POINT p = client_point;
  MapWindowPoints(switchbar, main_window, &p, 1);
  return horizontal(geometry_now().position) ? p.y : p.x;
}

// Erases the line and releases capture before measuring. For a bottom or right bar, motion towards
// smaller coordinates grows the bar, so the sign flips. Example: a bottom bar 30 high released 30
// pixels above its edge gives moved = 30 and size 60.
void drag_end(POINT client_point) {
  drag_line_draw(drag_line);
  drag_line = -1;
  dragging = false;
  if (GetCapture() == switchbar) ReleaseCapture();
  int to = drag_point(client_point);
  switchbar_geometry g = geometry_now();
  RECT r;
  GetWindowRect(switchbar, &r);
  int size = horizontal(g.position) ? r.bottom - r.top : r.right - r.left;
  int moved = to - drag_from;
  if (g.position == SWITCHBAR_BOTTOM || g.position == SWITCHBAR_RIGHT) moved = -moved;
  size += moved;
  if (horizontal(g.position)) {
    int rows = bar_rows > 0 ? bar_rows : 1;
    // Rows stay fixed: the new height is shared among them. With 2 rows, row = (60 - 2 *
    // SWITCHBAR_MARGIN) / 2, then clamped as in geometry_now.
    int row = (size - 2 * SWITCHBAR_MARGIN) / rows;
    if (row < SWITCHBAR_ROW_MIN) row = SWITCHBAR_ROW_MIN;
    if (row > 200) row = 200;
    option_set(OPT_SWITCHBAR_HEIGHT, row);
  } else {
    if (size < SWITCHBAR_WIDTH_MIN) size = SWITCHBAR_WIDTH_MIN;
    if (size > 600) size = 600;
    option_set(OPT_SWITCHBAR_WIDTH, size);
  }
  // frame_layout re-places the bar at its new size before the buttons are laid out and repainted.
  frame_layout();
  switchbar_layout();
  switchbar_refresh(nullptr);
}

void logo_load() {
  // Any previous bitmap is freed before its handle is replaced.
  if (logo) DeleteObject(logo);
  logo = bar_logo_load("sblogo.bmp", switchbar, &logo_width, &logo_height);
}

// Merge sort of a singly linked chain by switchbar_compare; equal records keep their order.
window_rec* merge_sort(window_rec* head, int count) {
  // Splitting goes by count, not by the end of the chain. Each single record has its next cleared
  // here, which cuts the chain into runs.
  if (count <= 1) {
    if (head) head->next = nullptr;
    return head;
  }
  int half = count / 2;
  window_rec* middle = head;
  // The middle is found before either recursive call, because sorting the left half rewrites its
  // next links.
  for (int i = 0; i < half; i++) middle = middle->next;
  window_rec* left = merge_sort(head, half);
  window_rec* right = merge_sort(middle, count - half);
  window_rec* merged = nullptr;
  window_rec** tail = &merged;
  while (left && right) {
    // Right is taken only when strictly smaller, so on a tie left comes first and the sort stays
    // stable.
    window_rec** taken = switchbar_compare(right, left) < 0 ? &right : &left;
    *tail = *taken;
    *taken = (*taken)->next;
    tail = &(*tail)->next;
  }
  *tail = left ? left : right;
  return merged;
}

}  // namespace

// ---------------------------------------------------------------- labels, order, geometry

int switchbar_group_name(const window_rec* rec, int include_dccs, char* out, size_t size) {
  if (size) out[0] = 0;
  if (!rec || rec->switchbar_hidden) return 0;
  switch (rec->type) {
    case WINDOW_STATUS: str_copy(out, "Status", size); break;
    case WINDOW_CHANNEL: str_copy(out, rec->name, size); break;
    case WINDOW_QUERY:
      if (is_message_window(rec)) {
        str_copy(out, "Messages", size);
      } else if (rec->subtype == QUERY_PRIVATE) {
        str_copy(out, rec->name, size);
      } else {
        str_copy(out, rec->name, size);
        // Other queries show only what precedes the first blank: "nick extra" gives "nick". A name
        // that starts with a blank is kept whole.
        char* blank = strchr(out, ' ');
        if (blank && blank != out) *blank = 0;
      }
      break;
    case WINDOW_DCC:
      if (!include_dccs) return 0;
      str_copy(out, rec->name, size);
      break;
    case WINDOW_CHANNELS_LIST: str_copy(out, "Channels", size); break;
    case WINDOW_FINGER: str_copy(out, "Finger", size); break;
    case WINDOW_LINKS: str_copy(out, "Links", size); break;
    case WINDOW_URL_LIST:
    case WINDOW_NOTIFY:
      return 0;
    // A leading '@' is left off the label.
    case WINDOW_CUSTOM: str_copy(out, rec->name[0] == '@' ? rec->name + 1 : rec->name, size); break;
    default: return 0;
  }
  return out[0] != 0;
}

// More rows only for a top or bottom bar with the multiline option, and only when an even share of
// the free width falls under SWITCHBAR_MULTILINE_MIN. Then rows = ceil(count / per_row): 10
// buttons at 6 per row give 2.
int switchbar_rows_needed(int width, const switchbar_geometry* g, int count) {
  if (!horizontal(g->position) || count <= 0 || !g->multiline) return 1;
  int free_width = width - 2 * SWITCHBAR_MARGIN;
  if (free_width <= 0) return 1;
  if (free_width / count >= SWITCHBAR_MULTILINE_MIN) return 1;
  int per_row = free_width / SWITCHBAR_MULTILINE_MIN;
  if (per_row < 1) per_row = 1;
  return (count + per_row - 1) / per_row;
}

// Fills rects in window_list order. A side bar stacks full-width buttons at row_height pitch. A
// top or bottom bar spreads ceil(count / rows) buttons per row, clamped to
// SWITCHBAR_BUTTON_MIN..MAX unless fill is set, with a 1-pixel gap to the right and 2 pixels under
// each row. For example, 10 buttons on 2 rows give 5 per row.
void switchbar_layout_compute(const RECT* client, const switchbar_geometry* g, int count,
                              RECT* rects, int* rows_out) {
  int rows = switchbar_rows_needed(client->right - client->left, g, count);
  if (rows_out) *rows_out = rows;
  if (count <= 0) return;
  int left = client->left + SWITCHBAR_MARGIN, top = client->top + SWITCHBAR_MARGIN;
  if (!horizontal(g->position)) {
    int width = client->right - client->left - 2 * SWITCHBAR_MARGIN;
    int height = g->row_height - 2;
    for (int i = 0; i < count; i++)
      rects[i] = {left, top + i * g->row_height, left + width, top + i * g->row_height + height};
    return;
  }
  int free_width = client->right - client->left - 2 * SWITCHBAR_MARGIN;
  int per_row = (count + rows - 1) / rows;
  int width = per_row > 0 ? free_width / per_row : free_width;
  if (!g->fill) {
    if (width > SWITCHBAR_BUTTON_MAX) width = SWITCHBAR_BUTTON_MAX;
    if (width < SWITCHBAR_BUTTON_MIN) width = SWITCHBAR_BUTTON_MIN;
  }
  int height = g->row_height - 2;
  for (int i = 0; i < count; i++) {
    int row = i / per_row, column = i % per_row;
    rects[i] = {left + column * width, top + row * g->row_height, left + (column + 1) * width - 1,
                top + row * g->row_height + height};
  }
}

// The label is cut to SWITCHBAR_LABEL_MAX first. If it still doesn't fit, shorter starts are
// measured one character at a time, each with "...". At keep 0 it returns "..." even if that is
// too wide.
void switchbar_label_fit(HDC dc, const char* label, int width, char* out, size_t size) {
  char text[SWITCHBAR_LABEL_MAX + 1];
  str_copy(text, label ? label : "", sizeof text);
  int length = static_cast<int>(strlen(text));
  SIZE extent = {0, 0};
  GetTextExtentPoint32A(dc, text, length, &extent);
  if (extent.cx <= width) {
    str_copy(out, text, size);
    return;
  }
  // The longest start of the label that fits with "..." after it.
  char work[SWITCHBAR_LABEL_MAX + 4];
  for (int keep = length - 1; keep >= 0; keep--) {
    memcpy(work, text, static_cast<size_t>(keep));
    strcpy(work + keep, "...");
    GetTextExtentPoint32A(dc, work, keep + 3, &extent);
    if (extent.cx <= width || keep == 0) {
      str_copy(out, work, size);
      return;
    }
  }
}

// -1 for no record; paint_button turns -1 into the plain button text colour.
int switchbar_activity_colour(const window_rec* rec) {
  return rec ? activity_frame_colour(rec->activity) : -1;
}

// Order: status first, then by type number, then by subtype for queries and DCCs. Transfers follow
// by start time and file when both report progress, and everything else by name, case ignored.
int switchbar_compare(const window_rec* a, const window_rec* b) {
  if (a->type != b->type) {
    if (a->type == WINDOW_STATUS) return -1;
    if (b->type == WINDOW_STATUS) return 1;
    return a->type < b->type ? -1 : 1;
  }
  if ((a->type == WINDOW_QUERY || a->type == WINDOW_DCC) && a->subtype != b->subtype)
    return a->subtype < b->subtype ? -1 : 1;
  // Transfers of one kind: the earlier started first, then by file name.
  switchbar_transfer ta = {}, tb = {};
  if (a->type == WINDOW_DCC && switchbar_transfer_progress &&
      switchbar_transfer_progress(a->hwnd, &ta) && switchbar_transfer_progress(b->hwnd, &tb)) {
    if (ta.started != tb.started) return ta.started < tb.started ? -1 : 1;
    return _stricmp(ta.file, tb.file);
  }
  return _stricmp(a->name, b->name);
}

void window_list_merge_sort() {
  int count = 0;
  for (window_rec* rec = window_list; rec; rec = rec->next) count++;
  // The head changes, so window_list is reassigned.
  window_list = merge_sort(window_list, count);
}

// ---------------------------------------------------------------- the bar

int switchbar_is_shown() { return switchbar && option_get(OPT_SHOW_SWITCHBAR) != 0; }

void switchbar_sort_windows() {
  if (option_get(OPT_SWITCHBAR_SORT)) window_list_merge_sort();
}

// A new name can change the sorted place, and button positions follow list order, so the bar is
// laid out again.
void switchbar_window_renamed() {
  if (!option_get(OPT_SWITCHBAR_SORT)) return;
  window_list_merge_sort();
  if (!switchbar_is_shown()) return;
  switchbar_layout();
  InvalidateRect(switchbar, nullptr, FALSE);
}

// Rectangles are handed out in list order, the same order switchbar_layout_compute used. With no
// buttons, or if the nothrow allocation returns null, every record loses its button. A change in
// row count resizes the bar through frame_layout.
void switchbar_layout() {
  if (!switchbar) return;
  int count = button_count();
  RECT client;
  GetClientRect(switchbar, &client);
  switchbar_geometry g = geometry_now();
  RECT* rects = count ? new (std::nothrow) RECT[static_cast<size_t>(count)] : nullptr;
  int rows = 1;
  if (rects) switchbar_layout_compute(&client, &g, count, rects, &rows);
  int i = 0;
  for (window_rec* rec = window_list; rec; rec = rec->next) {
    if (rects && has_button(rec)) {
      rec->switchbar_button = 1;
      rec->switchbar_rect = rects[i++];
    } else {
      rec->switchbar_button = 0;
      SetRectEmpty(&rec->switchbar_rect);
    }
  }
  delete[] rects;
  if (rows != bar_rows) {
    bar_rows = rows;
    frame_layout();
  }
}

// A null window repaints the whole bar. A window with a button repaints only its rectangle, and
// paint_bar redraws only the buttons that rectangle meets.
void switchbar_refresh(HWND window) {
  if (!switchbar_is_shown()) return;
  window_rec* rec = window ? window_find_by_hwnd(window) : nullptr;
  if (window && (!rec || !rec->switchbar_button)) {
    // A window without a button yet (or not any more): the whole bar is laid out again.
    switchbar_layout();
    InvalidateRect(switchbar, nullptr, FALSE);
    return;
  }
  InvalidateRect(switchbar, rec ? &rec->switchbar_rect : nullptr, FALSE);
}

void window_sysmenu_update(HWND window) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return;
  window_sysmenu_check(rec);
  background_check_style(window);
}

// Cuts the bar from one side of area and shrinks area in place, so the caller can lay out the
// rest. A top or bottom bar is rows * row_height + 2 * SWITCHBAR_MARGIN high, capped at the area's
// height; a side bar is capped at its width.
void switchbar_place(RECT* area) {
  if (!switchbar) return;
  if (!switchbar_is_shown()) {
    ShowWindow(switchbar, SW_HIDE);
    return;
  }
  switchbar_geometry g = geometry_now();
  int width = area->right - area->left, height = area->bottom - area->top;
  RECT r;
  if (horizontal(g.position)) {
    int rows = switchbar_rows_needed(width, &g, button_count());
    bar_rows = rows;
    int size = rows * g.row_height + 2 * SWITCHBAR_MARGIN;
    if (size > height) size = height;
    if (g.position == SWITCHBAR_TOP) {
      r = {area->left, area->top, area->right, area->top + size};
      area->top += size;
    } else {
      r = {area->left, area->bottom - size, area->right, area->bottom};
      area->bottom -= size;
    }
  } else {
    int size = bar_width_option();
    if (size > width) size = width;
    if (g.position == SWITCHBAR_LEFT) {
      r = {area->left, area->top, area->left + size, area->bottom};
      area->left += size;
    } else {
      r = {area->right - size, area->top, area->right, area->bottom};
      area->right -= size;
    }
  }
  MoveWindow(switchbar, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  // SW_SHOWNA shows the bar without activating it.
  if (!IsWindowVisible(switchbar)) ShowWindow(switchbar, SW_SHOWNA);
}

void switchbar_register() {
  static bool done = false;
  if (done) return;
  // Painted whole in the bar colour: no background brush.
  done = bar_class_register(SWITCHBAR_CLASS, switchbar_wndproc, CS_DBLCLKS) != 0;
  info_tip_register();
}

void switchbar_create() {
  if (!main_window) return;
  switchbar_register();
  // Created with zero size; switchbar_place sizes and places it.
  switchbar = CreateWindowExA(0, SWITCHBAR_CLASS, nullptr, WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                              main_window, nullptr, app_instance, nullptr);
  if (!switchbar) return;
  bar_background_load(BAR_SWITCHBAR);
  logo_load();
  if (switchbar_is_shown()) ShowWindow(switchbar, SW_SHOWNA);
}

HWND switchbar_window() { return switchbar; }

HWND switchbar_window_at(POINT point) {
  window_rec* rec = rec_at(point);
  return rec ? rec->hwnd : nullptr;
}

// An empty rectangle when the bar or the window's button is missing.
RECT switchbar_button_screen_rect(HWND window) {
  RECT r = {0, 0, 0, 0};
  window_rec* rec = window_find_by_hwnd(window);
  if (!switchbar || !rec || !rec->switchbar_button) return r;
  r = rec->switchbar_rect;
  MapWindowPoints(switchbar, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Activating refreshes both the previous and the new button, since both change their sunken state.
// Otherwise the window is minimised unless window_minimise_hidden took care of it, and a desktop
// window that was active stops being active_window.
void switchbar_activate(HWND window, int activate) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec || !IsWindow(window)) return;
  HWND previous = active_window;
  if (activate) {
    if (!IsWindowVisible(window)) ShowWindow(window, SW_SHOW);
    window_activate(window, previous);
    window_sysmenu_update(window);
    switchbar_refresh(previous);
    switchbar_refresh(window);
    return;
  }
  if (!window_minimise_hidden(window)) ShowWindow(window, SW_MINIMIZE);
  if (active_window == window && !window_is_mdi_child(window)) active_window = nullptr;
  switchbar_refresh(nullptr);
}

// The frame comes back from the tray or from minimised first, so the window being activated can be
// seen.
void restore_main_window(HWND window) {
  if (main_window) {
    if (!IsWindowVisible(main_window) || IsIconic(main_window)) {
      main_window_restore_from_tray(0);
      if (IsIconic(main_window)) ShowWindow(main_window, SW_RESTORE);
    }
    SetForegroundWindow(main_window);
  }
  switchbar_activate(window, 1);
}

void switchbar_click(UINT message, POINT point) {
  window_rec* rec = rec_at(point);
  if (message == WM_RBUTTONUP) {
    if (!rec) {
      // The bar itself: the menu of its picture.
      info_tip_hide();
      bar_picture_menu(BAR_SWITCHBAR);
      return;
    }
    // The window may close while its menu is open (a PART, a kick, a timer): only its handle
    // is kept past the menu.
    HWND target = rec->hwnd;
    // TPM_RETURNCMD returns the chosen id instead of posting it. The id is sent only if the window
    // still exists, and the system beeps when the window has no system menu.
    HMENU system = GetSystemMenu(target, FALSE);
    if (!system) {
      sound_beep(0);
      return;
    }
    POINT screen = point;
    ClientToScreen(switchbar, &screen);
    // The frame must be the foreground window, or the menu would not close on a click elsewhere.
    SetForegroundWindow(main_window);
    // The menu belongs to the button's window: its items are enabled by that window's state
    // and style (a window that can be minimised offers Minimize), not by the bar's.
    int id = TrackPopupMenu(system, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0,
                            target, nullptr);
    if (id && IsWindow(target)) SendMessageA(target, WM_SYSCOMMAND, static_cast<WPARAM>(id), 0);
    return;
  }
  if (message != WM_LBUTTONDOWN && message != WM_LBUTTONDBLCLK) return;
  info_tip_hide();
  if (!rec) {
    // The bar itself: its edge is dragged.
    dragging = true;
    drag_from = bar_edge();
    drag_line = drag_from;
    SetCapture(switchbar);
    drag_line_draw(drag_line);
    return;
  }
  HWND window = rec->hwnd;
  HWND was_active = click_active;
  click_active = nullptr;
  // The window counts as active when it is active_window, or when it was active before this click
  // and is a desktop window, whose activity the click itself took away.
  bool is_active = window == active_window || (was_active == window && IsWindow(window) &&
                                               !window_is_mdi_child(window));
  if (is_active) {
    // Shift-clicking the active button posts WM_CLOSE to its window.
    if (GetKeyState(VK_SHIFT) < 0) {
      PostMessageA(window, WM_CLOSE, 0, 0);
      return;
    }
    // Clicking the active button toggles: a minimised window is restored, otherwise it is
    // minimised.
    switchbar_activate(window, IsIconic(window) ? 1 : 0);
    return;
  }
  // A desktop window needs the frame restored; an MDI child is only activated.
  if (!window_is_mdi_child(window))
    restore_main_window(window);
  else
    switchbar_activate(window, 1);
}

LRESULT CALLBACK switchbar_wndproc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The signed casts keep coordinates negative when the pointer is captured above or left of the
  // bar.
  POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  switch (message) {
    case WM_PAINT:
      paint_bar(window);
      return 0;
    case WM_ERASEBKGND:
      // Nothing is erased: paint_bar covers the whole client, so erasing would only flicker.
      return 1;
    case WM_SIZE:
      switchbar_layout();
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_MOUSEMOVE:
      if (dragging) {
        drag_line_draw(drag_line);
        drag_line = drag_point(point);
        drag_line_draw(drag_line);
        return 0;
      }
      // Started or restarted on every move; hover_follow kills it once the pointer leaves.
      SetTimer(window, TIMER_SWITCHBAR_HOVER, HOVER_POLL, nullptr);
      hover_follow(window);
      return 0;
    case WM_LBUTTONUP:
      if (dragging) drag_end(point);
      return 0;
    case WM_CAPTURECHANGED:
      // Losing capture to another window cancels the drag without saving a size.
      if (dragging && reinterpret_cast<HWND>(lParam) != window) {
        drag_line_draw(drag_line);
        drag_line = -1;
        dragging = false;
      }
      return 0;
    case WM_MOUSEACTIVATE:
      // Recorded before the focus moves, for switchbar_click to read; default handling still
      // activates.
      click_active = active_window;
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONUP:
      switchbar_click(message, point);
      // Cleared after each click so an old value never reaches a later click.
      click_active = nullptr;
      return 0;
    case WM_TIMER:
      if (wParam == TIMER_SWITCHBAR_HOVER) hover_follow(window);
      if (wParam == TIMER_SWITCHBAR_TIP) tip_due(window);
      return 0;
    case WM_DESTROY:
      KillTimer(window, TIMER_SWITCHBAR_HOVER);
      KillTimer(window, TIMER_SWITCHBAR_TIP);
      // The font and the logo are recreated on demand, so their handles are nulled after being
      // freed.
      if (bar_font) DeleteObject(bar_font);
      bar_font = nullptr;
      if (logo) DeleteObject(logo);
      logo = nullptr;
      if (window == switchbar) switchbar = nullptr;
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
