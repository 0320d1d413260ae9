// The frame's own commands that the routes name: arranging the MDI children (at once, or
// after the server read), closing a window and the View menu's arrangement flags.
#include <windows.h>

#include <cmath>
#include <utility>
#include <vector>

#include "app/frame.h"
#include "core/app.h"
#include "core/ids.h"
#include "core/settings.h"
#include "core/window_rec.h"
#include "irc/server.h"
#include "ui/child_window.h"

namespace {

void repaint_text_areas() {
  for (window_rec* rec = window_list; rec; rec = rec->next)
    if (rec->hwnd) InvalidateRect(rec->hwnd, nullptr, TRUE);
}

}  // namespace

void frame_tile_children(int horizontal) {
  if (!mdi_client) return;
  HWND maximised = reinterpret_cast<HWND>(SendMessageA(mdi_client, WM_MDIGETACTIVE, 0, 0));
  if (maximised && IsZoomed(maximised))
    SendMessageA(mdi_client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(maximised), 0);
  // The shown, not minimised children in their order on screen, the top one first.
  std::vector<HWND> tiled;
  bool icons = false;
  for (HWND child = GetWindow(mdi_client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetWindow(child, GW_OWNER) || !(GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE)) continue;
    if (IsIconic(child)) {
      icons = true;
      continue;
    }
    tiled.push_back(child);
  }
  if (tiled.empty()) return;
  // Tiled windows fit the client: its scroll bars go first, and their room is used.
  ShowScrollBar(mdi_client, SB_BOTH, FALSE);
  RECT area;
  GetClientRect(mdi_client, &area);
  if (icons) {
    // Room is left at the bottom for a row of minimised windows.
    int y = area.bottom - 2 * GetSystemMetrics(SM_CYICONSPACING) - GetSystemMetrics(SM_CYICON);
    if (y - GetSystemMetrics(SM_CYICON) >= area.top) area.bottom = y;
  }
  int total = static_cast<int>(tiled.size());
  int rows = static_cast<int>(sqrt(static_cast<double>(total)));
  if (rows < 1) rows = 1;
  int columns = total / rows;
  if (horizontal) std::swap(rows, columns);
  // Moving a child repaints what it uncovers: the client's drawing is held while every
  // child moves, and it is painted once afterwards.
  SendMessageA(mdi_client, WM_SETREDRAW, FALSE, 0);
  int index = 0;
  int width = area.right - area.left, height = area.bottom - area.top;
  int x = area.left;
  for (int column = 1; column <= columns && index < total; column++) {
    int column_rows = column == columns ? total - index : rows;
    int xsize = width / columns;
    int ysize = height / (column_rows > 0 ? column_rows : 1);
    int y = area.top;
    for (int row = 1; row <= column_rows && index < total; row++, index++) {
      SetWindowPos(tiled[static_cast<size_t>(index)], nullptr, x, y, xsize, ysize,
                   SWP_NOACTIVATE | SWP_NOZORDER);
      y += ysize;
    }
    x += xsize;
  }
  SendMessageA(mdi_client, WM_SETREDRAW, TRUE, 0);
  RedrawWindow(mdi_client, nullptr, nullptr,
               RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}


// ---- frame-owned commands

namespace {

// Arrangements asked for while the server was being read, by command (see arrange_bit).
int arrangements_waiting;

int arrange_bit(int id) {
  return id == CMD_ARRANGE ? 1 : id == CMD_TILE ? 2 : id == CMD_CASCADE ? 4 : 0;
}

}  // namespace

void frame_arrange_command(HWND frame, int id) {
  // Windows opened by server lines ask for the arrangement in the middle of the read, which
  // lets window messages through every few lines: arranging there would move and repaint
  // every window again each time. The arrangement waits for the read to end
  // (frame_arrangements_resume); it stays posted meanwhile, so the burst asks only once.
  if (in_read_loop && arrange_bit(id)) {
    arrangements_waiting |= arrange_bit(id);
    return;
  }
  switch (id) {
    case CMD_TILE:
      arrangement_done(CMD_TILE);
      frame_tile_children(GetKeyState(VK_SHIFT) < 0);
      repaint_text_areas();
      break;
    case CMD_CASCADE:
      arrangement_done(CMD_CASCADE);
      SendMessageA(mdi_client, WM_MDICASCADE, 0, 0);
      repaint_text_areas();
      break;
    case CMD_ARRANGE:
      arrangement_done(CMD_ARRANGE);
      if (IsIconic(frame)) ShowWindow(frame, SW_RESTORE);
      SendMessageA(mdi_client, WM_MDIICONARRANGE, 0, 0);
      break;
  }
}

void frame_arrangements_resume() {
  if (in_read_loop || !arrangements_waiting || !main_window) return;
  int waiting = arrangements_waiting;
  arrangements_waiting = 0;
  for (int id : {CMD_ARRANGE, CMD_TILE, CMD_CASCADE})
    if (waiting & arrange_bit(id)) frame_arrange_command(main_window, id);
}

void frame_close_window(LPARAM lParam) {
  // Only this program's own windows are closed; 0 means the active MDI child.
  HWND target = reinterpret_cast<HWND>(lParam);
  if (!target && mdi_client)
    target = reinterpret_cast<HWND>(SendMessageA(mdi_client, WM_MDIGETACTIVE, 0, 0));
  if (target && window_find_by_hwnd(target)) SendMessageA(target, WM_CLOSE, 0, 0);
}

void frame_view_toggle(int id) {
  HMENU menu = frame_submenus[3];
  if (id == CMD_VIEW_TILE) {
    window_tile_flag = !window_tile_flag;
    if (window_tile_flag) window_cascade_flag = 0;
  } else if (id == CMD_VIEW_CASCADE) {
    window_cascade_flag = !window_cascade_flag;
    if (window_cascade_flag) window_tile_flag = 0;
  } else {
    window_arrange_flag = !window_arrange_flag;
  }
  if (menu) {
    CheckMenuItem(menu, CMD_VIEW_TILE, MF_BYCOMMAND | (window_tile_flag ? MF_CHECKED : 0));
    CheckMenuItem(menu, CMD_VIEW_CASCADE,
                  MF_BYCOMMAND | (window_cascade_flag ? MF_CHECKED : 0));
    CheckMenuItem(menu, CMD_VIEW_ARRANGE,
                  MF_BYCOMMAND | (window_arrange_flag ? MF_CHECKED : 0));
  }
  settings_save();
}
