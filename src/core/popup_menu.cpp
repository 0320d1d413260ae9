/*
 * Defines the popup menu entry points and the menu-bar handle, which starts as null.
 */
#include "core/popup_menu.h"

void popup_menu_settings_load() {}

HMENU popup_menu_bar;
void popup_menu_show(int, int) {}
void popup_menu_destroy() {}
void popup_menu_main_area(LPARAM) {}
void popup_menu_refresh_items(HMENU) {}
