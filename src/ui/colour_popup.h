// The colour-index popup.
#pragma once

// WM_USER+63: closes the popup.
void colour_popup_close();

// 1 while the popup is pinned (it stays open when another window is activated).
extern int colour_popup_pinned;
