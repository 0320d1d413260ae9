// Popup menus of the windows and the menu bar.
#pragma once
#include <windows.h>

// Reads the menu-bar popup settings at start-up.
void popup_menu_settings_load();

// Popup kinds.
enum { POPUP_STATUS = 0, POPUP_CHANNEL = 1, POPUP_QUERY = 2, POPUP_NICKLIST = 3, POPUP_MENUBAR = 4 };
// The "Commands" menu of the menu bar, or 0.
extern HMENU popup_menu_bar;
// Builds the menu of a kind for the active window; the menu-bar kind rebuilds the "Commands"
// menu of the frame.
void popup_menu_show(int kind, int flag);
// Destroys every built menu.
void popup_menu_destroy();
// WM_USER+68: the main-area popup menu at a point of the frame.
void popup_menu_main_area(LPARAM point);
// Refreshes the items of the fourth or fifth drop-down menu of the frame.
void popup_menu_refresh_items(HMENU menu);
