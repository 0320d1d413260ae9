// Message handlers: PRIVMSG, NOTICE and the lines they print.
#pragma once
#include <windows.h>

// Prints the opening line of a new query window through the message formatter.
void query_print_opening(HWND window);
