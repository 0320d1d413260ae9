#include "irc/handlers.h"

// Not yet available: the server message handlers.
void irc_on_error(irc_message*) {}
void irc_on_invite(irc_message*) {}
void irc_on_join(irc_message*) {}
void irc_on_kick(irc_message*) {}
void irc_on_kill(irc_message*) {}
void irc_on_nick(irc_message*) {}
void irc_on_part(irc_message*) {}
void irc_on_ping(irc_message*) {}
void irc_on_pong(irc_message*) {}
void irc_on_quit(irc_message*) {}
void irc_on_topic(irc_message*) {}
void irc_on_wallops(irc_message*) {}
