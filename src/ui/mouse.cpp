/*
 * Runs the mouse items of custom windows and tracks which windows the pointer is inside.
 * mouse_text_event adds a custom window to tracked on its first move and starts the frame's mouse
 * timer; window_from_cursor, called by that timer, runs the leave item of each tracked window
 * other than the one under the cursor or holding capture, and stops the timer once none remain.
 * Clicks in picture windows are kept in the window's click list, and mouse_menu_command hands menu
 * and key commands to the URL list or hotlink code.
 */
#include "ui/mouse.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/app.h"
#include "core/ids.h"
#include "core/window_rec.h"
#include "ui/clicks.h"
#include "ui/hotlink.h"
#include "ui/popup_menu.h"
#include "ui/url_list.h"

namespace {

constexpr UINT LEAVE_CHECK_MS = 250;

// The windows that carry the pointer-inside mark.
std::vector<HWND> tracked;

// Walks up from the deepest window under the point to the first with a window_rec, so a point over
// a child control resolves to its text window.
window_rec* window_under(POINT screen) {
  for (HWND hwnd = WindowFromPoint(screen); hwnd; hwnd = GetParent(hwnd)) {
    window_rec* rec = window_find_by_hwnd(hwnd);
    if (rec) return rec;
  }
  return nullptr;
}

}  // namespace

void mouse_text_event(HWND window, UINT message, LPARAM position) {
  window_rec* rec = window_find_by_hwnd(window);
  // Only custom windows have mouse items; other windows are ignored.
  if (!rec || rec->type != WINDOW_CUSTOM) return;
  switch (message) {
    case WM_MOUSEMOVE:
      // The timer is started only when a window is newly tracked.
      if (std::find(tracked.begin(), tracked.end(), window) == tracked.end()) {
        tracked.push_back(window);
        if (main_window) SetTimer(main_window, TIMER_MOUSE, LEAVE_CHECK_MS, nullptr);
      }
      text_window_mouse_select(rec, MOUSE_ITEM_MOUSE, clicks_point_text(position));
      break;
    case WM_LBUTTONDOWN:
      if (rec->picture_window)
        mouse_click_record(rec, (short)LOWORD(position), (short)HIWORD(position));
      text_window_mouse_select(rec, MOUSE_ITEM_SCLICK, clicks_point_text(position));
      break;
    case WM_LBUTTONUP:
      text_window_mouse_select(rec, MOUSE_ITEM_UCLICK, clicks_point_text(position));
      break;
  }
}

void mouse_click_record(window_rec* rec, int x, int y) {
  if (!rec) return;
  char text[32];
  snprintf(text, sizeof text, "%d %d", x, y);
  // A failed insert leaves the list as it was.
  line_list* grown = line_list_insert(rec->click_list, text, LINE_APPEND, 0);
  if (!grown) return;
  rec->click_list = grown;
  int count = 0;
  for (line_list* l = rec->click_list; l; l = l->next) count++;
  // Trims from the front: with 1001 entries the oldest one goes, leaving MOUSE_CLICKS_MAX.
  for (; count > MOUSE_CLICKS_MAX && rec->click_list; count--)
    rec->click_list = line_list_drop_first(rec->click_list);
}

void window_from_cursor() {
  POINT cursor;
  GetCursorPos(&cursor);
  window_rec* under = window_under(cursor);
  HWND keep = under ? under->hwnd : nullptr;
  // A held button keeps the window the mouse works in.
  if (GetCapture()) keep = GetCapture();
  // Windows to leave are collected first, so their leave items run after tracked already holds
  // only the kept window.
  std::vector<HWND> left;
  for (HWND window : tracked)
    if (window != keep) left.push_back(window);
  tracked.erase(std::remove_if(tracked.begin(), tracked.end(),
                               [&](HWND window) { return window != keep; }),
                tracked.end());
  for (HWND window : left) {
    window_rec* rec = window_find_by_hwnd(window);
    if (rec) text_window_mouse_select(rec, MOUSE_ITEM_LEAVE, nullptr);
  }
  if (tracked.empty() && main_window) KillTimer(main_window, TIMER_MOUSE);
}

int mouse_menu_command(HWND window, int kind, int id) {
  // Menu commands go to popup_menu_window, not to the window argument; a negative kind marks a key
  // command and is passed on only for the URL List window's three ids, anything else gives 0.
  if (kind == POPUP_URL_LIST) return url_list_command(popup_menu_window, id);
  if (kind == POPUP_CHANNEL_LINK || kind == POPUP_ADDRESS_LINK)
    return hotlink_menu_command(popup_menu_window, kind, id);
  // The URL List window's keys post their commands without a menu.
  window_rec* rec = window_find_by_hwnd(window);
  if (kind < 0 && rec && rec->type == WINDOW_URL_LIST && (id == 1300 || id == 1303 || id == 1304))
    return url_list_command(window, id);
  return 0;
}
