#include "irc/handlers.h"

#include <stdio.h>
#include <string.h>

#include "core/speech_hooks.h"
#include "core/app.h"
#include "core/join_pending.h"
#include "core/script_events.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "irc/channel.h"
#include "irc/ial.h"
#include "irc/messages.h"
#include "irc/notify.h"
#include "irc/parser.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "irc/text_convert.h"
#include "irc/user_hooks.h"
#include "ui/colours.h"
#include "ui/completion.h"
#include "ui/event_sounds.h"
#include "ui/lock.h"
#include "ui/nicklist.h"
#include "ui/options.h"
#include "ui/switchbar.h"
#include "ui/titles.h"
#include "ui/window.h"

namespace {

// Index of the command word: 0 for a line without a prefix (PING, ERROR, or "ERROR:" with
// the colon on the word), else 1.
int command_index(irc_message* m, const char* command) {
  if (m->last < 0 || !m->tokens[0]) return 1;
  const char* word = m->tokens[0];
  size_t length = strlen(command);
  if (_strnicmp(word, command, length) != 0) return 1;
  return word[length] == 0 || (word[length] == ':' && word[length + 1] == 0) ? 0 : 1;
}

}  // namespace

void irc_on_error(irc_message* m) {
  int first = command_index(m, "ERROR") + 1;
  char text[TEXT_MAX];
  irc_words_join(m, first, text, sizeof text);
  if (str_find_nocase(text, "throttled")) server_connection.server_said_wait = 1;
  str_copy(server_connection.closing_message, text, sizeof server_connection.closing_message);
  if (event_before(m, "ERROR", EVENT_CODE_ERROR) && status_window) {
    char line[TEXT_MAX];
    if (!_strnicmp(text, "Closing link", 12))
      str_copy(line, text, sizeof line);
    else
      snprintf(line, sizeof line, "ERROR %s", text);
    window_pending_line_flush(status_window, colour_info);
    window_print(status_window, line, colour_info);
    window_pending_line_flush(status_window, colour_info);
  }
  event_after(m, "ERROR", EVENT_CODE_ERROR);
}

void irc_on_ping(irc_message* m) {
  int index = command_index(m, "PING") + 1;
  const char* parameter = (index <= m->last && m->tokens[index]) ? m->tokens[index] : "";
  char line[TEXT_MAX];
  snprintf(line, sizeof line, "PONG :%s\n", parameter);
  server_send_line(line, 0);
  if (event_before(m, "PING", EVENT_CODE_PING) && option_get(OPT_SHOW_PING) && status_window)
    window_print(status_window, "PING? PONG!", colour_info);
  event_after(m, "PING", EVENT_CODE_PING);
}

void irc_on_pong(irc_message* m) {
  if (m->user_host || m->last < 1) return;  // only a server answers PING
  if (!event_before(m, "PONG", EVENT_CODE_PONG)) {
    event_after(m, "PONG", EVENT_CODE_PONG);
    return;
  }
  const char* parameter = "";
  if (m->last >= 3 && m->tokens[3] && m->tokens[3][0])
    parameter = m->tokens[3];
  else if (m->last >= 2 && m->tokens[2])
    parameter = m->tokens[2];
  char line[TEXT_MAX];
  if (parameter[0])
    snprintf(line, sizeof line, "*** PONG from %s: %s", m->tokens[0], parameter);
  else
    snprintf(line, sizeof line, "*** PONG from %s", m->tokens[0]);
  if (status_window) window_print(status_window, line, colour_info);
  event_after(m, "PONG", EVENT_CODE_PONG);
}

// ---------------------------------------------------------------- membership

int (*handlers_send_line)(const char* text, int tag) = server_send_line;
void (*handlers_member_joined)(window_rec* rec, const char* nick, const char* address) = nullptr;

