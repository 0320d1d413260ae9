// Pending joins: channels joined with window options.
#pragma once

// Takes the pending join of a channel: its flags (1 minimised, 2 maximised) go to
// join_pending_flags (0 when there is none) and the entry is removed.
void join_pending_take(const char* channel);
extern int join_pending_flags;
// Remembers a channel joined with window flags (1 minimised, 2 maximised) until its JOIN.
void join_pending_add(const char* channel, int flags);
