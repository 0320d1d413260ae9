// The channel modes dialog.
#pragma once
#include <windows.h>

// Opens the dialog for a channel window, or brings it to the front.
void chanmodes_open(HWND channel_window);
// Closes the dialog when it shows the channel of this window.
void chanmodes_close_for(HWND channel_window);

#include <ctime>
// Lists of the dialog: 0 bans, 1 excepts, 2 invites.
enum { CHANMODES_BANS = 0, CHANMODES_EXCEPTS = 1, CHANMODES_INVITES = 2 };
// One entry of a list reply (367, 348, 346) for the channel of a window.
void chanmodes_list_add(HWND channel_window, int kind, const char* mask, const char* setter,
                        time_t when);
// A list request of the dialog ended (368, 349, 347, 380, 472) or was refused (482, 485):
// the frame is told to open or refresh the dialog (WM_CHANMODES_OPEN).
void chanmodes_request_end(HWND channel_window);
