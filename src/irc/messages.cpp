#include "irc/messages.h"

// Not yet available: message handling comes with the IRC subsystem.
void query_print_opening(HWND) {}

// Not yet available: the PRIVMSG and NOTICE handlers.
void irc_on_privmsg(irc_message*) {}
void irc_on_notice(irc_message*) {}