namespace {

constexpr int EVENT_SOUND_INVITE = 2;

// Kinds of window_rec::event_display.
enum { KIND_JOINS = 0, KIND_PARTS = 1, KIND_QUITS = 2, KIND_KICKS = 3, KIND_TOPICS = 5,
       KIND_NICKS = 7 };

const char* word(const irc_message* m, int index) {
  return index <= m->last && m->tokens[index] ? m->tokens[index] : nullptr;
}


bool is_own(const char* nick) { return nick && server_own_nick()[0] && !_stricmp(nick, server_own_nick()); }

int item_colour(int item) { return colour_item_table[item].index; }

// The client has operator status in the channel.
bool channel_own_operator(window_rec* rec) { return own_operator_status(rec) != 0; }

// The two passes of an event about `window`: with events on, the window is made the event
// window before each of them.
int raise_first(irc_message* m, const char* name, int code, HWND window) {
  if (remote_enabled()) event_window = window;
  return event_before(m, name, code);
}

void raise_after(irc_message* m, const char* name, int code, HWND window) {
  if (remote_enabled()) event_window = window;
  event_after(m, name, code);
}

void show(HWND window, const char* text, int colour) {
  if (!window) return;
  next_line_flag = 0;
  print_highlight = 1;
  window_print(window, text, colour);
}

// A reason, topic or message from a user made ready for display: ANSI sequences converted
// (with that option), control codes stripped for a sender ignored for "codes", else the
// codes the strip options name (never for the client's own text).
void text_prepare(irc_message* m, const char* text, char* out, size_t size) {
  str_copy(out, text ? text : "", size);
  if (option_get(OPT_ANSI_CONVERT)) ansi_to_color_codes(out, size);
  if (irc_is_ignored(m, "codes"))
    text_strip_codes(out, 31);
  else if (!is_own(word(m, 0)))
    text_strip_codes(out, -1);
}

// Where a JOIN, PART or QUIT line of a channel goes: the channel's own setting when it has
// one (1 the channel, 2 Status, else none), otherwise the global one (0 the channel, 1
// Status, else none).
HWND join_part_target(const window_rec* rec, int kind) {
  int own = rec->event_display[kind];
  if (own) return own == 1 ? rec->hwnd : own == 2 ? status_window : nullptr;
  int global = options_event_display(kind);
  return global == 0 ? rec->hwnd : global == 1 ? status_window : nullptr;
}

// Kicks and topics: the channel unless its own setting says Status (2) or hides (3 up); a
// channel without its own setting (0) follows the global one (0 the channel, 1 Status, else
// none).
HWND channel_target(const window_rec* rec, int kind) {
  int own = rec->event_display[kind];
  if (own == 0) {
    int global = options_event_display(kind);
    return global == 0 ? rec->hwnd : global == 1 ? status_window : nullptr;
  }
  return own == 1 ? rec->hwnd : own == 2 ? status_window : nullptr;
}

// " (reason\x0f)"; a part reason of 70 characters or more is cut to 67 and "...".
void reason_suffix(const char* reason, int cut, char* out, size_t size) {
  out[0] = 0;
  if (!reason || !*reason) return;
  char text[TEXT_MAX];
  str_copy(text, reason, sizeof text);
  if (cut && strlen(text) >= 70) memcpy(text + 67, "...", 4);
  snprintf(out, size, " (%s\x0f)", text);
}

// The shared message window names its last sender in its title ("Messages (nick!address)"):
// when that sender changes nick, the title follows.
void message_window_title_rename(window_rec* rec, const char* old_nick, const char* new_nick) {
  char title[TEXT_MAX];
  title[0] = 0;
  GetWindowTextA(rec->hwnd, title, sizeof title);
  char head[TEXT_MAX];
  snprintf(head, sizeof head, "Messages (%s!", old_nick);
  size_t length = strlen(head);
  if (_strnicmp(title, head, length) != 0) return;
  char renamed[TEXT_MAX];
  snprintf(renamed, sizeof renamed, "Messages (%s!%s", new_nick, title + length);
  SetWindowTextA(rec->hwnd, renamed);
  if (switchbar_is_shown()) switchbar_refresh(rec->hwnd);
}

// One channel token fit to be joined: begins with a channel type, at most 90 characters,
// without commas, blanks or control bytes (which would join other channels or part them).
bool channel_token_safe(const char* channel) {
  if (!channel || !is_channel_name(channel)) return false;
  size_t length = strnlen(channel, CHANNEL_NAME_MAX + 1);
  if (length > static_cast<size_t>(CHANNEL_NAME_MAX)) return false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(channel); *p; p++)
    if (*p <= ' ' || *p == ',' || *p == 0x7F) return false;
  return true;
}

