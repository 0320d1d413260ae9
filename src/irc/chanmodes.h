// The channel modes dialog.
#pragma once
#include <windows.h>

// Opens the dialog for a channel window, or brings it to the front.
void chanmodes_open(HWND channel_window);
// Closes the dialog when it shows the channel of this window.
void chanmodes_close_for(HWND channel_window);
