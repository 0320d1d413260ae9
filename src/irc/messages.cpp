#include "irc/messages.h"

// Not yet available: message handling comes with the IRC subsystem.
void query_print_opening(HWND) {}
