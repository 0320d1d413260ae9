// Message handlers: PRIVMSG, NOTICE and the lines they print.
#pragma once
#include <windows.h>

// Prints the opening line of a new query window through the message formatter.
void query_print_opening(HWND window);

struct irc_message;
// PRIVMSG and NOTICE lines from the server.
void irc_on_privmsg(irc_message* message);
void irc_on_notice(irc_message* message);
void irc_on_wallops(irc_message* message);
