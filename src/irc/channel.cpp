/*
 * Keeps each channel window's state in its window_rec. It finds channel windows by name, keeps the
 * member list through nick_listbox_update (each node holds its rank mask in w2 and the time it was
 * last active in w10), stores the topic and its history, and rebuilds the window title from the
 * name, member count, mode text and topic. Every nick function first checks that the record is a
 * channel window, and otherwise returns 0 or NULL or does nothing. channel_topic_set and
 * channel_left end by rebuilding the title, so the title follows the state.
 */
#include "irc/channel.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/app.h"
#include "core/options_irc.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "irc/ial.h"
#include "irc/mode.h"
#include "irc/server_features.h"
#include "ui/nicklist.h"

char channel_invited[CHANNEL_NAME_MAX + 1];

namespace {

bool is_channel_window(const window_rec* rec) { return rec && rec->type == WINDOW_CHANNEL; }

// A NUL byte never counts as a symbol. strchr would otherwise match the terminator of
// prefix_symbols, and the loop in channel_nick_add would run past the end of the nick.
bool symbol_known(char c) { return c && strchr(server_features.prefix_symbols, c) != nullptr; }

}  // namespace

window_rec* channel_find(const char* name) {
  // Null and empty names match nothing. Otherwise the first channel window whose name equals the
  // given one, ignoring case, is returned.
  if (!name || !*name) return nullptr;
  for (window_rec* rec = window_list; rec; rec = rec->next)
    if (rec->type == WINDOW_CHANNEL && _stricmp(rec->name, name) == 0) return rec;
  return nullptr;
}

namespace {

// The channel's mode text as its title shows it: without the key when the option to hide the
// channel key is on.
void channel_title_modes(const window_rec* rec, char* out, size_t size) {
  if (!size) return;
  out[0] = 0;
  if (!rec) return;
  // With the option off, or with channel_text2 empty, the stored mode text is shown as it is.
  // Otherwise the text is rebuilt from the record's mode letters instead of copied.
  if (!option_get(OPT_HIDE_CHANNEL_KEY) || !rec->channel_text2[0]) {
    str_copy(out, rec->channel_text1, size);
    return;
  }
  char letters[sizeof rec->channel_text1];
  channel_mode_letters(rec, letters, sizeof letters);
  channel_mode_text_build(rec, letters, 0, out, size);
}

}  // namespace

void channel_update_title(window_rec* rec) {
  if (!is_channel_window(rec)) return;
  char title[TEXT_MAX];
  int length = snprintf(title, sizeof title, "%s [%d]", rec->name, rec->nick_count);
  if (length < 0) return;
  size_t n = static_cast<size_t>(length);
  // snprintf returns the length it wanted, so after a cut n can reach or pass the buffer size. The
  // n < sizeof title tests then stop any further append from writing past the end.
  if (rec->channel_text1[0] && n < sizeof title) {
    char modes[sizeof rec->channel_text1];
    channel_title_modes(rec, modes, sizeof modes);
    int more = snprintf(title + n, sizeof title - n, " [%s]", modes);
    if (more > 0) n += static_cast<size_t>(more);
  }
  if (rec->topic[0] && n < sizeof title)
    snprintf(title + n, sizeof title - n, ": %.*s", static_cast<int>(sizeof rec->topic),
             rec->topic);
  text_strip_codes(title, 31);
  if (!rec->hwnd) return;
  char current[TEXT_MAX];
  current[0] = 0;
  GetWindowTextA(rec->hwnd, current, sizeof current);
  // The text is set only when it differs, so a rebuild that changes nothing leaves the window
  // untouched.
  if (strcmp(current, title) != 0) SetWindowTextA(rec->hwnd, title);
}

int channel_any_has_nick(const char* nick) {
  for (window_rec* rec = window_list; rec; rec = rec->next)
    if (rec->type == WINDOW_CHANNEL && nicklist_find(rec, nick)) return 1;
  return 0;
}

line_list* channel_nick_find(window_rec* rec, const char* nick) {
  if (!is_channel_window(rec)) return nullptr;
  return nicklist_find(rec, nick);
}

