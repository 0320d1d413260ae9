/*
 * Runs the toolbar ("VarnTB32"), a child strip along the top of the frame, and its tip window
 * ("VarnInfo32"), plus drawing helpers the bars share. toolbar_create fills a button table and
 * hands it and the picture strip over by message, and the window procedure copies them into
 * toolbar_button_table and button_rects. Painting goes through an offscreen bitmap
 * (bar_paint_begin/bar_paint_end). Pointer moves track the hot and pressed positions and start a
 * delayed tip, a one-second timer repaints buttons whose state picture changed, and a completed
 * click posts the button's command to the frame.
 */
#include "ui/toolbar.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chrome_ids.h"
#include "core/app.h"
#include "core/layout.h"
#include "core/script_events.h"
#include "core/server_state.h"
#include "core/settings.h"
#include "core/util.h"
#include "ui/background.h"
#include "ui/colours.h"
#include "ui/file_dialog.h"
#include "ui/list_windows.h"
#include "ui/pictures.h"
#include "ui/url_list.h"

// Indexed by position. Filled by TOOLBAR_ADD_BUTTONS and read by layout, hit testing, painting and
// the tip text.
toolbar_button toolbar_button_table[TOOLBAR_POSITIONS];

// When set and returning nonzero, the Finger position shows the Cancel finger picture; while null,
// it always shows Finger.
int (*toolbar_finger_busy)();

