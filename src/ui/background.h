// Window background pictures.
#pragma once
#include <windows.h>

struct window_rec;

// Reads and, with load set, loads the background picture of a new window.
void background_init_window(window_rec* rec, int load);
void background_select(HWND window);
void background_set_style(HWND window, int style);
void background_clear(HWND window);
// The window takes the default background of its kind.
void background_use_default(HWND window);
// Realises the palettes of the windows' background pictures again.
void background_realise_palettes();
// Repaints the background picture of a window after its layout changed.
void background_repaint(window_rec* rec);

// Start-up: the background picture of the main area.
void background_load_main();
// 1 when the main area has a background picture with a bitmap.
int background_main_is_set();
// Paints the main-area picture into the MDI client.
void background_main_paint(HWND client, HDC dc);
// Frees the main background record (shut-down).
void background_main_free();

// Realises the palette of the main area's background picture.
void background_main_palette_realise();

// Draws the window's painted background into dc at (0, 0, width, height); 0 when the
// window has no background picture (the caller fills the area with its colour).
int background_text_area_draw(window_rec* rec, HDC dc, int width, int height);
