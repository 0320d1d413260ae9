#include "irc/mode.h"

// Not yet available: the mode handler.
void irc_on_mode(irc_message*) {}