void send_line(const char* format, const char* a, const char* b = nullptr) {
  char line[TEXT_MAX];
  snprintf(line, sizeof line, format, a, b);
  handlers_send_line(line, 0);
}

void own_join(irc_message* m, const char* nick, const char* channel) {
  if (m->user_host) server_own_address_set(m->user_host);
  window_rec* rec = channel_find(channel);
  if (!is_channel_name(channel) || lock_channel_refused(channel)) {
    send_line("PART %s\n", channel);
    if (rec) {
      rec->subtype = CHANNEL_LEFT;   // the PART is sent: closing must not send another
      window_destroy(rec->hwnd);
    }
    show(status_window, "* Channels locked in options dialog", colour_info);
    return;
  }
  int rejoined = rec != nullptr;
  if (!rec) {
    // Flag 1: the window's messages beep and flash as the channel message options say.
    HWND window = window_create(channel, WINDOW_CHANNEL, CHANNEL_JOINED, 1);
    rec = window ? window_find_by_hwnd(window) : nullptr;
    if (!rec) return;
  } else {
    join_pending_take(channel);
    nicklist_clear(rec);
  }
  rec->subtype = CHANNEL_JOINED;
  rec->joined = CHANNEL_STATE_JOINED;
  rec->not_joined = 0;
  rec->closing = 0;
  HWND window = rec->hwnd;
  if (m->user_host) ial_set_address(nick, m->user_host);
  if (raise_first(m, "JOIN", EVENT_CODE_JOIN, window)) {
    char line[TEXT_MAX];
    snprintf(line, sizeof line, rejoined ? "*** Rejoined channel %s" : "*** Now talking in %s",
             rec->name);
    show(window, line, item_colour(COLOUR_ITEM_JOIN));
  }
  raise_after(m, "JOIN", EVENT_CODE_JOIN, window);
  agent_speak_window_event(AGENT_GROUP_CHANNEL, AGENT_CHANNEL_JOINS_PARTS, window, 1,
                           rejoined ? AGENT_EVENT_OWN_REJOIN : AGENT_EVENT_OWN_JOIN, channel,
                           nullptr, nullptr);
  rec = window_rec_valid(rec) ? rec : channel_find(channel);
  if (!rec) return;
  nick_listbox_update(rec, nick, nick, 0);
  if (!((server_features.feature_bits & SERVER_FEATURE_UNDERNET) && channel[0] == '+')) {
    rec->mode_requests++;
    send_line("MODE %s\n", rec->name);
  }
  channel_update_title(rec);
}

}  // namespace

namespace {

// A member left a channel (PART or KICK): the nick list, the address list and the title.
void member_left(window_rec* rec, const char* nick) {
  channel_nick_remove(rec, nick);
  ial_remove_nick(rec, nick);
  channel_update_title(rec);
}

// A join or part line: "*** nick (user@host) has joined #c" or, with the short forms on,
// "*** Joins: nick (user@host)" in the channel window and "*** Joins #c: nick ..." elsewhere;
// the address only with the show-addresses option on.
void membership_line(irc_message* m, bool in_channel_window, const char* short_word,
                     const char* verb, const char* channel, char* line, size_t size) {
  const char* nick = m->tokens[0];
  char address[TEXT_MAX] = "";
  if (option_get(OPT_SHOW_ADDRESSES) && m->user_host && *m->user_host)
    snprintf(address, sizeof address, " (%s)", m->user_host);
  if (!option_get(OPT_SHORT_JOINS_PARTS))
    snprintf(line, size, "*** %s%s %s %s", nick, address, verb, channel);
  else if (in_channel_window)
    snprintf(line, size, "*** %s: %s%s", short_word, nick, address);
  else
    snprintf(line, size, "*** %s %s: %s%s", short_word, channel, nick, address);
}

}  // namespace

