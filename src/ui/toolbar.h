// The toolbar and its tip window.
#pragma once
#include <windows.h>

// Places the toolbar inside the frame's area and takes the space it uses from the area.
void toolbar_place(RECT* area);

// Creates the toolbar in the frame.
void toolbar_create();
// The Connect button shows "Connect" or "Disconnect".
void toolbar_update_connect_button(int connected);
// Clears the hot button.
void toolbar_hot_clear();

// The Notify and URL list buttons show the state of their lists.
void toolbar_update_notify_button();
void toolbar_update_urls_button();
