// Channel windows as the server describes them: membership, the nick list with its mode
// prefixes, the channel's modes, key, limit and topic, and the window title.
#pragma once
#include <windows.h>
#include <cstdint>
#include "core/line_list.h"

struct window_rec;

// The channel state byte (window_rec::joined).
enum {
  CHANNEL_STATE_JOINED = 0,
  CHANNEL_STATE_PARTED = 1,    // not on the channel (disconnected, kicked, refused)
  CHANNEL_STATE_REJOIN = 2,    // marked at the welcome: rejoined after the MOTD
  CHANNEL_STATE_JOINING = 3,   // a rejoin was sent
};

// The channel window of a name (any case), or NULL.
window_rec* channel_find(const char* name);
// Rebuilds a channel window's title: name, " [%d]" nick count, modes, topic.
void channel_update_title(window_rec* channel);
// 1 when the nick is in the nick list of any channel window.
int channel_any_has_nick(const char* nick);

// ---- the nick list of a channel. A member is a node of window_rec::nicks whose text is the
// nick behind its highest prefix symbol ("@nick", "nick"), w2 the rank mask of every symbol
// it holds (server_features ranks), and which is indexed by the bare nick in nick_hash.
// The list box rows follow the nodes (nick_listbox_update).

// The member node of a nick (bare nick, any case), or NULL.
line_list* channel_nick_find(window_rec* channel, const char* nick);
// Adds a member; the nick may begin with prefix symbols ("@+nick" as a NAMES reply gives
// them). An existing member takes the given symbols. Returns the node, NULL when refused.
line_list* channel_nick_add(window_rec* channel, const char* nick);
// Removes a member. 1 when it was there.
int channel_nick_remove(window_rec* channel, const char* nick);
// Renames a member, keeping its symbols. 1 when it was there.
int channel_nick_rename(window_rec* channel, const char* old_nick, const char* new_nick);
// Gives (add 1) or takes (add 0) one prefix symbol ('@', '+' ...); the row moves to its
// place. 1 when the member is there.
int channel_nick_mode(window_rec* channel, const char* nick, int symbol, int add);
// A member was seen at work (a channel message, a mode change it made): its node keeps the
// time in w10. Returns the member's node, NULL (and nothing done) for a nick that is not a
// member.
line_list* channel_nick_active(window_rec* channel, const char* nick);
// The rank mask of a member's symbols, 0 when none or not a member.
uint32_t channel_nick_rank(window_rec* channel, const char* nick);
// Empties the nick list, its index and its list box.
void channel_nicks_clear(window_rec* channel);

// ---- the channel's user limit (MODE +l, reply 324; window_rec::channel_limit); 0 when none.
int channel_limit_get(const window_rec* channel);
void channel_limit_set(const window_rec* channel, int limit);

// ---- limits of names kept from the server
constexpr int CHANNEL_NAME_MAX = 90;          // longer channel names get no window
constexpr int CHANNEL_TOPIC_HISTORY_MAX = 20; // topics kept in a channel's topic history

// The channel of the last invitation ("" when none), for /join -i.
extern char channel_invited[CHANNEL_NAME_MAX + 1];

// Stores a channel's topic (cut to fit `topic`), puts it first in the topic history
// (window_rec::nicks_aux, newest first, the same text kept once, at most
// CHANNEL_TOPIC_HISTORY_MAX entries; an empty topic is not remembered) and rebuilds the title.
void channel_topic_set(window_rec* channel, const char* topic);
// The client is no longer on the channel (own PART or KICK): the users seen only there leave
// the address list; the nick list with its index and list box and the ban list are emptied,
// the outstanding mode requests dropped and the title rebuilt.
void channel_left(window_rec* channel);
