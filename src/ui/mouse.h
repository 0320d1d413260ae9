// The mouse in the windows: the mouse items of custom windows with the leave tracking of
// frame timer 129, and the commands of the mouse code's built-in menus.
#pragma once
#include <windows.h>

// Timer 129: a tracked window that the pointer has left runs its "leave" item; the timer
// stops when no window is tracked.
void window_from_cursor();
// A mouse message of a window's text area (WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP at a
// client position): a custom window runs its "mouse", "sclick" or "uclick" item and is
// tracked until the pointer leaves it.
void mouse_text_event(HWND window, UINT message, LPARAM position);
// A left click in a picture window is kept in its click list as "x y" (client position),
// oldest first, at most MOUSE_CLICKS_MAX: then the oldest goes.
struct window_rec;
constexpr int MOUSE_CLICKS_MAX = 1000;
void mouse_click_record(window_rec* rec, int x, int y);
// A chosen item of the mouse code's menus (the URL List window's, a link's), or a key
// command of the URL List window (ids 1300, 1303 and 1304 posted without a menu). 1 when
// handled.
int mouse_menu_command(HWND window, int kind, int id);
