// URL catcher and URL list.
#pragma once
#include <windows.h>

#include "core/line_list.h"

extern line_list* urls;   // the URL list, in the order the entries were added

// Switches "Track &Urls" for a window.
void url_track_toggle(HWND window);

// Frame command 120: shows the URL list window.
void url_list_window_show();
void url_list_save();

// Scans a line for addresses and adds them to the URL list (mode 1 with first_out: only the
// first is copied there). The number of addresses found.
int catch_urls(const char* text, char* first_out, int mode, int open_flag);
