#include "ui/url_list.h"

line_list* urls;

// Not yet available: URL tracking comes with the URL catcher.
void url_track_toggle(HWND) {}

void url_list_window_show() {}
void url_list_save() {}

// Not yet available: the URL catcher comes with its own feature.
int catch_urls(const char*, char*, int, int) { return 0; }
