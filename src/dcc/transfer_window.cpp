/*
 * Builds and runs the window that shows one DCC send or get: a heading, four read-only fields, a
 * painted progress area, a multi-line status history and up to three buttons. dcc_window_create
 * makes the child controls and subclasses the window, keeping a calloc'd dcc_view in a window
 * property that view_proc reads and frees on WM_NCDESTROY. The view holds only the rate sample and
 * the progress rectangle. The refresh, title, button and paint paths look the transfer up again by
 * window handle through values_of, so they do nothing once no record names the window. layout
 * places the controls on each WM_SIZE and whenever button visibility changes, and paint_progress
 * draws into the rectangle layout stored.
 */
#include "dcc/transfer_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "dcc/dcc_common.h"
#include "dcc/dcc_strings.h"
#include "dcc/get.h"
#include "dcc/send.h"
#include "ui/colours.h"
#include "ui/switchbar.h"

namespace {

// Control ids; dcc_window_command compares against the button ids 119 to 121, so those must stay
// in step with the header's description.
constexpr int ID_HEADING = 100;
constexpr int ID_LABEL_FIRST = 101;   // 101..108: four labels and four fields
constexpr int ID_STATUS_LABEL = 117;
constexpr int ID_STATUS = 118;
constexpr int ID_FIRST_BUTTON = 119;
constexpr int ID_SECOND_BUTTON = 120;
constexpr int ID_THIRD_BUTTON = 121;
// Name of the window property holding the dcc_view pointer; view_of reads it, dcc_window_create
// sets it and WM_NCDESTROY removes it.
const char* const VIEW_PROPERTY = "VarnDccView";

// Per-window state, zeroed by calloc at creation. old_proc is where view_proc forwards messages,
// and progress is the client rectangle that layout writes and painting and invalidation read.
struct dcc_view {
  WNDPROC old_proc;
  int is_send;
  // GetTickCount of the last rate sample; 0 means no sample has been taken yet.
  DWORD sample_tick;
  unsigned long sample_bytes;
  // Bytes per second from the last two samples; it stays 0 until a second sample is taken.
  unsigned long rate;
  RECT progress;
};

dcc_view* view_of(HWND window) { return static_cast<dcc_view*>(GetPropA(window, VIEW_PROPERTY)); }

// What the window shows, read from its record.
struct transfer_values {
  int is_send;
  int running;
  int finished;
  int complete;
  unsigned long done;
  unsigned long size;
  unsigned long start;
  unsigned long cps;   // the rate of the finished transfer
  time_t started, ended;
  const char* nick;
  const char* address;
  const char* folder;
  const char* file;
};

// Fills v from the send record for the window, or else the get record, and returns 0 when neither
// names it. done is the acknowledged count for a send and the received count for a get. A get
// counts as running for every state from DCC_GET_OFFERED to DCC_GET_RECEIVING in enum order.
int values_of(HWND window, transfer_values* v) {
  if (dcc_send_rec* s = dcc_send_find_by_window(window)) {
    *v = {1, s->state == DCC_SEND_WAITING || s->state == DCC_SEND_SENDING, s->finished, s->complete,
          s->acked, s->size, s->start_pos, s->cps, s->started, s->ended, s->nick, s->address,
          s->folder, s->file};
    return 1;
  }
  if (dcc_get_rec* g = dcc_get_find_by_window(window)) {
    *v = {0, g->state >= DCC_GET_OFFERED && g->state <= DCC_GET_RECEIVING, g->finished,
          g->complete, g->received, g->size, g->start_pos, g->cps, g->started, g->ended, g->nick,
          g->address, g->folder, g->file};
    return 1;
  }
  return 0;
}

// The measures the layout works with, from the controls' font.
struct layout_metrics {
  int margin;
  int line;           // height of a text line and of a field
  int label;          // width of the widest label
  int button_width;   // width of the widest button text, with its padding
  int button_height;
};

layout_metrics metrics_of(HWND window) {
  layout_metrics m = {8, 20, 70, 90, 24};
  HDC dc = GetDC(window);
  if (!dc) return m;
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICA tm = {};
  if (GetTextMetricsA(dc, &tm) && tm.tmHeight + 6 > m.line) m.line = tm.tmHeight + 6;
  auto width_of = [&](const char* text) {
    SIZE size = {};
    GetTextExtentPoint32A(dc, text, static_cast<int>(strlen(text)), &size);
    return static_cast<int>(size.cx);
  };
  for (const char* text : {"File:", "Size:", "To:", "From:", "Folder:", "Status:"})
    if (width_of(text) + 8 > m.label) m.label = width_of(text) + 8;
  for (const char* text : {"Cancel", "Close", "Open", "Resend", "Open Folder"})
    if (width_of(text) + 24 > m.button_width) m.button_width = width_of(text) + 24;
  // Buttons are 4 pixels taller than a field.
  m.button_height = m.line + 4;
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return m;
}

// Rows of the painted progress: "Sent:", "Time left:", "Rate:", then the bar.
constexpr int PROGRESS_TEXT_ROWS = 3;
constexpr int PROGRESS_ROW = 18;   // the step from one progress text row to the next
constexpr int PROGRESS_BAR = 18;

// 3 × 18 + 6 + 18 = 78 pixels: the three text rows, a 6-pixel gap, then the bar flush with the
// bottom.
int progress_height() { return PROGRESS_TEXT_ROWS * PROGRESS_ROW + 6 + PROGRESS_BAR; }

// A control is placed while it is shown in its window, whether or not the window itself is
// shown yet.
bool control_shown(HWND control) {
  return control && (GetWindowLongPtrA(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

// Places the controls top down: the fields, the progress, then the row of buttons at the
// bottom edge, and the status history in what is left between them (hidden while not one
// line of it fits). The window takes whatever size it is given (a tile of the frame may be
// small): nothing is moved up over what is above it, so a window smaller than its content
// loses its bottom and right side instead of stacking controls.
void layout(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  int width = client.right - client.left;
  int height = client.bottom - client.top;
  layout_metrics m = metrics_of(window);
  int margin = m.margin, line = m.line, label = m.label;
  int inner = width - 2 * margin;
  // The fields never get narrower than one line beside the widest label. A narrower window cuts
  // them off at the right instead.
  if (inner < label + line) inner = label + line;
  int y = margin;
  MoveWindow(GetDlgItem(window, ID_HEADING), margin, y, inner, line, TRUE);
  y += line + 4;
  // Ids alternate label then field: 101/102 is File, 103/104 is Size, 105/106 is To or From,
  // 107/108 is Folder.
  for (int i = 0; i < 4; i++) {
    // Each label sits 2 pixels lower and 2 shorter than the field beside it.
    MoveWindow(GetDlgItem(window, ID_LABEL_FIRST + 2 * i), margin, y + 2, label, line - 2, TRUE);
    MoveWindow(GetDlgItem(window, ID_LABEL_FIRST + 2 * i + 1), margin + label, y, inner - label,
               line, TRUE);
    y += line + 2;
  }
  y += 4;
  dcc_view* view = view_of(window);
  // The progress rectangle is only recorded once the view property exists; dcc_window_create sets
  // it before its own call to layout.
  if (view) view->progress = {margin, y, margin + inner, y + progress_height()};
  y += progress_height() + 4;
  // The buttons keep to the bottom edge while there is room under the progress.
  int by = height - margin - m.button_height;
  // The buttons never move up over the progress.
  if (by < y) by = y;
  int status_height = by - margin - (y + line);
  bool history = status_height >= line;
  HWND status_label = GetDlgItem(window, ID_STATUS_LABEL);
  HWND status = GetDlgItem(window, ID_STATUS);
  if (history) {
    MoveWindow(status_label, margin, y, label, line, TRUE);
    MoveWindow(status, margin, y + line, inner, status_height, TRUE);
  }
  // SW_SHOWNA shows the controls without activating them.
  ShowWindow(status_label, history ? SW_SHOWNA : SW_HIDE);
  ShowWindow(status, history ? SW_SHOWNA : SW_HIDE);
  // The buttons keep to the right edge; in a narrow window they share its width (down to
  // three lines' width each), and only narrower still run from the left margin.
  int shown = 0;
  for (int id = ID_FIRST_BUTTON; id <= ID_THIRD_BUTTON; id++)
    if (control_shown(GetDlgItem(window, id))) shown++;
  int button_width = m.button_width;
  int gap = margin;
  // For example, with inner 200, three shown buttons 96 wide and gap 8, the row needs 304. The gap
  // drops to 4 and each button gets (200 − 8) / 3 = 64, raised to 3 × 22 = 66.
  if (shown > 0 && shown * button_width + (shown - 1) * gap > inner) {
    gap = margin / 2;
    button_width = (inner - (shown - 1) * gap) / shown;
    if (button_width < 3 * line) button_width = 3 * line;
  }
  int row = shown * button_width + (shown > 0 ? shown - 1 : 0) * gap;
  int bx = margin + inner - button_width;
  // A row wider than inner starts at the left margin. In the example above the row is 206, so the
  // buttons go at 148, 78 and 8.
  if (row > inner) bx = margin + row - button_width;
  // Placed right to left, so the third button (Cancel or Close) is always the right-most one
  // shown. Hidden buttons leave no gap.
  for (int id = ID_THIRD_BUTTON; id >= ID_FIRST_BUTTON; id--) {
    HWND button = GetDlgItem(window, id);
    if (!control_shown(button)) continue;
    MoveWindow(button, bx, by, button_width, m.button_height, TRUE);
    bx -= button_width + gap;
  }
}

// The themed face brush when the colour scheme set one, otherwise the system button face.
HBRUSH face_brush() { return colour_brush_face ? colour_brush_face : GetSysColorBrush(COLOR_BTNFACE); }

void paint_progress(HWND window, HDC dc) {
  dcc_view* view = view_of(window);
  transfer_values v;
  if (!view || !values_of(window, &v)) return;
  RECT r = view->progress;
  // Each text row is painted with ETO_OPAQUE, so this background colour also clears what the row
  // showed before.
  SetBkColor(dc, colour_brush_face ? colour_rgb_bar : GetSysColor(COLOR_BTNFACE));
  SetTextColor(dc, colour_brush_face ? colour_rgb_button_text : GetSysColor(COLOR_BTNTEXT));
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  HGDIOBJ old_font = SelectObject(dc, font);
  // While data moves, the rate is sampled at most every 2 seconds from the bytes moved since
  // the last sample.
  DWORD now = GetTickCount();
  int moving = v.running && !v.finished;
  // The unsigned DWORD difference stays correct across the wrap of GetTickCount.
  if (moving && (now - view->sample_tick >= 2000 || view->sample_tick == 0)) {
    // The first sample only records a starting point. When the count went down since the last
    // sample, the rate keeps its old value. For example, 300000 bytes over 2000 ms gives 300000 ×
    // 1000 / 2000 = 150000.
    if (view->sample_tick && v.done >= view->sample_bytes)
      view->rate = static_cast<unsigned long>(
          (v.done - view->sample_bytes) * 1000ull / (now - view->sample_tick ? now - view->sample_tick : 1));
    view->sample_tick = now;
    view->sample_bytes = v.done;
  }
  // elapsed is ended − started in seconds, and 1 whenever ended is not after started.
  dcc_progress_state state = {v.is_send, moving, v.finished, v.complete, v.done, v.size, v.cps,
                              view->rate, static_cast<long>(v.ended > v.started ? v.ended - v.started : 1)};
  char lines[3][TEXT_MAX];
  dcc_window_progress_texts(&state, lines[0], lines[1], lines[2], TEXT_MAX);
  // Time left and rate on rows of their own, so that a narrow window cuts neither.
  for (int row = 0; row < 3; row++) {
    RECT text = {r.left, r.top + row * PROGRESS_ROW, r.right, r.top + (row + 1) * PROGRESS_ROW};
    ExtTextOutA(dc, text.left, text.top, ETO_OPAQUE | ETO_CLIPPED, &text, lines[row],
                static_cast<UINT>(strlen(lines[row])), nullptr);
  }
  RECT bar = {r.left, r.bottom - PROGRESS_BAR, r.right, r.bottom};
  FrameRect(dc, &bar, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  InflateRect(&bar, -1, -1);
  RECT filled = bar;
  // The filled part is the share done of the inner bar width. For example, 250 of 1000 bytes in a
  // 200-pixel bar fills 50 pixels; an unknown size (0) fills none.
  filled.right = bar.left + static_cast<LONG>((bar.right - bar.left) * (v.size ? v.done * 1.0 / v.size : 0));
  // A brush is made and deleted on each paint.
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 160));
  FillRect(dc, &filled, blue);
  DeleteObject(blue);
  RECT empty = bar;
  empty.left = filled.right;
  // The rest of the bar is painted in the window colour, so a bar that shrinks is fully redrawn.
  FillRect(dc, &empty, GetSysColorBrush(COLOR_WINDOW));
  SelectObject(dc, old_font);
}

LRESULT CALLBACK view_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  dcc_view* view = view_of(window);
  // When the property is absent, messages go to DefMDIChildProcA.
  WNDPROC old = view ? view->old_proc : DefMDIChildProcA;
  switch (message) {
    case WM_SIZE: {
      // The original procedure handles the resize first, then the controls are placed and the
      // whole window is invalidated so the progress is drawn at its new place.
      LRESULT result = CallWindowProcA(old, window, message, wparam, lparam);
      layout(window);
      InvalidateRect(window, nullptr, TRUE);
      return result;
    }
    case WM_ERASEBKGND: {
      // The whole client area, so that nothing of what was there before stays.
      RECT client;
      GetClientRect(window, &client);
      FillRect(reinterpret_cast<HDC>(wparam), &client, face_brush());
      // Returning 1 tells the system the background is already erased.
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      // Only the progress is painted here; the child controls paint themselves.
      paint_progress(window, dc);
      EndPaint(window, &ps);
      return 0;
    }
    // The last message the window gets: the property and the subclass are removed before the view
    // is freed, so no later message reaches the freed memory.
    case WM_NCDESTROY: {
      RemovePropA(window, VIEW_PROPERTY);
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
      free(view);
      return CallWindowProcA(old, window, message, wparam, lparam);
    }
  }
  return CallWindowProcA(old, window, message, wparam, lparam);
}

HWND make(HWND parent, const char* cls, const char* text, DWORD style, int id) {
  // Every control starts at 10×10 in the corner; layout gives it its real place and size.
  HWND control = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), app_instance, nullptr);
  SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
  return control;
}

