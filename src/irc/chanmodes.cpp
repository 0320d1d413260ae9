#include "irc/chanmodes.h"

// Not yet available: the channel modes dialog comes with the IRC subsystem.
void chanmodes_open(HWND) {}
void chanmodes_close_for(HWND) {}

// Not yet available: the dialog's lists come with the dialog.
void chanmodes_list_add(HWND, int, const char*, const char*, time_t) {}
void chanmodes_request_end(HWND) {}