void irc_on_join(irc_message* m) {
  const char* nick = word(m, 0);
  const char* word2 = word(m, 2);
  if (!nick || !word2 || !*word2) return;
  char channel[TEXT_MAX];
  str_copy(channel, word2, sizeof channel);
  if (char* bell = strchr(channel, '\a')) *bell = 0;   // some servers append BEL and modes
  if (!channel[0] || strlen(channel) > static_cast<size_t>(CHANNEL_NAME_MAX)) return;
  notify_nick_seen(nick);
  if (is_own(nick)) {
    own_join(m, nick, channel);
    return;
  }
  window_rec* rec = channel_find(channel);
  if (!rec) return;
  if (m->user_host) ial_set_address(nick, m->user_host);
  HWND window = rec->hwnd;
  if (raise_first(m, "JOIN", EVENT_CODE_JOIN, window)) {
    HWND target = join_part_target(rec, KIND_JOINS);
    char line[TEXT_MAX];
    membership_line(m, target == window, "Joins", "has joined", rec->name, line, sizeof line);
    show(target, line, item_colour(COLOUR_ITEM_JOIN));
  }
  raise_after(m, "JOIN", EVENT_CODE_JOIN, window);
  agent_speak_window_event(AGENT_GROUP_CHANNEL, AGENT_CHANNEL_JOINS_PARTS, window, 1,
                           AGENT_EVENT_JOIN, nick, channel, nullptr);
  rec = channel_find(channel);
  if (!rec) return;
  nick_listbox_update(rec, nick, nick, 0);
  channel_update_title(rec);
  if (handlers_member_joined && m->user_host) {
    char address[TEXT_MAX];
    snprintf(address, sizeof address, "%s!%s", nick, m->user_host);
    handlers_member_joined(rec, nick, address);
  }
}

void irc_on_part(irc_message* m) {
  const char* nick = word(m, 0);
  const char* channel = word(m, 2);
  if (!nick || !channel) return;
  window_rec* rec = channel_find(channel);
  if (!rec) return;
  notify_nick_seen(nick);
  HWND window = rec->hwnd;
  char name[WINDOW_NAME_SIZE];
  str_copy(name, rec->name, sizeof name);
  if (is_own(nick)) {
    raise_first(m, "PART", EVENT_CODE_PART, window);
    raise_after(m, "PART", EVENT_CODE_PART, window);
    agent_speak_window_event(AGENT_GROUP_CHANNEL, AGENT_CHANNEL_JOINS_PARTS, window, 1,
                             AGENT_EVENT_OWN_PART, name, nullptr, nullptr);
    rec = channel_find(name);
    if (!rec) return;
    channel_left(rec);
    if (rec->joined == CHANNEL_STATE_JOINING) return;   // marked to stay: a rejoin follows
    rec->joined = CHANNEL_STATE_PARTED;
    rec->subtype = CHANNEL_LEFT;   // the channel is left: closing it sends no PART
    // A window being closed by the user is destroyed by its close; any other goes now.
    if (!rec->closing) window_destroy(rec->hwnd);
    return;
  }
  char reason[TEXT_MAX];
  text_prepare(m, word(m, 3), reason, sizeof reason);
  if (raise_first(m, "PART", EVENT_CODE_PART, window)) {
    HWND target = join_part_target(rec, KIND_PARTS);
    char line[TEXT_MAX];
    membership_line(m, target == window, "Parts", "has left", name, line, sizeof line);
    char suffix[TEXT_MAX];
    reason_suffix(reason, 1, suffix, sizeof suffix);
    size_t n = strlen(line);
    str_copy(line + n, suffix, sizeof line - n);
    show(target, line, item_colour(COLOUR_ITEM_PART));
  }
  raise_after(m, "PART", EVENT_CODE_PART, window);
  agent_speak_window_event(AGENT_GROUP_CHANNEL, AGENT_CHANNEL_JOINS_PARTS, window, 1,
                           AGENT_EVENT_PART, nick, name, nullptr);
  rec = channel_find(name);
  if (!rec) return;
  member_left(rec, nick);
}

