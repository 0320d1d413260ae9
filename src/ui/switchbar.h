// The switchbar: one button per open window.
#pragma once
#include <windows.h>

// 1 while the switchbar is shown.
int switchbar_is_shown();
// Re-sorts window_list in button order when the sort option is on.
void switchbar_sort_windows();
void switchbar_layout();
// Repaints one button, or the whole bar for NULL.
void switchbar_refresh(HWND window);
// Updates the check marks of a window's system menu.
void window_sysmenu_update(HWND window);
// Places the switchbar inside the frame's area and takes the space it uses from the area.
void switchbar_place(RECT* area);

// Creates the bar as a child of the frame.
void switchbar_create();

// Display option "Blink icons": the buttons of windows with new activity flash.
extern int switchbar_blink_icons;
