// Ignore list.
#pragma once

#include "core/line_list.h"

extern line_list* ignore_list;   // [ignore] "n0", "n1", ...: mask and switches per entry

// Removes the ignores that have a time limit (shut-down).
void ignore_remove_temporary();
void ignore_list_save();

// One second of the timed ignore entries.
void ignore_timed_tick();
// Removes the temporary ignores whose time ran out.
void ignore_temporary_expire();

// Non-zero when the address nick!user@host is ignored for the message type ("private",
// "channel", "notice", "ctcp", "invite", "codes", "dcc").
int ignore_match(const char* address, const char* type);
