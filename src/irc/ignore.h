// Ignore list: address masks whose messages are dropped, each limited to message types,
// exclusion masks that exempt addresses from the others, and timed entries.
#pragma once
#include <windows.h>

#include "core/line_list.h"

// [ignore] "n0", "n1", ...: one entry per node, the text "mask,switches": a wildcard mask of
// nick!user@host, then comma-separated lower-case switch words ("private", "channel",
// "notice", "ctcp", "invite", "codes", "dcc", "all", "exclude"); no switches ignores every
// type. The node's tag is scratch space of ignore_match_entry.
extern line_list* ignore_list;
// Timed entries: text the mask, tag the seconds left, w2 1 when the removal is announced.
extern line_list* ignore_timed_list;

// Where the reports go (tests replace it); window_print by default.
extern void (*ignore_print)(HWND window, const char* text, int colour);

// Flags of ignore_command and ignore_remove.
enum {
  IGNORE_REMOVE = 1,   // remove the mask's entry instead of adding
  IGNORE_QUIET = 2,    // print no report; a timed entry's expiry is not announced either
};

// The core test. `address` is nick!user@host; `type` a switch word, or NULL for any type.
// Returns the entry that ignores the address (with type "exclude": the exclusion entry that
// covers it), or NULL. An exclusion entry never ignores; it exempts matching addresses from
// the types it names ("all": from every type).
line_list* ignore_match_entry(const char* address, const char* type);
// Non-zero when the address is ignored for the message type ("private", "channel",
// "notice", "ctcp", "invite", "codes", "dcc"; NULL for any).
int ignore_match(const char* address, const char* type);
// The same test for callers outside the server-message handlers (DCC, CTCP, file server).
int ignore_check(const char* address, const char* type);

// The entry whose mask equals `mask` (case-insensitive), or NULL.
line_list* ignore_find(const char* mask);
// Adds the entry of a mask, or replaces the switches of the existing one. The switches are
// comma-separated words, stored lower-case, each once, empty words dropped. NULL when the
// mask is empty, holds a comma, or the entry would not fit in a node (nothing changes).
line_list* ignore_add(const char* mask, const char* switches);
// Removes the entry of a mask (and its timer) and reports "*** Removed %s from ignore list"
// in the window, else the Status window, unless IGNORE_QUIET is set. 1 when removed, 0 when
// no entry has that mask.
int ignore_remove(HWND window, int flags, const char* mask);
// The worker of /ignore and of flood protection. With IGNORE_REMOVE it removes the mask's
// entry. Otherwise an existing entry for the mask gets the switch words merged into its
// list; a new entry is appended and, with seconds above 0, also timed. Reports go to the
// window, else the Status window. 1 on success, 0 when nothing was changed.
int ignore_command(HWND window, int flags, const char* mask, const char* switches, int seconds);

// Removes the entries that have a time limit, and the timers (shut-down, before saving).
void ignore_remove_temporary();
// Writes the list to [ignore] of the settings file.
void ignore_list_save();

// One second of the timed entries: every count falls by one (not below 0).
void ignore_timed_tick();
// Removes the timed entries whose count reached 0, announcing it in the Status window when
// the timer asks for it. Waits while the ignore page of the address book is open.
void ignore_temporary_expire();