namespace {

constexpr const char* TOOLBAR_CLASS = "VarnTB32";
constexpr const char* TIP_CLASS = "VarnInfo32";
// Pixels of this colour in the picture strip are drawn transparent.
constexpr COLORREF KEY_COLOUR = RGB(255, 0, 255);
constexpr int TIP_DELAY = 500;        // ms the pointer rests before a tip shows
constexpr int TIP_LIFETIME = 6000;    // ms a tip stays at most
constexpr int TIP_LEAVE_POLL = 100;   // ms between checks that the pointer left

HWND toolbar;
// Owned by the bar: picture_strip_take deletes the previous strip when a new one replaces it.
HBITMAP strip;              // the picture strip the bar was given
int strip_count;
HBITMAP logo;
int logo_width, logo_height;
// Computed by toolbar_layout_compute; hidden positions and dropped separators get empty
// rectangles.
RECT button_rects[TOOLBAR_POSITIONS];
int hot = -1;               // the position under the pointer
int pressed = -1;           // the position held down
// -2 means no tip is pending or shown. pointer_moved restarts the tip delay only when the position
// under the pointer differs from this.
int tip_position = -2;      // the position the pending or shown tip is for (-1 the bar)
int connected_state;
// The picture each position was last painted with; toolbar_state_check compares it with the
// current picture to find buttons to repaint.
int drawn_picture[TOOLBAR_POSITIONS];

HWND tip;
char tip_text[TEXT_MAX];
HWND tip_owner;
RECT tip_area;
HBRUSH tip_brush;

// These positions start hidden in toolbar_table_fill. The Disconnect and Cancel finger pictures
// are shown by the Connect and Finger positions instead.
bool is_twin(int position) {
  return position == TOOLBAR_DISCONNECT || position == TOOLBAR_CANCEL_FINGER ||
         position == TOOLBAR_SETUP;
}

void relayout() {
  toolbar_layout_compute(toolbar_button_table, button_rects);
}

// Picks one hint at random from the range of bar tips. For the greeting it substitutes the own
// nick, or identity_nick while no nick is set.
void tip_text_of_bar(char* out, size_t size) {
  int id = TOOLBAR_BAR_TIP_FIRST + rand() % (TOOLBAR_BAR_TIP_LAST - TOOLBAR_BAR_TIP_FIRST + 1);
  char format[TEXT_MAX];
  string_table_get(id, format);
  if (id == TOOLBAR_BAR_TIP_GREETING) {
    const char* nick = server_own_nick();
    if (!nick[0]) nick = identity_nick;
    // The text may come from a language module: it is used only with one "%s".
    const char* percent = strchr(format, '%');
    if (percent && percent[1] == 's' && !strchr(percent + 2, '%')) {
      snprintf(out, size, format, nick);
      return;
    }
  }
  str_copy(out, format, size);
}

void paint_button(HDC dc, int position) {
  const RECT& r = button_rects[position];
  if (IsRectEmpty(&r)) return;
  const toolbar_button& b = toolbar_button_table[position];
  // A separator is drawn as two vertical lines, shadow then light, around its middle, 2 pixels
  // short of the top and bottom.
  if (b.style == TOOLBAR_SEPARATOR) {
    int x = (r.left + r.right) / 2 - 1;
    HPEN shadow = CreatePen(PS_SOLID, 1, colour_rgb_shadow);
    HPEN light = CreatePen(PS_SOLID, 1, colour_rgb_bar_line);
    HGDIOBJ old = SelectObject(dc, shadow);
    MoveToEx(dc, x, r.top + 2, nullptr);
    LineTo(dc, x, r.bottom - 2);
    SelectObject(dc, light);
    MoveToEx(dc, x + 1, r.top + 2, nullptr);
    LineTo(dc, x + 1, r.bottom - 2);
    SelectObject(dc, old);
    DeleteObject(shadow);
    DeleteObject(light);
    return;
  }
  bar_background_draw(BAR_TOOLBUTTONS, dc, &r);
  // The sunken look needs the pointer still over the held button; dragging off it drops the edge,
  // matching the release test in WM_LBUTTONUP.
  bool down = position == pressed && position == hot;
  if (position == hot || down) {
    // A raised frame under the pointer, a sunken one while held down.
    RECT edge = r;
    DrawEdge(dc, &edge, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  }
  int picture = toolbar_picture_of(position);
  // Recording the picture here lets the state timer repaint only buttons whose picture changed
  // since.
  drawn_picture[position] = picture;
  // The strip holds the pictures side by side, picture n at x = n * TOOLBAR_PICTURE_SIZE. A held
  // button's picture shifts 1 pixel right and down; in a 24-pixel button a 16-pixel picture starts
  // 4 pixels in.
  if (strip && picture >= 0 && picture < strip_count) {
    int offset = down ? 1 : 0;
    int x = r.left + (r.right - r.left - TOOLBAR_PICTURE_SIZE) / 2 + offset;
    int y = r.top + (r.bottom - r.top - TOOLBAR_PICTURE_SIZE) / 2 + offset;
    bitmap_draw_transparent(dc, x, y, TOOLBAR_PICTURE_SIZE, TOOLBAR_PICTURE_SIZE, strip,
                            picture * TOOLBAR_PICTURE_SIZE, 0, TOOLBAR_PICTURE_SIZE,
                            TOOLBAR_PICTURE_SIZE, KEY_COLOUR);
  }
}

void toolbar_paint(HWND window) {
  bar_paint paint;
  HDC dc = bar_paint_begin(window, &paint);
  if (!dc) return;
  int width = paint.client.right, height = paint.client.bottom;
  bar_background_draw(BAR_TOOLBAR, dc, &paint.client);
  // The logo sits at the right edge, vertically centred, under the buttons painted afterwards.
  if (logo)
    bitmap_draw(dc, width - logo_width - TOOLBAR_MARGIN, (height - logo_height) / 2, logo_width,
                logo_height, logo);
  // A line along the top sets the bar off from the menu.
  HPEN light = CreatePen(PS_SOLID, 1, colour_rgb_bar_line);
  HGDIOBJ pen = SelectObject(dc, light);
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, width, 0);
  SelectObject(dc, pen);
  DeleteObject(light);
  for (int i = 0; i < TOOLBAR_POSITIONS; i++) paint_button(dc, i);
  bar_paint_end(window, &paint);
}

// Both the old and new hot buttons are invalidated so the raised frame moves from one to the
// other.
void hot_set(int position) {
  if (position == hot) return;
  int old = hot;
  hot = position;
  if (old >= 0) toolbar_invalidate_button(old);
  if (hot >= 0) toolbar_invalidate_button(hot);
}

void pointer_moved(HWND window, POINT point) {
  int position = toolbar_hit_test(point);
  hot_set(position);
  // Mouse-leave tracking is asked for on every move, so WM_MOUSELEAVE clears the hot button when
  // the pointer leaves the bar.
  TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, window, 0};
  TrackMouseEvent(&track);
  // Separators and gaps give -1 like the bare bar, so moving between them does not restart the tip
  // delay.
  int wanted = position >= 0 ? position : -1;
  if (wanted == tip_position) return;
  info_tip_hide();
  tip_position = wanted;
  if (option_get(OPT_TOOLBAR_TIPS)) SetTimer(window, TIMER_TOOLBAR_TIP, TIP_DELAY, nullptr);
}

void tip_due(HWND window) {
  // The tip timer fires once. The tip shows only if the pointer is still inside the bar.
  KillTimer(window, TIMER_TOOLBAR_TIP);
  POINT cursor;
  GetCursorPos(&cursor);
  POINT point = cursor;
  ScreenToClient(window, &point);
  RECT client;
  GetClientRect(window, &client);
  if (!PtInRect(&client, point)) return;
  int position = toolbar_hit_test(point);
  char text[TEXT_MAX];
  RECT area;
  if (position >= 0) {
    toolbar_tip_text(position, text, sizeof text);
    area = toolbar_button_screen_rect(position);
  } else {
    // Over a separator no tip shows; over the bar itself a hint.
    for (int i = 0; i < TOOLBAR_POSITIONS; i++)
      if (PtInRect(&button_rects[i], point)) return;
    tip_text_of_bar(text, sizeof text);
    area = client;
    // The area is turned into screen coordinates because the tip's leave check compares it with
    // the screen cursor position.
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&area), 2);
  }
  if (!text[0]) return;
  // The tip appears 20 pixels below the pointer; info_tip_show moves it above when that runs off
  // the screen.
  POINT at = {cursor.x, cursor.y + 20};
  info_tip_show(at, window, &area, position >= 0 ? TIP_TOOLBAR : TIP_BAR, text);
}

