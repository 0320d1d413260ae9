// The colour-index popup: Ctrl+K in an edit field shows the sixteen palette colours with
// their numbers beside the field; a click on one inserts its number at the caret.
#pragma once
#include <windows.h>

// The popup (none while closed) and the edit field it serves.
extern HWND colour_popup;
extern HWND colour_popup_target;
// 1 while the popup is pinned (it stays open when another window is activated): set while
// it is being opened.
extern int colour_popup_pinned;

// Opens the popup for an edit field (one that is open closes first).
void colour_popup_open(HWND field);
// WM_COLOUR_POPUP_CLOSE, the keyboard hook, the frame and the text windows: hides and destroys
// it.
void colour_popup_close();
// Moves the popup beside the field, inside the client area of the field's parent.
void colour_popup_place(HWND popup, HWND field);
// 1 for the keys that leave the popup open: digits, the comma and Ctrl+K (and the Ctrl and
// Shift keys on their own, pressed on the way to one of them).
int colour_popup_keeps_key(int key, int ctrl);
// The palette index at a point of the popup's drawing area (client coordinates of the area),
// or -1.
int colour_popup_index_at(const RECT* area, POINT point);
INT_PTR CALLBACK colour_popup_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
