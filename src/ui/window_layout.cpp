// Laying out a child window's controls and the frame's bars; the geometry itself is
// core/layout.cpp's.
#include <windows.h>

#include "core/app.h"
#include "core/layout.h"
#include "core/window_rec.h"
#include "ui/background.h"
#include "ui/switchbar.h"
#include "ui/toolbar.h"
#include "ui/window.h"

namespace {

void move_control(HWND control, const RECT& r) {
  if (control) MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

}  // namespace

void window_layout(HWND window, int reason) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return;
  if (reason == SIZE_MINIMIZED) {
    window_sysmenu_update(window);
    return;
  }
  RECT client;
  GetClientRect(window, &client);
  // The height of the window while it still has a text area: a window shrunk to its title
  // bar (no client height) keeps this height when its placement is saved.
  if (client.bottom - client.top > 0) {
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    if (GetWindowPlacement(window, &placement))
      rec->rolled_height = placement.rcNormalPosition.bottom - placement.rcNormalPosition.top;
  }
  window_layout_rects rects;
  window_layout_compute(rec, &client, GetSystemMetrics(SM_CXVSCROLL), &rects);
  if (rec->type != WINDOW_DCC) {
    move_control(rec->editbox, rects.editbox);
    move_control(rec->scrollbar, rects.scrollbar);
    if (rec->listbox) {
      if (rects.listbox_shown) {
        move_control(rec->listbox, rects.listbox);
        if (!IsWindowVisible(rec->listbox)) ShowWindow(rec->listbox, SW_SHOWNA);
      } else {
        ShowWindow(rec->listbox, SW_HIDE);
      }
    }
    rec->text_rect = rects.text;
  }
  if (window_kind_of(rec).resized) window_kind_of(rec).resized(rec);
  if (rec->background) background_repaint(rec);
  window_scrollbar_update(window);
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  window_sysmenu_update(window);
}

void frame_layout() {
  if (!main_window) return;
  RECT area;
  GetClientRect(main_window, &area);
  toolbar_place(&area);
  switchbar_place(&area);
  if (area.right < area.left) area.right = area.left;
  if (area.bottom < area.top) area.bottom = area.top;
  if (mdi_client)
    MoveWindow(mdi_client, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
}