// Passing nullptr, as WM_DESTROY does, deletes the strip and leaves none. Passing the current
// strip again keeps it.
void picture_strip_take(HBITMAP bitmap, int count) {
  if (strip && strip != bitmap) DeleteObject(strip);
  strip = bitmap;
  strip_count = count;
}

void logo_load() {
  if (logo) DeleteObject(logo);
  // The logo is "tblogo.bmp" in the program folder; without the file, logo is null and none is
  // drawn.
  logo = bar_logo_load("tblogo.bmp", toolbar, &logo_width, &logo_height);
}

LRESULT CALLBACK tip_wndproc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT client;
      GetClientRect(window, &client);
      if (tip_brush)
        FillRect(dc, &client, tip_brush);
      else
        FillRect(dc, &client, GetSysColorBrush(COLOR_INFOBK));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
      HGDIOBJ font = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
      RECT text = client;
      DrawTextA(dc, tip_text, -1, &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
      SelectObject(dc, font);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_TIMER:
      if (wParam == TIMER_TIP_LIFETIME) {
        info_tip_hide();
      } else if (wParam == TIMER_TIP_LEAVE) {
        POINT cursor;
        GetCursorPos(&cursor);
        // The tip hides once the pointer leaves the area it describes, or its owner is gone or
        // hidden; this check runs every TIP_LEAVE_POLL ms.
        if (!PtInRect(&tip_area, cursor) || !tip_owner || !IsWindowVisible(tip_owner))
          info_tip_hide();
      }
      return 0;
    case WM_NCHITTEST:
      // HTTRANSPARENT passes mouse input to the window beneath, and MA_NOACTIVATE keeps a click
      // from activating the tip.
      return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The menus of the bars' pictures: "&Select..." a picture for the bar, "&None" for none, and
// on the toolbar "&Buttons..." a picture for its buttons; each picture is chosen in the
// picture dialog from the program folder's bitmaps.
enum { ITEM_SELECT = 1, ITEM_NONE = 2, ITEM_BUTTONS = 3 };
constexpr int STR_PICTURE_SELECT = 3837;        // "&Select..."
constexpr int STR_PICTURE_NONE = 3838;          // "&None"
constexpr int STR_PICTURE_BUTTONS = 3846;       // "&Buttons..."
constexpr int STR_SELECT_BUTTONS = 3855;        // "Varn Select Buttons"
constexpr int STR_SELECT_BACKGROUND = 3856;     // "Varn Select Background"

// The dialog opens on the program folder's *.bmp files. A picture the bar cannot take gives a
// beep.
void picture_choose(int bar, int title_id) {
  char title[TEXT_MAX], initial[MAX_PATH];
  string_table_get(title_id, title);
  snprintf(initial, sizeof initial, "%s*.bmp", program_folder);
  if (!file_dialog_open(main_window, FILE_DIALOG_PICTURE, title, 0, initial)) return;
  if (!bar_background_set(bar, file_dialog_path)) sound_beep(0);
}

}  // namespace

void bar_picture_menu(int bar) {
  // Only the toolbar and the switchbar have picture menus.
  if (bar != BAR_TOOLBAR && bar != BAR_SWITCHBAR) return;
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  char text[TEXT_MAX];
  AppendMenuA(menu, MF_STRING, ITEM_SELECT, string_table_get(STR_PICTURE_SELECT, text));
  AppendMenuA(menu, MF_STRING, ITEM_NONE, string_table_get(STR_PICTURE_NONE, text));
  if (bar == BAR_TOOLBAR) {
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, ITEM_BUTTONS, string_table_get(STR_PICTURE_BUTTONS, text));
  }
  if (main_window && GetForegroundWindow() != main_window) SetForegroundWindow(main_window);
  POINT point;
  GetCursorPos(&point);
  // TPM_RETURNCMD makes TrackPopupMenu return the chosen item, or 0 when dismissed, and
  // TPM_NONOTIFY sends no notifications, so the switch below handles the choice.
  int item = static_cast<int>(TrackPopupMenu(
      menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY,
      point.x, point.y, 0, main_window, nullptr));
  DestroyMenu(menu);
  switch (item) {
    case ITEM_SELECT: picture_choose(bar, STR_SELECT_BACKGROUND); break;
    case ITEM_NONE: bar_background_clear(bar); break;
    // Buttons always sets the toolbar buttons' picture; it is only offered on the toolbar's menu.
    case ITEM_BUTTONS: picture_choose(BAR_TOOLBUTTONS, STR_SELECT_BUTTONS); break;
  }
}

