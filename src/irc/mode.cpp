// The MODE handler: applies a channel's or the client's mode changes, raises the mode
// events and shows the change.
#include "irc/mode.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <climits>
#include <vector>

#include "core/speech_hooks.h"
#include "core/app.h"
#include "core/script_events.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "irc/channel.h"
#include "irc/ial.h"
#include "irc/notify.h"
#include "irc/parser.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "irc/user_hooks.h"
#include "ui/colours.h"
#include "ui/nick_colours.h"
#include "ui/options.h"
#include "ui/titles.h"

// Nicks and masks changed by the MODE being handled, collected only while remote events are
// enabled. The tag is the mode letter, negated for a removal. irc_on_mode frees the list before
// and after each message, so it holds one message's changes at a time.
line_list* mode_change_list;
// Passed to event_before and event_after; it defaults to event_trigger and can be replaced.
int (*mode_event_trigger)(irc_message*, const char*, int, int) = event_trigger;

namespace {

constexpr int EVENT_KIND_MODES = 4;   // the modes entry of window_rec::event_display
// Holds the channel's mode letters plus the terminator; mode_letter_set refuses an addition that
// would not fit.
constexpr size_t LETTERS_SIZE = 64;


// Only a non-null head replaces the list, so a failed insert keeps the entries already collected.
// For example, "+o bob" adds "bob" tagged 'o', and "-o bob" tags it -'o'.
void mode_change_add(const char* text, int tag) {
  line_list* head = line_list_insert(mode_change_list, text, LINE_APPEND, tag);
  if (head) mode_change_list = head;
}

// The line is cut to TEXT_MAX-1 characters; b may be null when the format has only one %s.
void send_line(const char* format, const char* a, const char* b = nullptr) {
  char line[TEXT_MAX];
  snprintf(line, sizeof line, format, a, b);
  server_send_line(line, 0);
}

// The modes word and its parameters. A change sent as one trailing parameter ("+ov a b")
// is split at blanks; a piece that begins with byte 1 ends the split.
struct mode_words {
  // Sized like the message's work buffer, which the trailing parameter came from, so the copy
  // fits.
  char split[sizeof(irc_message::work)];
  std::vector<const char*> words;
};

// The split happens only when token 3 is both the last and the trailing one and holds a blank. For
// example, ":x MODE #c :+ov a b" gives "+ov", "a", "b". Otherwise tokens 3..last are taken, up to
// the first null. The words point into out->split or m->tokens, so they live only as long as both.
void mode_words_read(irc_message* m, mode_words* out) {
  out->words.clear();
  if (m->last == 3 && m->trailing == 3 && strchr(m->tokens[3], ' ')) {
    str_copy(out->split, m->tokens[3], sizeof out->split);
    for (char* p = out->split; *p;) {
      while (*p == ' ') *p++ = 0;
      if (!*p || *p == 1) break;
      out->words.push_back(p);
      while (*p && *p != ' ') p++;
    }
    return;
  }
  for (int i = 3; i <= m->last && m->tokens[i]; i++) out->words.push_back(m->tokens[i]);
}

// Case-insensitive; a null nick is never the own nick.
int is_own_nick(const char* nick) { return nick && !_stricmp(nick, server_own_nick()); }

// 0 when the server's prefixes have no 'o', since rank_of_letter then gives no bit.
int client_is_operator(window_rec* channel) {
  uint32_t op = rank_of_letter('o');
  return op && (channel_nick_rank(channel, server_own_nick()) & op);
}

// Walks the letters of the modes word over a channel window. Returns 1 when the mode text
// changed.
int channel_apply(irc_message* m, window_rec* channel, const mode_words& mw, int events) {
  const char* setter = m->tokens[0];
  char letters[LETTERS_SIZE];
  // The letters come from the current mode text, so the changes are applied on top of it.
  channel_mode_letters(channel, letters, sizeof letters);
  char old_text[sizeof channel->channel_text1];
  // Compared with the rebuilt text at the end to tell the caller whether the title needs updating.
  memcpy(old_text, channel->channel_text1, sizeof old_text);

  const char* modes = mw.words.empty() ? "" : mw.words[0];
  // Word 0 is the modes word; each letter that takes a parameter consumes the next word in order.
  size_t next = 1;
  int add = 1;
  for (const char* p = modes; *p; p++) {
    int c = (unsigned char)*p;
    if (c == '+' || c == '-') {
      add = c == '+';
      continue;
    }
    int index = index_of_letter(c);
    // The bound keeps index inside prefix_symbols. For example, with prefixes (ov)@+, 'v' has
    // index 1 and maps to '+'.
    if (index >= 0 && (size_t)index < strlen(server_features.prefix_symbols)) {
      // A member prefix: the next parameter is the nick. A letter without one is dropped.
      if (next >= mw.words.size()) continue;
      const char* nick = mw.words[next++];
      int symbol = (unsigned char)server_features.prefix_symbols[index];
      // Read before channel_nick_mode, because this change may be the client's own deop.
      int was_operator = client_is_operator(channel);
      channel_nick_mode(channel, nick, symbol, add);
      cnick_match_for_user(nick);
      if (events) mode_change_add(nick, add ? c : -c);
      if (c == 'o' && add && is_own_nick(nick) && strchr(letters, 'k') &&
          !channel->channel_text2[0]) {
        // Now an operator of a channel whose key the client does not know: ask again.
        channel->mode_requests++;
        send_line("MODE %s\n", channel->name);
      } else if (c == 'o' && !add && m->user_host && !is_own_nick(nick) &&
                 !is_own_nick(setter) && was_operator && irc_user_protected(channel->name, nick)) {
        // A protected user was deopped by someone else while the client was an operator, so the
        // client deops the setter.
        send_line("MODE %s -o %s\n", channel->name, setter);
      }
      continue;
    }
    // Classes 0 and 1 always take a parameter; class 2 takes one only when the mode is set.
    int takes = chanmode_in_class(c, 0) || chanmode_in_class(c, 1) ||
                (add && chanmode_in_class(c, 2));
    if (takes) {
      // A parameter missing from the line leaves null, and each letter below decides what that
      // means.
      const char* parameter = next < mw.words.size() ? mw.words[next++] : nullptr;
      if (c == 'b') {
        if (!parameter) continue;
        ibl_add_entry(channel, setter, m->user_host, parameter, add);
        // Removing a ban also drops any pending unban timer for that mask.
        if (!add) unban_timer_remove(channel->name, parameter);
        if (events) mode_change_add(parameter, add ? c : -c);
      } else if (c == 'k') {
        // "-k" clears the key even without a parameter; "+k" without one changes nothing.
        if (add && !parameter) continue;
        if (add)
          str_copy(channel->channel_text2, parameter, CHANNEL_KEY_MAX + 1);
        else
          channel->channel_text2[0] = 0;
        mode_letter_set(letters, sizeof letters, 'k', add);
      } else if (c == 'l') {
        if (!parameter) continue;
        // The limit is clamped at 0: "-5" or "abc" gives 0, which also removes 'l' from the
        // letters.
        long limit = strtol(parameter, nullptr, 10);
        if (limit < 0) limit = 0;
        if (limit > INT_MAX) limit = INT_MAX;
        channel->channel_limit = (int)limit;
        mode_letter_set(letters, sizeof letters, 'l', limit > 0);
      }
      continue;
    }
    // Reached when 'l' takes no parameter here; the removal still clears the stored limit.
    if (c == 'l' && !add) {
      channel->channel_limit = 0;
      mode_letter_set(letters, sizeof letters, 'l', 0);
      continue;
    }
    if (chanmode_in_class(c, 2)) continue;   // "-" of a letter whose parameter is only set
    // Plain letters are toggled; an addition is dropped when the letter is already present or the
    // buffer is full.
    mode_letter_set(letters, sizeof letters, c, add);
  }
  // Rebuilds channel_text1 with the key and limit, which makes the comparison with old_text
  // meaningful.
  channel_mode_text_set(channel, letters);
  return strcmp(old_text, channel->channel_text1) != 0;
}

// Where a channel's mode line goes: the channel's own setting (1 channel window, 2 Status
// window, other values hide), 0 deferring to the global one (0 channel, 1 Status).
HWND channel_display_target(window_rec* channel) {
  int setting = channel->event_display[EVENT_KIND_MODES];
  if (setting == 0) {
    int global = options_event_display(EVENT_KIND_MODES);
    // For example, a global 0 maps to 1 (channel window), 1 maps to 2 (Status), and any other
    // value maps to 3, which hides the line.
    setting = global == 0 ? 1 : global == 1 ? 2 : 3;
  }
  if (setting == 1) return channel->hwnd;
  if (setting == 2) return status_window;
  return nullptr;
}

// Joins tokens 3..last with blanks, prefixes the setter, and names the target only when the caller
// passes target_name. It then sets the event window and colour before irc_show_params prints the
// line.
void show_mode_line(irc_message* m, HWND target, const char* target_name) {
  if (!target) return;
  char changes[sizeof irc_format_buffer[0]];
  changes[0] = 0;
  size_t n = 0;
  for (int i = 3; i <= m->last && m->tokens[i]; i++) {
    int written = snprintf(changes + n, sizeof changes - n, i > 3 ? " %s" : "%s", m->tokens[i]);
    // On truncation the loop stops, keeping only the parameters that fit whole.
    if (written < 0 || (size_t)written >= sizeof changes - n) break;
    n += (size_t)written;
  }
  char* out = irc_format_buffer[0];
  if (target_name)
    snprintf(out, sizeof irc_format_buffer[0], "*** %s sets %s mode: %s", m->tokens[0],
             target_name, changes);
  else
    snprintf(out, sizeof irc_format_buffer[0], "*** %s sets mode: %s", m->tokens[0], changes);
  event_target_window = target;
  event_colour = colour_item_table[COLOUR_ITEM_MODE].index;
  irc_show_params(m, -1);
}

}  // namespace