// index 0 to 3 selects the field id 102, 104, 106 or 108.
void set_field(HWND window, int index, const char* text) {
  SetDlgItemTextA(window, ID_LABEL_FIRST + 2 * index + 1, text);
}

}  // namespace

// Fills the three painted lines, each cut to size bytes.
void dcc_window_progress_texts(const dcc_progress_state* state, char* done_line, char* left_line,
                               char* rate_line, size_t size) {
  const char* na = string_table_get(STR_DCC_NA);
  const char* what = state->is_send ? "Sent:" : "Rcvd:";
  char done[40], total[40], rate[40];
  dcc_size_short(state->done, done, sizeof done);
  if (state->finished && state->complete) {
    // A get of unknown size is whole with what came before the sender closed.
    dcc_size_short(state->size ? state->size : state->done, total, sizeof total);
    snprintf(done_line, size, "%s %s in %s", what, total,
             duration_text(static_cast<long double>(state->elapsed > 0 ? state->elapsed : 1)));
  } else if (!state->size) {
    // Of an unknown size there is no percentage, only the bytes (as in the title).
    snprintf(done_line, size, "%s %s", what, done);
  } else {
    // The multiply is done in 64 bits so that done × 100 cannot overflow. For example, 250 of 1000
    // bytes gives 25%.
    unsigned long percent = static_cast<unsigned long>(state->done * 100ull / state->size);
    snprintf(done_line, size, "%s %s (%lu%%)", what, done, percent);
  }
  // A finished transfer shows the rate of the whole transfer, one that runs its last sample.
  unsigned long shown = state->finished ? (state->complete ? state->cps : 0) : state->rate;
  if (shown) {
    dcc_size_short(shown, rate, sizeof rate);
    snprintf(rate_line, size, "Rate: %s/Sec", rate);
  } else {
    snprintf(rate_line, size, "Rate: %s", na);
  }
  // Time left is shown only while data moves, after a rate sample, and with bytes still to come.
  // For example, 600000 bytes left at 150000 bytes/s gives 4 seconds. Integer division drops any
  // fraction of a second.
  if (state->running && state->rate && state->size > state->done)
    snprintf(left_line, size, "Time left: %s",
             duration_text(static_cast<long double>((state->size - state->done) / state->rate)));
  else
    snprintf(left_line, size, "Time left: %s", na);
}

