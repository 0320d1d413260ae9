#include "ui/toolbar.h"

// Not yet available: the toolbar comes with the user interface features; it takes no room.
void toolbar_place(RECT*) {}

void toolbar_create() {}
void toolbar_update_connect_button(int) {}
void toolbar_hot_clear() {}

void toolbar_update_notify_button() {}
void toolbar_update_urls_button() {}
