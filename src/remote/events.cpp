#include "remote/events.h"

HWND event_window;

// Not yet available: no script lines are loaded, so nothing halts the default action.
int event_trigger(irc_message*, const char*, int, int) { return 1; }