// ---------------------------------------------------------------- the table

void toolbar_table_fill(toolbar_button* table) {
  // An empty tip string makes a position a separator. Command ids follow the positions in order,
  // and the twins start hidden.
  for (int i = 0; i < TOOLBAR_POSITIONS; i++) {
    char text[TEXT_MAX];
    string_table_get(TOOLBAR_TIP_FIRST + i, text);
    toolbar_button& b = table[i];
    memset(&b, 0, sizeof b);
    b.command = TOOLBAR_COMMAND_FIRST + i;
    if (!text[0]) {
      b.picture = -1;
      b.style = TOOLBAR_SEPARATOR;
      b.state = TOOLBAR_ENABLED;
    } else {
      b.picture = i;
      b.style = TOOLBAR_BUTTON;
      b.state = TOOLBAR_ENABLED | (is_twin(i) ? TOOLBAR_HIDDEN : 0);
    }
  }
}

// Lays positions out left to right from the margin. Hidden positions take no room, and a separator
// is dropped at the start or after another separator: button, separator, separator, button leaves
// the second separator empty. The returned x is the right end of the last laid-out position.
int toolbar_layout_compute(const toolbar_button* table, RECT* rects) {
  int x = TOOLBAR_MARGIN;
  bool last_separator = true;   // no separator at the start
  for (int i = 0; i < TOOLBAR_POSITIONS; i++) {
    const toolbar_button& b = table[i];
    RECT& r = rects[i];
    SetRectEmpty(&r);
    if (b.state & TOOLBAR_HIDDEN) continue;
    if (b.style == TOOLBAR_SEPARATOR) {
      if (last_separator) continue;
      r = {x, TOOLBAR_MARGIN, x + TOOLBAR_SEPARATOR_WIDTH, TOOLBAR_MARGIN + TOOLBAR_BUTTON_HEIGHT};
      x += TOOLBAR_SEPARATOR_WIDTH;
      last_separator = true;
      continue;
    }
    r = {x, TOOLBAR_MARGIN, x + TOOLBAR_BUTTON_WIDTH, TOOLBAR_MARGIN + TOOLBAR_BUTTON_HEIGHT};
    x += TOOLBAR_BUTTON_WIDTH;
    last_separator = false;
  }
  return x;
}

// Only TOOLBAR_BUTTON positions can be hit; separators and gaps give -1.
int toolbar_hit_test(POINT point) {
  for (int i = 0; i < TOOLBAR_POSITIONS; i++) {
    if (toolbar_button_table[i].style != TOOLBAR_BUTTON) continue;
    if (PtInRect(&button_rects[i], point)) return i;
  }
  return -1;
}

// The picture depends on state for some positions: Connect shows the Disconnect picture while
// connected_state is set, Finger shows Cancel finger while toolbar_finger_busy reports busy, and
// Remote, Notify and URLs switch to their other pictures. Out of range or separator positions give
// -1.
int toolbar_picture_of(int position) {
  if (position < 0 || position >= TOOLBAR_POSITIONS) return -1;
  const toolbar_button& b = toolbar_button_table[position];
  if (b.style == TOOLBAR_SEPARATOR) return -1;
  switch (position) {
    case TOOLBAR_CONNECT: return connected_state ? TOOLBAR_DISCONNECT : TOOLBAR_CONNECT;
    case TOOLBAR_FINGER:
      return toolbar_finger_busy && toolbar_finger_busy() ? TOOLBAR_CANCEL_FINGER : TOOLBAR_FINGER;
    case TOOLBAR_REMOTE: return remote_enabled() ? int{TOOLBAR_REMOTE} : int{PICTURE_REMOTE_OFF};
    case TOOLBAR_NOTIFY:
      return option_get(OPT_NOTIFY_ON) ? int{TOOLBAR_NOTIFY} : int{PICTURE_NOTIFY_OFF};
    case TOOLBAR_URLS: return urls ? int{PICTURE_URLS_CAUGHT} : int{TOOLBAR_URLS};
    default: return b.picture;
  }
}

void toolbar_tip_text(int position, char* out, size_t size) {
  if (size) out[0] = 0;
  if (position < 0 || position >= TOOLBAR_POSITIONS) return;
  const toolbar_button& b = toolbar_button_table[position];
  if (b.style == TOOLBAR_SEPARATOR || (b.state & TOOLBAR_HIDDEN)) return;
  int picture = toolbar_picture_of(position);
  // A twin's picture brings its own tip; the other pictures keep the position's.
  int id = TOOLBAR_TIP_FIRST + (picture >= 0 && picture < TOOLBAR_POSITIONS ? picture : position);
  char text[TEXT_MAX];
  string_table_get(id, text);
  str_copy(out, text, size);
}

