// Internal address list (the full "nick!user@host" of every user seen in a shared channel),
// the channels' internal ban lists and the timed unbans.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>
#include "core/line_list.h"

struct window_rec;

// Longest nick kept (as the nick list box: a nick of 100 characters or more is refused) and
// longest whole "nick!user@host" text kept (an IRC line holds 512 bytes, so no real address
// is longer). Longer texts from the server are refused, never cut.
constexpr int IAL_NICK_MAX = 99;
constexpr int IAL_ADDRESS_MAX = 511;

// ---- the address list
// An entry is a line_list node: text "nick!user@host", tag the lower-cased second character
// of the nick (0 for a one-letter nick), text2 the mark set by scripts (NULL for none).
// Entries live in 27 bucket lists chosen by the lower-cased first character of the nick
// ("a" to "z": 0 to 25, anything else 26); an index of the hash core keyed by "nick!" finds
// an entry without walking, so every operation on one nick takes constant time.
constexpr int IAL_BUCKETS = 27;
extern line_list* ial_buckets[IAL_BUCKETS];
// The number of entries.
extern int ial_count;

// Modes of ial_find.
enum {
  IAL_FIND = 0,     // find
  IAL_UPDATE = 1,   // add or update (address: the whole "nick!user@host")
  IAL_DELETE = 2,   // delete
  IAL_RENAME = 3,   // address NULL: delete; else re-file under the nick it begins with
};
// key: "nick!" (or the bare nick). IAL_UPDATE: an entry with the same address (compared
// without regard to case) is returned unchanged; a different address replaces the entry's
// text; a missing entry is added. IAL_RENAME: address is the new nick (or a text beginning
// with it and "!"); the entry keeps its user@host and its mark; an entry the new nick
// already had is dropped. *changed (when given) is set to 1 when the list changed, else 0.
// Returns the entry (for IAL_DELETE and a deleting IAL_RENAME: NULL); NULL when absent, when
// a text is over-long or malformed, or when memory ran out.
line_list* ial_find(const char* key, const char* address, int mode, int* changed);

// A user seen with an address ("user@host", or a whole "nick!user@host" whose nick is the
// same nick): adds or updates the entry; when it changed, the nick's colours and the notify
// list's address of the nick are refreshed. Returns the entry, NULL when refused.
line_list* ial_set_address(const char* nick, const char* address);
// A user seen in a line that does not make them a member (a message, a mode change, a kick,
// a topic, a reply): the address is kept only when the nick is the client's own or shares a
// channel with the client (it is in the nick list of a channel window); otherwise nothing
// changes and NULL is returned. Else as ial_set_address.
line_list* ial_note_address(const char* nick, const char* address);
// Copies the whole "nick!user@host" of the nick into out (size bytes, always terminated).
// 1 found, 0 not (out "").
int ial_get_address(const char* nick, char* out, size_t size);
// A nick changed its name: the entry is re-filed under the new nick (colours and notify
// refreshed). 1 when an entry was renamed.
int ial_rename_nick(const char* old_nick, const char* new_nick);
// Sets or with mark NULL or "" removes the mark of a nick's entry. 1 when the entry exists.
int ial_mark_set(const char* nick, const char* mark);
// The nick is in the nick list of a channel window other than `except` (NULL: any). Looked
// up in each channel window's nick index (nick_hash, keyed by the bare nick).
int ial_nick_shared(const window_rec* except, const char* nick);
// The nick left `window` (PART, KICK; NULL for QUIT and KILL): its entry is deleted unless it
// is still in the nick list of another channel window; colours and notify are refreshed.
// 1 when the entry was deleted.
int ial_remove_nick(const window_rec* window, const char* nick);
// A channel window is left or reset: every nick of its nick list (mode prefixes skipped) that
// is in no other channel window is deleted; colours and notify are refreshed once. Returns
// the number of entries deleted.
int ial_forget_channel(const window_rec* window);
// Empties the list; at_exit 1 at shut-down, 0 at start-up and disconnect (then colours and
// notify are refreshed).
void ial_clear(int at_exit);
// Walks the buckets in order and tests each entry's text against the wildcard mask
// (without regard to case); with a channel window only nicks of its nick list count.
// index > 0: the index-th match, NULL when there are fewer. index 0: NULL, and the number of
// matches in *count (when given).
line_list* ial_search(const char* mask, const window_rec* channel, int index, int* count);

// ---- internal ban lists (the channel window's ban_list, newest first)
// Entry text "mask\tsetter time" or "mask\tsetter (setter_address) time" (time in seconds);
// w2 caches the mask's length + 1 and w3 a hash of the lower-cased mask (entries made
// elsewhere, with w2 0, are compared by their text).
constexpr int IBL_MASK_MAX = 500;    // longer masks are refused
constexpr int IBL_SETTER_MAX = 100;  // the setter is cut here (and at a blank or tab)
constexpr int IBL_SETTER_ADDRESS_MAX = 300;
// add 1: puts a new entry first (an entry with the same mask is removed); when is the time
// set (0: now). add 0: deletes the entry of that mask. 1 when the list changed.
int ibl_add_entry(window_rec* window, const char* setter, const char* setter_address,
                  const char* mask, int add, time_t when = 0);
// The entry of a mask, or NULL.
line_list* ibl_find(const window_rec* window, const char* mask);
// The parts of an entry: the mask (into mask, size bytes), the setter, the time set.
// Any out pointer may be NULL. 1 when the entry is well formed.
int ibl_entry_parts(const line_list* entry, char* mask, size_t mask_size, char* setter,
                    size_t setter_size, time_t* when);

// ---- how complete a channel's lists are
// The ban list is being filled (ban replies arrive) or is filled (the end of the list came);
// the address list of a channel is complete once a WHO of the channel has ended. A channel
// window that is left or reset starts again with neither.
enum { LIST_FILL_NONE = 0, LIST_FILL_FILLING = 1, LIST_FILL_DONE = 2 };
// A ban reply (LIST_FILL_FILLING) or the end of the ban list (LIST_FILL_DONE) of a channel.
void ibl_fill_note(const window_rec* window, int state);
int ibl_fill_state(const window_rec* window);
// The end of a WHO of a channel: its address list is complete.
void ial_channel_complete(const window_rec* window);
// LIST_FILL_FILLING while a WHO of the channel is under way, LIST_FILL_DONE once one ended.
int ial_channel_state(const window_rec* window);

// ---- timed unbans
// Text the channel, a blank and the mask; tag the seconds left (counted down by the
// one-second tick, which sends the unban).
extern line_list* unban_timer_list;
// Puts a timed unban in front of the list (an older one of the same ban is dropped).
// 1 done, 0 when refused or memory ran out.
int unban_timer_add(const char* channel, const char* mask, int seconds);
void unban_timer_remove(const char* channel, const char* mask);
// The seconds left before the ban is removed, 0 when there is no timed unban.
int unban_timer_get(const char* channel, const char* mask);
