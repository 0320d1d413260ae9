// The throttle of automatic CTCP replies: one reply of a kind to anyone per 5 seconds, and to
// the same address per 10 seconds, so that a flood of requests gets few answers.
#pragma once

#include "core/line_list.h"

// The CTCP throttle list: text the sender's address; w2 the count (5 when made), tag the
// lifetime in seconds (10 when made), w3 the request kind.
extern line_list* ctcp_throttle_list;
// A step of the one-second tick: the count (w2) of each throttle entry falls while above 0;
// an entry goes when its lifetime (tag) runs out.
void ctcp_throttle_tick();

// Kinds of automatic replies in the throttle list.
enum {
  CTCP_KIND_VERSION = 1,
  CTCP_KIND_PING = 2,
  CTCP_KIND_FINGER = 3,
  CTCP_KIND_TIME = 4,
  CTCP_KIND_WHOIS = 5,   // the WHOIS sent when a query window opens
};
constexpr int CTCP_THROTTLE_COUNT = 5;
constexpr int CTCP_THROTTLE_LIFETIME = 10;
// 1 when an automatic reply of this kind may go to the address (a node is then added), 0 when
// not: one reply of a kind to anyone per 5 seconds, and to the same address per 10 seconds.
// An empty address is always allowed.
int ctcp_throttle_check(const char* address, int kind);
// Empties the throttle list (connect and shut-down).
void ctcp_throttle_free();
