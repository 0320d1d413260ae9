#include "ui/clicks.h"

void clicks_load() {}

// Not yet available: the double-click commands and popup menus come with their own feature.
int clicks_window_dblclick(window_rec*, LPARAM) { return 0; }
int clicks_listbox_dblclick(window_rec*, int) { return 0; }
int clicks_text_mouse(HWND, LPARAM) { return 0; }