// For example, running with 512 of 2048 bytes gives "25% Get nick file", and with an unknown total
// it gives "512 Get nick file". When not running it gives "Get nick file".
void dcc_window_title_text(char* out, size_t size, const char* kind, const char* nick,
                           const char* file, int running, unsigned long done,
                           unsigned long total) {
  if (!running)
    snprintf(out, size, "%s %s %s", kind, nick, file);
  else if (total)
    snprintf(out, size, "%lu%% %s %s %s",
             static_cast<unsigned long>(static_cast<unsigned long long>(done) * 100 / total), kind,
             nick, file);
  else
    snprintf(out, size, "%lu %s %s %s", done, kind, nick, file);
}

void dcc_window_create(HWND window, void*, int is_send) {
  // A null window, or one that already has a view, is left alone, so a second call does not
  // subclass the window twice.
  if (!window || view_of(window)) return;
  dcc_view* view = static_cast<dcc_view*>(calloc(1, sizeof(dcc_view)));
  if (!view) return;
  view->is_send = is_send;
  make(window, "STATIC", is_send ? "Sending File" : "Receiving File", SS_LEFT, ID_HEADING);
  const char* labels[] = {"File:", "Size:", is_send ? "To:" : "From:", "Folder:"};
  for (int i = 0; i < 4; i++) {
    make(window, "STATIC", labels[i], SS_LEFT, ID_LABEL_FIRST + 2 * i);
    make(window, "EDIT", "", ES_READONLY | ES_AUTOHSCROLL, ID_LABEL_FIRST + 2 * i + 1);
  }
  make(window, "STATIC", "Status:", SS_LEFT, ID_STATUS_LABEL);
  make(window, "EDIT", "", ES_READONLY | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER,
       ID_STATUS);
  make(window, "BUTTON", is_send ? "Resend" : "Open", BS_PUSHBUTTON, ID_FIRST_BUTTON);
  make(window, "BUTTON", "Open Folder", BS_PUSHBUTTON, ID_SECOND_BUTTON);
  make(window, "BUTTON", "Cancel", BS_PUSHBUTTON, ID_THIRD_BUTTON);
  // Only Cancel starts visible; dcc_window_buttons decides later whether Open, Resend or Open
  // Folder are shown.
  ShowWindow(GetDlgItem(window, ID_FIRST_BUTTON), SW_HIDE);
  ShowWindow(GetDlgItem(window, ID_SECOND_BUTTON), SW_HIDE);
  // The property is set before the procedure is swapped, so view_proc finds its view from the
  // first message it gets.
  view->old_proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
  SetPropA(window, VIEW_PROPERTY, view);
  SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(view_proc));
  layout(window);
}

