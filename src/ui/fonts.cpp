#include "ui/fonts.h"
#include "core/util.h"

// Not yet available: window fonts come with the user interface features.
void font_dialog_for_window(HWND) { not_yet_available("Font"); }
void window_fonts_load(window_rec*) {}

void fonts_shared_free() {}