// Returns 1 only when the letters changed. For example, with "nt" and size 4, adding 's' gives
// "nts", while adding 'm' then fails because 3+1 >= 4. A letter of code 32 or below is refused.
int mode_letter_set(char* letters, size_t size, int letter, int add) {
  if (!letters || letter <= ' ' || letter > 255) return 0;
  char* at = strchr(letters, letter);
  if (add) {
    size_t n = strlen(letters);
    if (at || n + 1 >= size) return 0;
    letters[n] = (char)letter;
    letters[n + 1] = 0;
    return 1;
  }
  if (!at) return 0;
  memmove(at, at + 1, strlen(at + 1) + 1);
  return 1;
}

// Copies the letters up to the first blank: "+ntk key" gives "ntk", truncated to size-1.
void channel_mode_letters(const window_rec* channel, char* out, size_t size) {
  if (!size) return;
  out[0] = 0;
  if (!channel) return;
  const char* p = channel->channel_text1;
  if (*p == '+') p++;
  size_t n = 0;
  for (; *p && *p != ' ' && n + 1 < size; p++) out[n++] = *p;
  out[n] = 0;
}

// For example, letters "lk", limit 10 and key "abc" give "+lk 10 abc". A limit of 0 is omitted,
// and the key is omitted when with_key is 0. Empty letters give "".
void channel_mode_text_build(const window_rec* channel, const char* letters, int with_key,
                             char* out, size_t size) {
  if (!size) return;
  out[0] = 0;
  if (!channel || !letters || !letters[0]) return;
  snprintf(out, size, "+%s", letters);
  // The parameters follow their letters' order, as a server writes them.
  for (const char* p = letters; *p; p++) {
    size_t n = strlen(out);
    if (*p == 'l' && channel->channel_limit > 0)
      snprintf(out + n, size - n, " %d", channel->channel_limit);
    else if (*p == 'k' && with_key && channel->channel_text2[0])
      snprintf(out + n, size - n, " %s", channel->channel_text2);
  }
}

