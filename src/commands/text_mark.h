// Text marking and copying in the text area of windows.
#pragma once

// Ends any text marking in progress.
void text_mark_end();

#include <windows.h>
// The window whose text is being marked, or 0.
extern HWND text_mark_window;
// mode 0 starts a marking at a client point of the window, mode 1 moves its end there.
void text_mark_track(HWND window, POINT point, int mode);
// Copies the marked text to the clipboard.
void text_mark_copy();
// Draws the marking of the window over its painted text area (area: the text area's place
// in dc).
void text_mark_draw(HWND window, HDC dc, const RECT* area);