void irc_on_kick(irc_message* m) {
  const char* kicker = word(m, 0);
  const char* channel = word(m, 2);
  const char* victim = word(m, 3);
  if (!kicker || !channel || !victim) return;
  window_rec* rec = channel_find(channel);
  if (!rec) return;
  notify_nick_seen(kicker);
  if (m->user_host) ial_note_address(kicker, m->user_host);
  char name[WINDOW_NAME_SIZE];
  str_copy(name, rec->name, sizeof name);
  char kicked[NICKLIST_NICK_MAX + 1];
  str_copy(kicked, victim, sizeof kicked);
  char reason[TEXT_MAX];
  text_prepare(m, word(m, 4), reason, sizeof reason);
  char suffix[TEXT_MAX];
  reason_suffix(reason, 0, suffix, sizeof suffix);
  HWND window = rec->hwnd;
  char line[TEXT_MAX];
  if (is_own(kicked)) {
    int rejoin = option_get(OPT_REJOIN_ON_KICK) && !is_own(kicker);
    if (raise_first(m, "KICK", EVENT_CODE_KICK, window)) {
      HWND target = channel_target(rec, KIND_KICKS);
      if (target == window)
        snprintf(line, sizeof line, "*** You were kicked by %s%s", kicker, suffix);
      else
        snprintf(line, sizeof line, "*** You were kicked from %s by %s%s", name, kicker, suffix);
      show(target, line, item_colour(COLOUR_ITEM_KICK));
    }
    raise_after(m, "KICK", EVENT_CODE_KICK, window);
    agent_speak_window_event(AGENT_GROUP_CHANNEL, AGENT_CHANNEL_KICKS, window, 1,
                             AGENT_EVENT_OWN_KICK, kicker, name, nullptr);
    rec = channel_find(name);
    if (!rec) return;
    channel_left(rec);
    rec->joined = CHANNEL_STATE_PARTED;
    rec->not_joined = 1;
    rec->subtype = CHANNEL_LEFT;   // not on the channel: closing it sends no PART
    if (rejoin) {
      if (rec->channel_text2[0])
        send_line("JOIN %s %s\n", name, rec->channel_text2);
      else
        send_line("JOIN %s\n", name);
      rec->joined = CHANNEL_STATE_JOINING;
      show(rec->hwnd, "*** Attempting to rejoin...", item_colour(COLOUR_ITEM_KICK));
    }
    return;
  }
  if (raise_first(m, "KICK", EVENT_CODE_KICK, window)) {
    snprintf(line, sizeof line, "*** %s was kicked by %s%s", kicked, kicker, suffix);
    show(channel_target(rec, KIND_KICKS), line, item_colour(COLOUR_ITEM_KICK));
  }
  raise_after(m, "KICK", EVENT_CODE_KICK, window);
  agent_speak_window_event(AGENT_GROUP_CHANNEL, AGENT_CHANNEL_KICKS, window, 1, AGENT_EVENT_KICK,
                           kicker, kicked, reason);
  rec = channel_find(name);
  if (!rec) return;
  if (!is_own(kicker) && _stricmp(kicker, kicked) != 0 && channel_own_operator(rec) &&
      irc_user_protected(name, kicked))
    send_line("KICK %s %s\n", name, kicker);
  member_left(rec, kicked);
}