// Each send or get record pointing at from is repointed to to. The status history text is then
// copied across through a heap buffer of length + 1 bytes.
void dcc_window_moved(HWND from, HWND to) {
  if (!from || !to) return;
  if (dcc_send_rec* s = dcc_send_find_by_window(from)) s->window = to;
  if (dcc_get_rec* g = dcc_get_find_by_window(from)) g->window = to;
  HWND old_status = GetDlgItem(from, ID_STATUS);
  HWND new_status = GetDlgItem(to, ID_STATUS);
  if (old_status && new_status) {
    int length = GetWindowTextLengthA(old_status);
    char* text = static_cast<char*>(calloc(static_cast<size_t>(length) + 1, 1));
    if (text) {
      GetWindowTextA(old_status, text, length + 1);
      SetWindowTextA(new_status, text);
      free(text);
    }
  }
  // The fields, title and buttons of the new window are rebuilt from the record;
  // dcc_window_refresh also sets the buttons.
  dcc_window_refresh(to);
  dcc_window_title(to);
  dcc_window_buttons(to);
}

// Puts the caret at the end of the text and inserts the new text there. A CRLF goes in first only
// when the box already has text, so the history never starts with a blank line. The box then
// scrolls to the caret.
void dcc_window_status(HWND window, const char* text) {
  HWND edit = GetDlgItem(window, ID_STATUS);
  if (!edit || !text) return;
  int length = GetWindowTextLengthA(edit);
  SendMessageA(edit, EM_SETSEL, 60000, 60000);
  SendMessageA(edit, EM_SETSEL, length, length);
  if (length) SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("\r\n"));
  SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
  SendMessageA(edit, EM_SCROLLCARET, 0, 0);
}