void channel_mode_text_set(window_rec* channel, const char* letters) {
  if (!channel) return;
  char text[sizeof channel->channel_text1];
  channel_mode_text_build(channel, letters, 1, text, sizeof text);
  // Built in a buffer of the same size and then copied whole, so channel_text1 is never left
  // half-written.
  memcpy(channel->channel_text1, text, sizeof text);
}

// For example, "[+i]" with "+w-i" becomes "[+w]", and when no letters remain the result is "[+]".
// A leading ':' in the changes is skipped.
void user_modes_apply(char* user_modes, size_t size, const char* changes) {
  if (!user_modes || !size) return;
  char letters[100] = "";
  const char* p = user_modes;
  if (*p == '[') p++;
  if (*p == '+') p++;
  size_t n = 0;
  for (; *p && *p != ']' && n + 1 < sizeof letters; p++)
    if (*p != '+' && *p != ' ') letters[n++] = *p;
  letters[n] = 0;
  int add = 1;
  for (p = changes ? changes : ""; *p; p++) {
    if (*p == ':' && p == changes) continue;
    if (*p == '+' || *p == '-') {
      add = *p == '+';
      continue;
    }
    mode_letter_set(letters, sizeof letters, (unsigned char)*p, add);
  }
  snprintf(user_modes, size, "[+%s]", letters);
}

