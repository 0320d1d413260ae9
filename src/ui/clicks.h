// Double-click actions and mouse dispatch.
#pragma once

// Reads [clicks] at start-up.
void clicks_load();

#include <windows.h>
struct window_rec;
// Double-click in a text area at a client position; 1 when a command ran.
int clicks_window_dblclick(window_rec* rec, LPARAM position);
// Double-click in a window's list box (the LBN_DBLCLK notification); 1 when handled.
int clicks_listbox_dblclick(window_rec* rec, int notification);
// Right-click dispatcher: the window's popup menu; 1 when handled.
int clicks_text_mouse(HWND window, LPARAM position);
