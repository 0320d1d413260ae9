#include "irc/numerics.h"

// Not yet available: the numeric replies.
void irc_on_numeric(irc_message*) {}
