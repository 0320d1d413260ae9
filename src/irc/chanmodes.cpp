#include "irc/chanmodes.h"

// Not yet available: the channel modes dialog comes with the IRC subsystem.
void chanmodes_open(HWND) {}
void chanmodes_close_for(HWND) {}