void irc_on_kill(irc_message* m) {
  const char* killer = word(m, 0);
  const char* victim_word = word(m, 2);
  if (!killer || !victim_word || !*victim_word) return;
  char victim[NICKLIST_NICK_MAX + 1];
  str_copy(victim, victim_word, sizeof victim);
  char reason[TEXT_MAX];
  text_prepare(m, word(m, 3), reason, sizeof reason);
  char line[TEXT_MAX];
  if (is_own(victim)) {
    snprintf(line, sizeof line, "*** You were killed by %s (%s)", killer, reason);
    // Only an operator's kill of the client ends the connection for good; a server's kill
    // (a nick collision: the prefix names no user) is followed by the reconnect the options
    // ask for.
    if (m->user_host) {
      server_connection.quitting = 1;
      server_connection.attempts = 0;
    }
  } else {
    for (window_rec* rec = window_list; rec; rec = rec->next)
      if (rec->type == WINDOW_CHANNEL && channel_nick_remove(rec, victim))
        channel_update_title(rec);
    snprintf(line, sizeof line, "*** %s killed by %s (%s)", victim, killer, reason);
  }
  ial_remove_nick(nullptr, victim);
  show(status_window, line, colour_info);
}

void irc_on_quit(irc_message* m) {
  const char* word0 = word(m, 0);
  if (!word0 || !*word0) return;
  char nick[NICKLIST_NICK_MAX + 1];
  str_copy(nick, word0, sizeof nick);
  msg_history_remove(nullptr, nick);
  char reason[TEXT_MAX];
  text_prepare(m, word(m, 2), reason, sizeof reason);
  if (raise_first(m, "QUIT", EVENT_CODE_QUIT, status_window)) {
    bool address = option_get(OPT_SHOW_ADDRESSES) && m->user_host && *m->user_host;
    char line[TEXT_MAX];
    if (option_get(OPT_SHORT_JOINS_PARTS))
      snprintf(line, sizeof line, "*** Quits: %s", nick);
    else if (address)
      snprintf(line, sizeof line, "*** %s (%s) Quit", nick, m->user_host);
    else
      snprintf(line, sizeof line, "*** %s has quit IRC", nick);
    char suffix[TEXT_MAX];
    reason_suffix(reason, 0, suffix, sizeof suffix);
    size_t n = strlen(line);
    str_copy(line + n, suffix, sizeof line - n);
    // One line in each channel window that held the nick; the Status window gets it once.
    bool status_done = false;
    for (window_rec* rec = window_list; rec; rec = rec->next) {
      if (rec->type != WINDOW_CHANNEL || !nicklist_find(rec, nick)) continue;
      HWND target = join_part_target(rec, KIND_QUITS);
      if (target && target == status_window) {
        if (status_done) continue;
        status_done = true;
      }
      show(target, line, item_colour(COLOUR_ITEM_QUIT));
    }
  }
  raise_after(m, "QUIT", EVENT_CODE_QUIT, status_window);
  // Spoken once, when a channel window that held the nick speaks.
  for (window_rec* rec = window_list; rec; rec = rec->next)
    if (rec->type == WINDOW_CHANNEL && nicklist_find(rec, nick)) {
      if (agent_speak_window_event(AGENT_GROUP_CHANNEL, AGENT_CHANNEL_QUITS, rec->hwnd, 1,
                                   AGENT_EVENT_QUIT, nick, nullptr, nullptr))
        break;
    }
  for (window_rec* rec = window_list; rec; rec = rec->next)
    if (rec->type == WINDOW_CHANNEL && channel_nick_remove(rec, nick)) channel_update_title(rec);
  ial_remove_nick(nullptr, nick);
}

