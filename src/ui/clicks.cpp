#include "ui/clicks.h"

#include "core/popup_menu.h"
#include "core/util.h"
#include "core/window.h"
#include "ui/hotlink.h"

void clicks_load() {}

// Not yet available: the double-click commands come with their own feature.
int clicks_window_dblclick(window_rec*, LPARAM) { return 0; }
int clicks_listbox_dblclick(window_rec*, int) { return 0; }

namespace {

// The kind of the right-click menu at a client position of a window; -1 when the window has
// none (the list windows' own menus come with those windows).
int popup_kind_at(const window_rec* rec, POINT point) {
  if (rec->listbox && IsWindowVisible(rec->listbox)) {
    RECT rect;
    GetWindowRect(rec->listbox, &rect);
    MapWindowPoints(nullptr, rec->hwnd, reinterpret_cast<POINT*>(&rect), 2);
    if (PtInRect(&rect, point)) {
      if (rec->type == WINDOW_CHANNEL) return POPUP_NICKLIST;
      if (rec->type == WINDOW_CUSTOM) return POPUP_CUSTOM;
      return -1;
    }
  }
  switch (rec->type) {
    case WINDOW_STATUS: return POPUP_STATUS;
    case WINDOW_CHANNEL: return POPUP_CHANNEL;
    case WINDOW_QUERY: return POPUP_QUERY;
    case WINDOW_CUSTOM: return POPUP_CUSTOM;
    default: return -1;
  }
}

}  // namespace

int clicks_text_mouse(HWND window, LPARAM position) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return 0;
  HWND capture = GetCapture();
  if (capture && capture != window) return 0;
  POINT point = {static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
  if (PtInRect(&rec->text_rect, point) && hotlink_mouse(window, position, 2)) return 1;
  int kind = popup_kind_at(rec, point);
  if (kind < 0) return 0;
  HMENU menu = popup_menu_build_for(window, kind);
  if (!menu) {
    sound_beep(0);
    return 1;
  }
  popup_menu_track(window, menu);
  return 1;
}
