#include "irc/extended.h"

// Not yet available: the extended server commands.
void irc_on_event(irc_message*) {}
void irc_on_knock(irc_message*) {}
void irc_on_prop(irc_message*) {}
void irc_on_whisper(irc_message*) {}
