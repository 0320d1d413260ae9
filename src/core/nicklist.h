// The nick list box of channel windows, its splitter, and the monitor work area.
#pragma once
#include <windows.h>

struct window_rec;

// Reads [nicklist] for a channel window (side and width); others get the default width.
void nicklist_load(window_rec* rec);
// The nick list dialog for a channel window; other windows beep.
void nicklist_position_set(HWND window);
// The work area (or with whole set the whole area) of the monitor that holds the point,
// or without a point the window (nearest monitor when none holds it). Always 1.
int monitor_work_area(HWND window, const POINT* point, RECT* out, int whole);
