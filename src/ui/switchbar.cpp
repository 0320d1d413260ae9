#include "ui/switchbar.h"

// Not yet available: the switchbar comes with the user interface features.
int switchbar_is_shown() { return 0; }
void switchbar_sort_windows() {}
void switchbar_layout() {}
void switchbar_refresh(HWND) {}
void window_sysmenu_update(HWND) {}
void switchbar_place(RECT*) {}

void switchbar_create() {}

int switchbar_blink_icons;