void irc_on_nick(irc_message* m) {
  const char* word0 = word(m, 0);
  const char* word2 = word(m, 2);
  if (!word0 || !word2 || !*word2) return;
  // Either nick may be too long for a nick list or the address list: it is still the user's
  // nick. The line is shown, the lists drop the nick they cannot rename, and the client's
  // own nick is kept whole.
  char old_nick[TEXT_MAX], new_nick[TEXT_MAX];
  str_copy(old_nick, word0, sizeof old_nick);
  str_copy(new_nick, word2, sizeof new_nick);
  int own = is_own(old_nick);
  notify_nick_seen(new_nick);
  if (raise_first(m, "NICK", EVENT_CODE_NICK, status_window)) {
    char line[TEXT_MAX];
    snprintf(line, sizeof line, "*** %s is now known as %s", old_nick, new_nick);
    for (window_rec* rec = window_list; rec; rec = rec->next) {
      if (rec->type != WINDOW_CHANNEL || !nicklist_find(rec, old_nick)) continue;
      int setting = rec->event_display[KIND_NICKS];
      bool shown = setting == 0 ? options_event_display(KIND_NICKS) == 0 : setting == 1;
      if (shown) show(rec->hwnd, line, item_colour(COLOUR_ITEM_NICK));
    }
    if (own) {
      snprintf(line, sizeof line, "*** Your nick is now %s", new_nick);
      show(status_window, line, item_colour(COLOUR_ITEM_NICK));
    }
  }
  raise_after(m, "NICK", EVENT_CODE_NICK, status_window);
  if (own) {
    agent_speak_group_event(AGENT_GROUP_PRIVATE, AGENT_PRIVATE_NICKS, AGENT_EVENT_NICK, new_nick,
                            nullptr, nullptr);
  } else {
    for (window_rec* rec = window_list; rec; rec = rec->next)
      if (rec->type == WINDOW_CHANNEL && nicklist_find(rec, old_nick)) {
        if (agent_speak_window_event(AGENT_GROUP_CHANNEL, AGENT_CHANNEL_NICKS, rec->hwnd, 1,
                                     AGENT_EVENT_NICK, old_nick, new_nick, nullptr))
          break;
      }
  }

  msg_history_rename(old_nick, new_nick);
  char cut_name[WINDOW_NAME_SIZE];
  bool query_renamed = false;
  for (window_rec* rec = window_list; rec; rec = rec->next) {
    if (rec->type == WINDOW_CHANNEL) {
      if (channel_nick_rename(rec, old_nick, new_nick)) channel_update_title(rec);
    } else if (rec->type == WINDOW_QUERY && rec->subtype == QUERY_PRIVATE &&
               !_stricmp(rec->name, window_name_cut(old_nick, cut_name))) {
      window_rec* taken = window_find_by_name(new_nick);
      if (taken && taken != rec) continue;   // a window of the new nick is open already
      window_name_set(rec, new_nick);
      query_renamed = true;
      if (rec->hwnd) {
        query_set_title(nullptr, rec->hwnd, nullptr, nullptr, 1);
        if (switchbar_is_shown()) switchbar_refresh(rec->hwnd);
      }
    } else if (rec->type == WINDOW_QUERY && rec->hwnd &&
               !_stricmp(rec->name, MESSAGE_WINDOW_NAME)) {
      message_window_title_rename(rec, old_nick, new_nick);
    }
  }
  // Sorted only after the walk: the sort relinks the list the walk follows.
  if (query_renamed) switchbar_window_renamed();
  if (strlen(new_nick) > static_cast<size_t>(IAL_NICK_MAX)) ial_remove_nick(nullptr, old_nick);
  else ial_rename_nick(old_nick, new_nick);
  if (own) {
    server_connection_rec& c = server_connection;
    if (c.nick_choice_pending) {
      c.nick_index = c.nick_choice_pending == 2 ? 1 : 0;
      c.nick_choice_pending = 0;
    } else if (!_stricmp(new_nick, c.nick[1])) {
      c.nick_index = 1;
    } else if (!_stricmp(new_nick, c.nick[0])) {
      c.nick_index = 0;
    }
    server_own_nick_set(new_nick);
    status_title_set(1);
  }
}