line_list* channel_nick_add(window_rec* rec, const char* nick) {
  if (!is_channel_window(rec) || !nick) return nullptr;
  const char* bare = nick;
  while (symbol_known(*bare)) bare++;
  char symbols[64];
  size_t count = static_cast<size_t>(bare - nick);
  if (count >= sizeof symbols) count = sizeof symbols - 1;
  memcpy(symbols, nick, count);
  symbols[count] = 0;
  uint32_t mode = status_of_symbols(symbols);
  // The bare nick is passed as both the old and the new name, so an existing member is updated
  // with the new mask instead of being added twice.
  return nick_listbox_update(rec, bare, bare, mode);
}

int channel_nick_remove(window_rec* rec, const char* nick) {
  if (!channel_nick_find(rec, nick)) return 0;
  nick_listbox_update(rec, nick, nullptr, 0);
  return 1;
}

int channel_nick_rename(window_rec* rec, const char* old_nick, const char* new_nick) {
  line_list* node = channel_nick_find(rec, old_nick);
  if (!node || !new_nick || !*new_nick) return 0;
  // A nick too long for the list leaves it: the member is no longer known by the old one.
  if (strlen(new_nick) >= static_cast<size_t>(NICKLIST_NICK_MAX))
    return channel_nick_remove(rec, old_nick);
  // The old rank mask from w2 goes with the new name, so the member keeps its symbols.
  return nick_listbox_update(rec, old_nick, new_nick, static_cast<uint32_t>(node->w2)) ? 1 : 0;
}

int channel_nick_mode(window_rec* rec, const char* nick, int symbol, int add) {
  line_list* node = channel_nick_find(rec, nick);
  if (!node) return 0;
  uint32_t rank = rank_of_symbol(symbol);
  // A symbol the server does not rank changes nothing, yet the call still reports the member as
  // present.
  if (!rank) return 1;
  uint32_t mask = static_cast<uint32_t>(node->w2);
  uint32_t next = add ? (mask | rank) : (mask & ~rank);
  // Giving a symbol already held, or taking one not held, leaves the mask unchanged and skips the
  // list box update.
  if (next != mask) nick_listbox_update(rec, nick, nick, next);
  return 1;
}

line_list* channel_nick_active(window_rec* rec, const char* nick) {
  // The row looks the same whoever spoke last: a colour that depends on the address is
  // redrawn by the address list when the address changes.
  line_list* node = channel_nick_find(rec, nick);
  if (node) node->w10 = static_cast<intptr_t>(time_now());
  return node;
}

uint32_t channel_nick_rank(window_rec* rec, const char* nick) {
  line_list* node = channel_nick_find(rec, nick);
  return node ? static_cast<uint32_t>(node->w2) : 0;
}

void channel_nicks_clear(window_rec* rec) {
  if (!is_channel_window(rec)) return;
  nicklist_clear(rec);
}

void channel_topic_set(window_rec* rec, const char* topic) {
  if (!is_channel_window(rec)) return;
  if (!topic) topic = "";
  str_copy(rec->topic, topic, sizeof rec->topic);
  if (rec->topic[0]) {
    line_list* head = line_list_prepend(rec->nicks_aux, rec->topic, 1, 0);
    // When the prepend yields no node, the old history is kept as it was.
    if (head) rec->nicks_aux = head;
    int count = line_list_count(rec->nicks_aux);
    // Drops entries from the tail, the oldest, until at most CHANNEL_TOPIC_HISTORY_MAX remain.
    // With 22 entries and a limit of 20 the loop drops two.
    while (count-- > CHANNEL_TOPIC_HISTORY_MAX)
      rec->nicks_aux = line_list_drop_last(rec->nicks_aux);
  }
  channel_update_title(rec);
}

void channel_left(window_rec* rec) {
  if (!is_channel_window(rec)) return;
  // The address list is told first, while the nick list still holds the channel's members.
  ial_forget_channel(rec);
  channel_nicks_clear(rec);
  line_list_free(rec->ban_list);
  rec->ban_list = nullptr;
  rec->mode_requests = 0;
  channel_update_title(rec);
}

// ---- the channel's user limit, kept in the record.

int channel_limit_get(const window_rec* rec) { return rec ? rec->channel_limit : 0; }

void channel_limit_set(const window_rec* rec, int limit) {
  if (!rec) return;
  // The record is the caller's channel window; the limit is part of its state.
  const_cast<window_rec*>(rec)->channel_limit = limit > 0 ? limit : 0;
}
