#include "ui/hotlink.h"

int hotlink_set_cursor(int) { return 0; }

// Not yet available: hotlinks and activity frames come with their own feature.
HWND hotlink_window;
int hotlink_mouse(HWND, LPARAM, int) { return 0; }
void window_frame_highlight(window_rec*, HDC) {}
void window_frame_draw() {}
