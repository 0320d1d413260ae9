// Auto-op list: users who are given operator status (entries and switch: script/user_masks.h).
#pragma once
#include <windows.h>

#include "core/line_list.h"
#include "core/window_rec.h"
#include "script/user_masks.h"

extern line_list* autoop_list;   // [autoop] "n0", "n1", ...
extern const mask_list_kind autoop_kind;

void autoop_list_save();
// The first entry whose mask matches the address, or NULL.
line_list* autoop_find(const char* address);
// The entry for the address that applies to the channel (NULL channel: any), or NULL.
line_list* autoop_match(const char* address, const char* channel);
// The new entry text in out (TEXT_MAX bytes): add 1 merges the channels, 0 takes them out.
const char* autoop_entry_update(const line_list* entry, const char* mask, const char* channels,
                                int add, char* out);
// /aop's back end: mode MASK_LIST_TOGGLE, MASK_LIST_ADD or MASK_LIST_REMOVE.
void autoop_command(HWND window, int mode, const char* address, const char* channels, int show);

// Delayed op and voice modes: text the channel, a blank and the nick; tag the seconds left;
// w3 the kind (1 voice, otherwise op).
extern line_list* mode_delay_list;
// A step of the one-second tick (while connected): counts down the timed unbans (irc's
// unban_timer_list) and the delayed op and voice modes; the entries that run out are sent
// as MODE lines when the user is still an operator of the channel (and, for the delayed
// modes, the nick is still in it).
void autoop_timed_modes_tick();

// A user who joined a channel of which the client is an operator: an auto-op entry for the
// address (nick!user@host) and channel gives operator status, else an auto-voice entry gives
// voice, each while its list is switched on. With the random delay option the mode goes into
// the delayed modes with 1 to 10 seconds, else it is sent at once.
void autoop_on_join(window_rec* rec, const char* nick, const char* address);
// The longest random delay, in seconds.
constexpr int AUTOOP_DELAY_MOST = 10;
