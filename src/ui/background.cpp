#include "ui/background.h"
#include "core/util.h"

// Not yet available: background pictures come with the user interface features.
void background_init_window(window_rec*, int) {}
void background_select(HWND) { sound_beep(0); }
void background_set_style(HWND, int) {}
void background_clear(HWND) {}
void background_use_default(HWND) {}
void background_realise_palettes() {}
void background_repaint(window_rec*) {}

void background_load_main() {}
int background_main_is_set() { return 0; }
void background_main_paint(HWND, HDC) {}
void background_main_free() {}

// Not yet available: background pictures come with their own feature.
void background_main_palette_realise() {}
int background_text_area_draw(window_rec*, HDC, int, int) { return 0; }