void dcc_window_title(HWND window) {
  transfer_values v;
  if (!values_of(window, &v)) return;
  char title[TEXT_MAX];
  unsigned long done = v.done;
  dcc_window_title_text(title, sizeof title, v.is_send ? "Send" : "Get", v.nick, v.file,
                        v.running && !v.finished, done, v.size);
  SetWindowTextA(window, title);
}

void dcc_window_refresh(HWND window) {
  transfer_values v;
  if (!values_of(window, &v)) return;
  set_field(window, 0, v.file);
  char text[TEXT_MAX];
  // An unknown size (0) shows the not-available text.
  if (v.size)
    dcc_size_short(v.size, text, sizeof text);
  else
    str_copy(text, string_table_get(STR_DCC_NA), sizeof text);
  set_field(window, 1, text);
  snprintf(text, sizeof text, "%s (%s)", v.nick, v.address);
  set_field(window, 2, text);
  set_field(window, 3, v.folder);
  dcc_view* view = view_of(window);
  // Only the progress rectangle is invalidated, without erasing. The opaque text rows and the bar
  // fill cover all of it.
  if (view) InvalidateRect(window, &view->progress, FALSE);
  dcc_window_buttons(window);
}

void dcc_window_buttons(HWND window) {
  transfer_values v;
  if (!values_of(window, &v)) return;
  // A transfer counts as ended when it finished or is no longer running.
  int ended = v.finished || !v.running;
  SetDlgItemTextA(window, ID_THIRD_BUTTON, ended ? "Close" : "Cancel");
  // The first button reads Resend for a send and Open for a get. A send shows it after it ended
  // incomplete, and a get shows it after it ended complete. Open Folder appears only for a
  // complete get.
  int first = ended && (v.is_send ? !v.complete : v.complete);
  int second = ended && !v.is_send && v.complete;
  ShowWindow(GetDlgItem(window, ID_FIRST_BUTTON), first ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(window, ID_SECOND_BUTTON), second ? SW_SHOW : SW_HIDE);
  // The number of shown buttons changes their widths and places, so the layout runs again.
  layout(window);
}

