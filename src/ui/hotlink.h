// Hotlinks and activity marking.
#pragma once

// Sets or restores the pointer shape; with reset, forgets the hotlink. 1 when it changed.
int hotlink_set_cursor(int reset);

#include <windows.h>
// The window whose text shows a hotlink under the pointer, or 0.
extern HWND hotlink_window;
struct window_rec;
// The word under the pointer (client position: x low, y high word): action 0 a move, 1 a
// double-click, 2 a right-click, 3 a nick-selecting click. 1 when it was a link.
int hotlink_mouse(HWND window, LPARAM position, int action);
// Frames a minimised window in the colour of its activity level (dc NULL: its own DC).
void window_frame_highlight(window_rec* rec, HDC dc);
// Repeats the activity frame of every minimised window that has a level.
void window_frame_draw();
