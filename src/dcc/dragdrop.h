// Drag and drop of files onto windows.
#pragma once

// Reads [dragdrop] at start-up.
void dragdrop_load();

#include <windows.h>
// WM_DROPFILES of an MDI child window.
void dragdrop_on_drop(HWND window, HDROP drop);