void dcc_window_close(HWND window) {
  if (dcc_send_rec* s = dcc_send_find_by_window(window)) {
    // A send still waiting or sending is detached from the window and ended. The record is then
    // closed only if dcc_send_is_valid still accepts it.
    if (!s->finished && (s->state == DCC_SEND_WAITING || s->state == DCC_SEND_SENDING)) {
      s->window = nullptr;
      dcc_send_finish(s, 0);
    }
    if (dcc_send_is_valid(s)) dcc_send_close(s, 0);
    return;
  }
  if (dcc_get_rec* g = dcc_get_find_by_window(window)) {
    // A get is cancelled only from DCC_GET_ACCEPTED onward; a get that is merely offered goes
    // straight to dcc_get_free.
    if (!g->finished && g->state >= DCC_GET_ACCEPTED && g->state <= DCC_GET_RECEIVING) {
      g->window = nullptr;
      dcc_get_cancel(g);
    }
    if (dcc_get_is_valid(g)) dcc_get_free(g, 0);
  }
}

void dcc_window_command(HWND window, int id) {
  dcc_send_rec* s = dcc_send_find_by_window(window);
  dcc_get_rec* g = s ? nullptr : dcc_get_find_by_window(window);
  // The right-most button cancels an active transfer. Otherwise it closes the window with a posted
  // WM_CLOSE, which is handled after this call returns.
  if (id == ID_THIRD_BUTTON) {
    if (s && !s->finished && (s->state == DCC_SEND_WAITING || s->state == DCC_SEND_SENDING)) {
      dcc_send_finish(s, 0);
    } else if (g && !g->finished && g->state >= DCC_GET_ACCEPTED && g->state <= DCC_GET_RECEIVING) {
      dcc_get_cancel(g);
    } else {
      PostMessageA(window, WM_CLOSE, 0, 0);
    }
    return;
  }
  if (id == ID_FIRST_BUTTON && s) {
    dcc_send_resend(s);
    return;
  }
  // Open and Open Folder act only for a complete get.
  if (!g || !g->complete) return;
  char path[MAX_PATH * 2];
  // The path is the folder and file names joined as they are stored.
  snprintf(path, sizeof path, "%s%s", g->folder, g->file);
  if (id == ID_FIRST_BUTTON) {
    // The question waits for the user while scripts and the network go on: the get and its
    // window may be gone when it is answered, so only copies are used after it.
    char folder[sizeof g->folder];
    str_copy(folder, g->folder, sizeof folder);
    if (dcc_file_is_risky(g->file)) {
      char question[TEXT_MAX];
      snprintf(question, sizeof question, string_table_get(STR_DCC_OPEN_WARNING), path);
      if (MessageBoxA(window, question, "Varn", MB_YESNO | MB_ICONWARNING) != IDYES) return;
      // If the window was destroyed while the question was open, the shell call is parented to the
      // main window instead.
      if (!IsWindow(window)) window = main_window;
    }
    // ShellExecuteA returns a value of 32 or less on failure, which sounds a beep.
    if (reinterpret_cast<INT_PTR>(ShellExecuteA(window, "open", path, nullptr, folder, SW_SHOWNORMAL)) < 32)
      sound_beep(0);
    return;
  }
  if (id == ID_SECOND_BUTTON &&
      reinterpret_cast<INT_PTR>(ShellExecuteA(window, "open", g->folder, nullptr, nullptr, SW_SHOWNORMAL)) < 32)
    sound_beep(0);
}