void irc_on_topic(irc_message* m) {
  const char* nick = word(m, 0);
  const char* channel = word(m, 2);
  if (!nick || !channel) return;
  window_rec* rec = channel_find(channel);
  if (!rec) return;
  notify_nick_seen(nick);
  if (m->user_host) ial_note_address(nick, m->user_host);
  char name[WINDOW_NAME_SIZE];
  str_copy(name, rec->name, sizeof name);
  char topic[TEXT_MAX];
  text_prepare(m, word(m, 3), topic, sizeof topic);
  HWND window = rec->hwnd;
  if (raise_first(m, "TOPIC", EVENT_CODE_TOPIC, window)) {
    char line[TEXT_MAX];
    if (topic[0])
      snprintf(line, sizeof line, "*** %s changes topic to '%s\x0f'", nick, topic);
    else
      snprintf(line, sizeof line, "*** %s changes topic to ''", nick);
    show(channel_target(rec, KIND_TOPICS), line, item_colour(COLOUR_ITEM_TOPIC));
  }
  raise_after(m, "TOPIC", EVENT_CODE_TOPIC, window);
  agent_speak_window_event(AGENT_GROUP_CHANNEL, AGENT_CHANNEL_TOPICS, window, 1, AGENT_EVENT_TOPIC,
                           nick, name, topic);
  rec = channel_find(name);
  if (rec) channel_topic_set(rec, topic);
}

void irc_on_invite(irc_message* m) {
  const char* inviter = word(m, 0);
  const char* channel = word(m, 3);
  if (!inviter || !channel || !is_channel_name(channel) ||
      strlen(channel) > static_cast<size_t>(CHANNEL_NAME_MAX))
    return;
  if (irc_is_ignored(m, "invite")) return;
  notify_nick_seen(inviter);
  event_alarm(EVENT_SOUND_INVITE);
  char shown_channel[CHANNEL_NAME_MAX + 1];
  str_copy(shown_channel, channel, sizeof shown_channel);
  if (raise_first(m, "INVITE", EVENT_CODE_INVITE, status_window)) {
    HWND target = status_window;
    if (option_get(OPT_INVITE_ACTIVE)) {
      window_rec* active = window_find_by_hwnd(active_window);
      if (active && (active->type == WINDOW_CHANNEL || active->type == WINDOW_QUERY))
        target = active->hwnd;
    }
    char line[TEXT_MAX];
    if (option_get(OPT_SHOW_ADDRESSES) && m->user_host && *m->user_host)
      snprintf(line, sizeof line, "*** %s (%s) invites you to join %s", inviter, m->user_host,
               shown_channel);
    else
      snprintf(line, sizeof line, "*** %s invites you to join %s", inviter, shown_channel);
    show(target, line, item_colour(COLOUR_ITEM_INVITE));
  }
  raise_after(m, "INVITE", EVENT_CODE_INVITE, status_window);
  agent_speak_group_event(AGENT_GROUP_OTHER, AGENT_OTHER_INVITES, AGENT_EVENT_INVITE, inviter,
                          shown_channel, nullptr);
  // Only one plain channel token is remembered or joined: a list, a blank or a control
  // byte would join (or with "0" leave) other channels.
  if (!channel_token_safe(shown_channel)) return;
  str_copy(channel_invited, shown_channel, sizeof channel_invited);
  if (!option_get(OPT_AUTOJOIN_INVITE)) return;
  if (lock_channel_refused(shown_channel)) {
    show(status_window, "* Channels locked in options dialog", colour_info);
    return;
  }
  join_pending_add(shown_channel, 0);
  send_line("JOIN %s\n", shown_channel);
}