void irc_on_mode(irc_message* m) {
  // At least the setter, the target and one mode token are required.
  if (!m || m->last < 3 || !m->tokens[0] || !m->tokens[2]) return;
  const char* setter = m->tokens[0];
  const char* target = m->tokens[2];
  int events = remote_enabled();
  line_list_free(mode_change_list);
  mode_change_list = nullptr;

  mode_words words;
  mode_words* mw = &words;
  mode_words_read(m, mw);

  // A channel is used only when its window is open. The user modes are used only when no channel
  // matched and the target is the own nick; any other target is just shown in Status.
  window_rec* channel = is_channel_name(target) ? channel_find(target) : nullptr;
  int user_target = !channel && is_own_nick(target);
  if (channel) {
    // A user_host means a user set the mode rather than the server.
    if (m->user_host) {
      notify_nick_seen(setter);
      channel_nick_active(channel, setter);
      ial_note_address(setter, m->user_host);
    }
    if (channel_apply(m, channel, *mw, events)) channel_update_title(channel);
  } else if (user_target) {
    user_modes_apply(server_connection.user_modes, sizeof server_connection.user_modes,
                     mw->words.empty() ? "" : mw->words[0]);
    status_title_set(1);
  }

  // USERMODE for the own nick, MODE for a user setter, and SERVERMODE otherwise.
  const char* name = user_target ? "USERMODE" : m->user_host ? "MODE" : "SERVERMODE";
  int code = user_target ? EVENT_CODE_USERMODE
             : m->user_host ? EVENT_CODE_MODE
                            : EVENT_CODE_SERVERMODE;
  event_window = channel ? channel->hwnd : status_window;
  HWND channel_window = channel ? channel->hwnd : nullptr;
  // The result of event_before decides whether the mode line is shown.
  int show = event_before(m, name, code, events, mode_event_trigger);
  if (show) {
    if (channel) {
      HWND where = channel_display_target(channel);
      // The channel is named only when the line goes to Status.
      show_mode_line(m, where, where == channel->hwnd ? nullptr : channel->name);
    } else if (user_target) {
      show_mode_line(m, status_window, nullptr);
    } else {
      show_mode_line(m, status_window, target);
    }
  }
  event_after(m, name, code, events, mode_event_trigger);
  // Speech covers only channel and own-user changes, passing the modes word and the parameters
  // after it.
  if ((channel_window || user_target) && !mw->words.empty())
    agent_speak_mode(channel_window ? channel_window : status_window, setter, target, user_target,
                     mw->words[0], mw->words.data() + 1, static_cast<int>(mw->words.size()) - 1);
  // Freed after event_after, which may still read the list.
  line_list_free(mode_change_list);
  mode_change_list = nullptr;
}
