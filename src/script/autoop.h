// Auto-op list.
#pragma once

#include "core/line_list.h"

extern line_list* autoop_list;   // [autoop] "n0", "n1", ...

void autoop_list_save();

// Delayed op and voice modes: text the channel, a blank and the nick; tag the seconds left;
// w3 the kind (1 voice, otherwise op).
extern line_list* mode_delay_list;
