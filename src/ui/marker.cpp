#include "ui/marker.h"

void marker_settings_load() {}

// Not yet available: the line marker comes with its own feature.
void marker_place(HWND, int) {}
void marker_draw(HWND, HDC, const RECT*) {}