// ---------------------------------------------------------------- the bar

void toolbar_register() {
  // Registration is tried again until it succeeds once; bar_class_register treats an existing
  // class as success.
  static bool done = false;
  if (done) return;
  // Painted whole in the bar colour: no background brush.
  done = bar_class_register(TOOLBAR_CLASS, toolbar_wndproc, CS_DBLCLKS) != 0;
  // The tip class has its own guard, so calling this on every pass is harmless.
  info_tip_register();
}

void toolbar_create() {
  if (!main_window) return;
  toolbar_register();
  toolbar = CreateWindowExA(0, TOOLBAR_CLASS, nullptr, WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0,
                            TOOLBAR_HEIGHT, main_window, nullptr, app_instance, nullptr);
  if (!toolbar) return;
  toolbar_button table[TOOLBAR_POSITIONS];
  toolbar_table_fill(table);
  // Pictures, then buttons, then backgrounds and logo: the table is copied and laid out in WM
  // handling of TOOLBAR_ADD_BUTTONS, so the local array may go out of scope after it.
  HBITMAP pictures = bitmap_from_resource(IDB_TOOLBAR);
  SendMessageA(toolbar, TOOLBAR_ADD_PICTURES, TOOLBAR_PICTURES, reinterpret_cast<LPARAM>(pictures));
  SendMessageA(toolbar, TOOLBAR_ADD_BUTTONS, TOOLBAR_POSITIONS, reinterpret_cast<LPARAM>(table));
  bar_background_load(BAR_TOOLBAR);
  bar_background_load(BAR_TOOLBUTTONS);
  logo_load();
  // The one-second state timer drives toolbar_state_check.
  SetTimer(toolbar, TIMER_TOOLBAR_STATE, 1000, nullptr);
  if (toolbar_is_shown()) ShowWindow(toolbar, SW_SHOWNA);
}

HWND toolbar_window() { return toolbar; }

int toolbar_is_shown() { return toolbar && option_get(OPT_SHOW_TOOLBAR) != 0; }

void toolbar_place(RECT* area) {
  if (!toolbar) return;
  // With the option off, the bar is hidden and takes no space from the area.
  if (!toolbar_is_shown()) {
    ShowWindow(toolbar, SW_HIDE);
    return;
  }
  int height = TOOLBAR_HEIGHT;
  // The height is clamped to what the area holds, and the same amount is taken off its top.
  if (height > area->bottom - area->top) height = area->bottom - area->top;
  MoveWindow(toolbar, area->left, area->top, area->right - area->left, height, TRUE);
  if (!IsWindowVisible(toolbar)) ShowWindow(toolbar, SW_SHOWNA);
  area->top += height;
}

void toolbar_update_connect_button(int connected) {
  connected_state = connected ? 1 : 0;
  toolbar_invalidate_button(TOOLBAR_CONNECT);
}

int toolbar_connected_state() { return connected_state; }

void toolbar_update_remote_button() { toolbar_invalidate_button(TOOLBAR_REMOTE); }
void toolbar_update_notify_button() { toolbar_invalidate_button(TOOLBAR_NOTIFY); }
void toolbar_update_urls_button() { toolbar_invalidate_button(TOOLBAR_URLS); }

// Polled each second, so outside changes such as caught URLs or a finished finger show without
// explicit notice; only buttons whose picture changed are repainted.
void toolbar_state_check() {
  for (int i = 0; i < TOOLBAR_POSITIONS; i++)
    if (toolbar_button_table[i].style == TOOLBAR_BUTTON && toolbar_picture_of(i) != drawn_picture[i])
      toolbar_invalidate_button(i);
}

void toolbar_invalidate_button(int position) {
  if (!toolbar || position < 0 || position >= TOOLBAR_POSITIONS) return;
  // No erase is asked for; the bar paints its whole background itself.
  InvalidateRect(toolbar, &button_rects[position], FALSE);
}

void toolbar_hot_clear() {
  hot_set(-1);
  pressed = -1;
  // Resetting tip_position to -2 makes the next move start a fresh tip delay.
  tip_position = -2;
}

