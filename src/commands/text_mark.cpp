#include "commands/text_mark.h"

void text_mark_end() {}

// Not yet available: text marking comes with its own feature.
HWND text_mark_window;
void text_mark_track(HWND, POINT, int) {}
void text_mark_copy() {}
void text_mark_draw(HWND, HDC, const RECT*) {}
