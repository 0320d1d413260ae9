// Pending joins: channels joined with window options, waiting for the server's JOIN. /join and
// the channels folder add them; the handlers and the window system take them when the
// channel's window is made.
#pragma once

#include "core/line_list.h"

// Join flags of a pending join.
enum { JOIN_MINIMISED = 1, JOIN_MAXIMISED = 2 };

// The pending joins: text the channel name (cut at its first ","), tag the join flags.
extern line_list* join_pending_list;
// Takes the pending join of a channel: its flags (1 minimised, 2 maximised) go to
// join_pending_flags (0 when there is none) and the entry is removed.
void join_pending_take(const char* channel);
extern int join_pending_flags;
// Remembers a channel joined with window flags (1 minimised, 2 maximised) until its JOIN.
// A channel already waiting takes the new flags.
void join_pending_add(const char* channel, int flags);