RECT toolbar_button_screen_rect(int position) {
  RECT r = {0, 0, 0, 0};
  if (!toolbar || position < 0 || position >= TOOLBAR_POSITIONS) return r;
  r = button_rects[position];
  MapWindowPoints(toolbar, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

LRESULT CALLBACK toolbar_wndproc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The coordinates are read as signed shorts so captured drags left of or above the bar stay
  // negative.
  POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  switch (message) {
    case TOOLBAR_ADD_PICTURES:
      picture_strip_take(reinterpret_cast<HBITMAP>(lParam), static_cast<int>(wParam));
      InvalidateRect(window, nullptr, FALSE);
      return 1;
    case TOOLBAR_ADD_BUTTONS: {
      const toolbar_button* given = reinterpret_cast<const toolbar_button*>(lParam);
      int count = static_cast<int>(wParam);
      if (!given || count < 0) return 0;
      // At most TOOLBAR_POSITIONS buttons are copied; positions past count keep their earlier
      // contents.
      if (count > TOOLBAR_POSITIONS) count = TOOLBAR_POSITIONS;
      memcpy(toolbar_button_table, given, sizeof(toolbar_button) * static_cast<size_t>(count));
      relayout();
      InvalidateRect(window, nullptr, FALSE);
      return 1;
    }
    case TOOLBAR_RELOAD_PICTURES:
      bar_background_load(BAR_TOOLBAR);
      bar_background_load(BAR_TOOLBUTTONS);
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_PAINT:
      toolbar_paint(window);
      return 0;
    case WM_ERASEBKGND:
      // Returning 1 skips erasing; the offscreen paint covers the whole client area, which avoids
      // flicker.
      return 1;
    case WM_MOUSEMOVE:
      pointer_moved(window, point);
      return 0;
    case WM_MOUSELEAVE:
      hot_set(-1);
      tip_position = -2;
      KillTimer(window, TIMER_TOOLBAR_TIP);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      info_tip_hide();
      // With a button pressed, the capture makes the button-up arrive even when released outside
      // the bar.
      pressed = toolbar_hit_test(point);
      if (pressed >= 0) {
        SetCapture(window);
        hot_set(pressed);
        toolbar_invalidate_button(pressed);
      }
      return 0;
    case WM_LBUTTONUP: {
      int was = pressed;
      pressed = -1;
      if (GetCapture() == window) ReleaseCapture();
      if (was < 0) return 0;
      toolbar_invalidate_button(was);
      // The command is posted only when the release is over the pressed button; releasing
      // elsewhere cancels the click.
      if (toolbar_hit_test(point) == was)
        PostMessageA(main_window, WM_COMMAND, toolbar_button_table[was].command, 0);
      return 0;
    }
    case WM_RBUTTONUP: {
      // A right click on some buttons shows the menu of what they open; anywhere else on
      // the bar, the menu of the bar's pictures.
      int kind = list_window_toolbar_menu_kind(toolbar_hit_test(point));
      info_tip_hide();
      // A negative kind means the position has no list menu, so the bar's picture menu shows.
      if (kind < 0)
        bar_picture_menu(BAR_TOOLBAR);
      else
        list_window_menu_show(status_window, kind);
      return 0;
    }
    case WM_TIMER:
      if (wParam == TIMER_TOOLBAR_TIP) tip_due(window);
      if (wParam == TIMER_TOOLBAR_STATE) toolbar_state_check();
      return 0;
    case WM_SIZE:
      relayout();
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_DESTROY:
      KillTimer(window, TIMER_TOOLBAR_STATE);
      KillTimer(window, TIMER_TOOLBAR_TIP);
      info_tip_hide();
      picture_strip_take(nullptr, 0);
      if (logo) DeleteObject(logo);
      logo = nullptr;
      // toolbar is cleared only for its own window, so other uses of toolbar stop after
      // destruction.
      if (window == toolbar) toolbar = nullptr;
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// ---------------------------------------------------------------- drawing routines

void bitmap_draw(HDC dc, int x, int y, int w, int h, HBITMAP bitmap) {
  // Copies from the bitmap's top-left corner at its natural size.
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return;
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(dc, x, y, w, h, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
}

HDC bar_paint_begin(HWND window, bar_paint* paint) {
  paint->screen = BeginPaint(window, &paint->ps);
  GetClientRect(window, &paint->client);
  // A zero-size client still gets a 1×1 offscreen bitmap.
  int width = paint->client.right > 0 ? paint->client.right : 1;
  int height = paint->client.bottom > 0 ? paint->client.bottom : 1;
  paint->dc = CreateCompatibleDC(paint->screen);
  paint->off = paint->dc ? CreateCompatibleBitmap(paint->screen, width, height) : nullptr;
  // On failure the paint is ended here and null returned, so the caller must not call
  // bar_paint_end.
  if (!paint->dc || !paint->off) {
    if (paint->off) DeleteObject(paint->off);
    if (paint->dc) DeleteDC(paint->dc);
    EndPaint(window, &paint->ps);
    return nullptr;
  }
  paint->old = SelectObject(paint->dc, paint->off);
  SetBkColor(paint->dc, colour_rgb_bar);
  // ExtTextOutA with ETO_OPAQUE and no text fills the client rectangle with the background colour
  // just set.
  ExtTextOutA(paint->dc, 0, 0, ETO_OPAQUE, &paint->client, nullptr, 0, nullptr);
  return paint->dc;
}

// Pairs with a successful bar_paint_begin: copies the offscreen image to the screen, then frees
// it.
void bar_paint_end(HWND window, bar_paint* paint) {
  BitBlt(paint->screen, 0, 0, paint->client.right, paint->client.bottom, paint->dc, 0, 0,
         SRCCOPY);
  SelectObject(paint->dc, paint->old);
  DeleteObject(paint->off);
  DeleteDC(paint->dc);
  EndPaint(window, &paint->ps);
}

int bar_class_register(const char* name, WNDPROC procedure, UINT style) {
  WNDCLASSA wc = {};
  wc.style = style;
  wc.lpfnWndProc = procedure;
  wc.hInstance = app_instance;
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.lpszClassName = name;
  // Nonzero also when the class already exists. The class has no background brush and uses the
  // arrow cursor.
  return RegisterClassA(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HBITMAP bar_logo_load(const char* name, HWND owner, int* width, int* height) {
  char path[MAX_PATH];
  snprintf(path, sizeof path, "%s%s", program_folder, name);
  // Null when the file is missing from the program folder.
  if (!file_exists(path, FILE_PLAIN)) return nullptr;
  return picture_load(path, owner, width, height);
}

HBITMAP bitmap_from_resource(int id) {
  HMODULE module = app_instance ? app_instance : GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), reinterpret_cast<LPCSTR>(RT_BITMAP));
  if (!found) return nullptr;
  DWORD size = SizeofResource(module, found);
  HGLOBAL loaded = LoadResource(module, found);
  const unsigned char* data = loaded ? static_cast<const unsigned char*>(LockResource(loaded)) : nullptr;
  // A resource smaller than a BITMAPINFOHEADER is rejected before its fields are read.
  if (!data || size < sizeof(BITMAPINFOHEADER)) return nullptr;
  // The resource is a file without its 14-byte file header: it is checked as a file is.
  size_t total = size + 14;
  unsigned char* file = static_cast<unsigned char*>(malloc(total));
  if (!file) return nullptr;
  memset(file, 0, 14);
  file[0] = 'B';
  file[1] = 'M';
  const BITMAPINFOHEADER* header = reinterpret_cast<const BITMAPINFOHEADER*>(data);
  // The bitmap offset goes into bytes 10–13 of the built header, and the other header fields stay
  // zero. For an 8-bit bitmap with biClrUsed 0 and a 40-byte header, the colour table has 256
  // entries and the offset is 14 + 40 + 1024 = 1078; BI_BITFIELDS with a 40-byte header adds 12
  // bytes of masks.
  DWORD colours = header->biClrUsed ? header->biClrUsed
                                    : header->biBitCount <= 8 ? (1u << header->biBitCount) : 0;
  DWORD offset = 14 + header->biSize + colours * 4 +
                 (header->biCompression == BI_BITFIELDS && header->biSize == 40 ? 12 : 0);
  memcpy(file + 10, &offset, 4);
  memcpy(file + 14, data, size);
  picture_dib dib;
  HBITMAP bitmap = nullptr;
  if (bmp_decode(file, total, &dib)) {
    bitmap = picture_dib_to_bitmap(&dib, main_window, nullptr);
    picture_dib_free(&dib);
  }
  free(file);
  return bitmap;
}

int bitmap_draw_transparent(HDC dc, int x, int y, int w, int h, HBITMAP bitmap, int sx, int sy,
                            int sw, int sh, COLORREF key) {
  // Returns 0 without drawing for null inputs, non-positive sizes, or when a DC or the mask cannot
  // be made.
  if (!dc || !bitmap || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return 0;
  HDC source = CreateCompatibleDC(dc);
  HDC mask_dc = CreateCompatibleDC(dc);
  HBITMAP mask = CreateBitmap(sw, sh, 1, 1, nullptr);
  int ok = 0;
  if (source && mask_dc && mask) {
    HGDIOBJ old_source = SelectObject(source, bitmap);
    HGDIOBJ old_mask = SelectObject(mask_dc, mask);
    // The mask: white where the key colour is, black elsewhere.
    SetBkColor(source, key);
    BitBlt(mask_dc, 0, 0, sw, sh, source, sx, sy, SRCCOPY);
    COLORREF old_back = SetBkColor(dc, RGB(255, 255, 255));
    COLORREF old_text = SetTextColor(dc, RGB(0, 0, 0));
    int old_mode = SetStretchBltMode(dc, COLORONCOLOR);
    // XOR with the source, AND with the mask, then XOR again: where the mask is black the result
    // is the source pixel, and where it is white the two XORs cancel and the destination is
    // unchanged.
    StretchBlt(dc, x, y, w, h, source, sx, sy, sw, sh, SRCINVERT);
    StretchBlt(dc, x, y, w, h, mask_dc, 0, 0, sw, sh, SRCAND);
    StretchBlt(dc, x, y, w, h, source, sx, sy, sw, sh, SRCINVERT);
    SetStretchBltMode(dc, old_mode);
    SetBkColor(dc, old_back);
    SetTextColor(dc, old_text);
    SelectObject(mask_dc, old_mask);
    SelectObject(source, old_source);
    ok = 1;
  }
  if (mask) DeleteObject(mask);
  if (mask_dc) DeleteDC(mask_dc);
  if (source) DeleteDC(source);
  return ok;
}

void alpha_blend(HDC dc, int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh,
                 BYTE alpha) {
  using blend_fn = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);
  // AlphaBlend is looked up in msimg32.dll once and kept in these statics.
  static blend_fn blend = nullptr;
  static bool looked = false;
  if (!looked) {
    looked = true;
    HMODULE module = LoadLibraryA("msimg32.dll");
    if (module)
      blend = reinterpret_cast<blend_fn>(
          reinterpret_cast<void (*)()>(GetProcAddress(module, "AlphaBlend")));
  }
  // The constant alpha applies to the whole source, with no per-pixel alpha. When AlphaBlend is
  // missing or fails, the source is copied opaque.
  BLENDFUNCTION function = {AC_SRC_OVER, 0, alpha, 0};
  if (blend && blend(dc, x, y, w, h, source, sx, sy, sw, sh, function)) return;
  StretchBlt(dc, x, y, w, h, source, sx, sy, sw, sh, SRCCOPY);
}

// ---------------------------------------------------------------- the tip window

void info_tip_register() {
  static bool done = false;
  if (done) return;
  if (!tip_brush) {
    // A pattern resource gives the tip a patterned brush; without it, the tip paints with the
    // system tooltip colour.
    HBITMAP pattern = bitmap_from_resource(IDB_TIP_PATTERN);
    if (pattern) {
      tip_brush = CreatePatternBrush(pattern);
      DeleteObject(pattern);
    }
  }
  done = bar_class_register(TIP_CLASS, tip_wndproc, CS_SAVEBITS) != 0;
}

void info_tip_show(POINT position, HWND owner, const RECT* area, int kind, const char* text) {
  (void)kind;
  // kind is not used. An empty text shows nothing and leaves any shown tip as it is.
  if (!text || !*text) return;
  info_tip_register();
  str_copy(tip_text, text, sizeof tip_text);
  text_strip_codes(tip_text, STRIP_BOLD | STRIP_UNDERLINE | STRIP_REVERSE | STRIP_COLOUR);
  tip_owner = owner;
  if (area)
    tip_area = *area;
  else
    SetRect(&tip_area, position.x - 2, position.y - 2, position.x + 2, position.y + 2);
  HDC screen = GetDC(nullptr);
  SIZE size = {60, 14};
  if (screen) {
    HGDIOBJ font = SelectObject(screen, GetStockObject(ANSI_VAR_FONT));
    // The text is measured with the same stock font the tip paints with, with 10 and 6 pixels
    // added for padding; 60×14 stands in if the screen DC is unavailable.
    GetTextExtentPoint32A(screen, tip_text, static_cast<int>(strlen(tip_text)), &size);
    SelectObject(screen, font);
    ReleaseDC(nullptr, screen);
  }
  int width = size.cx + 10, height = size.cy + 6;
  // Kept on the screen.
  int right = GetSystemMetrics(SM_CXSCREEN), bottom = GetSystemMetrics(SM_CYSCREEN);
  if (position.x + width > right) position.x = right - width;
  if (position.x < 0) position.x = 0;
  // A tip past the bottom moves above the pointer. A cursor at y 1000 on a 1024-pixel screen gives
  // position 1020; with height 20 that is 1040 > 1024, so y becomes 1020 − 20 − 24 = 976.
  if (position.y + height > bottom) position.y = position.y - height - 24;
  // The tip window is created once and reused; each show restarts both timers.
  if (!tip || !IsWindow(tip)) {
    tip = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, TIP_CLASS, nullptr,
                          WS_POPUP | WS_BORDER, position.x, position.y, width, height,
                          main_window, nullptr, app_instance, nullptr);
    if (!tip) return;
  }
  SetWindowPos(tip, HWND_TOPMOST, position.x, position.y, width, height,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(tip, nullptr, TRUE);
  SetTimer(tip, TIMER_TIP_LIFETIME, TIP_LIFETIME, nullptr);
  SetTimer(tip, TIMER_TIP_LEAVE, TIP_LEAVE_POLL, nullptr);
}

void info_tip_hide() {
  if (!tip) return;
  KillTimer(tip, TIMER_TIP_LIFETIME);
  KillTimer(tip, TIMER_TIP_LEAVE);
  // The window is kept for reuse, only hidden, and its text emptied.
  if (IsWindow(tip)) ShowWindow(tip, SW_HIDE);
  tip_text[0] = 0;
}

// Null while the tip is hidden, even though the window may exist.
HWND info_tip_window() { return tip && IsWindowVisible(tip) ? tip : nullptr; }

const char* info_tip_text() { return tip_text; }
