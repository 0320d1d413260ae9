// Fonts of the windows.
#pragma once
#include <windows.h>

struct window_rec;

// The font dialog for a window.
void font_dialog_for_window(HWND window);
// Reads the window's font setting into its record and makes its font.
void window_fonts_load(window_rec* rec);

// Deletes the shared fonts (shut-down).
void fonts_shared_free();
