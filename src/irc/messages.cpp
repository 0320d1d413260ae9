#include "irc/messages.h"

#include "irc/parser.h"

// Not yet available: message handling comes with the IRC subsystem.
void query_print_opening(HWND) {}

// Not yet available: the message handlers; until then their lines are shown as the parser
// shows any line it has no handler for.
void irc_on_privmsg(irc_message* m) { irc_show_params(m, 0); }
void irc_on_notice(irc_message* m) { irc_show_params(m, 0); }
void irc_on_wallops(irc_message* m) { irc_show_params(m, 0); }