// A send record is looked for before a get record, as in values_of.
int dcc_window_progress(HWND window, switchbar_transfer* out) {
  if (!window || !out) return 0;
  if (dcc_send_rec* send = dcc_send_find_by_window(window)) {
    out->is_send = 1;
    str_copy(out->nick, send->nick, sizeof out->nick);
    str_copy(out->file, send->file, sizeof out->file);
    out->done = send->acked;
    out->size = send->size;
    out->started = send->started;
    return 1;
  }
  if (dcc_get_rec* get = dcc_get_find_by_window(window)) {
    out->is_send = 0;
    str_copy(out->nick, get->nick, sizeof out->nick);
    str_copy(out->file, get->file, sizeof out->file);
    out->done = get->received;
    out->size = get->size;
    out->started = get->started;
    return 1;
  }
  return 0;
}

// The windows are sorted every time, but the switchbar is laid out and refreshed only while it is
// shown.
void dcc_window_sort() {
  switchbar_sort_windows();
  if (!switchbar_is_shown()) return;
  switchbar_layout();
  switchbar_refresh(nullptr);
}

// Returns 0 for a null window or a window with no view property, and then out is left unchanged.
int dcc_window_progress_rect(HWND window, RECT* out) {
  dcc_view* view = window ? view_of(window) : nullptr;
  if (!view || !out) return 0;
  *out = view->progress;
  return 1;
}
