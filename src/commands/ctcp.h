// Incoming CTCP requests and their replies.
#pragma once
#include "core/line_list.h"

// The CTCP throttle list: text the sender's address; w2 the count (5 when made), tag the
// lifetime in seconds (10 when made), w3 the request kind.
extern line_list* ctcp_throttle_list;
