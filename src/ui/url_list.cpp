#include "ui/url_list.h"

line_list* urls;

// Not yet available: URL tracking comes with the URL catcher.
void url_track_toggle(HWND) {}

void url_list_window_show() {}
void url_list_save() {}
