/*
 * Handles four extended server messages. EVENT prints its words and a converted time stamp in the
 * Status window, KNOCK prints in the named channel's window or the Status window, and WHISPER
 * prints only in a channel window. PROP rewrites a MEMBERKEY or TOPIC property in place into a
 * MODE or TOPIC message and hands it to the ordinary handler; other properties are shown raw.
 * Apart from those two rewritten cases, each message is first offered to the raw script event,
 * which can halt the display.
 */
#include "irc/extended.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/app.h"
#include "core/script_events.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "irc/channel.h"
#include "irc/duration.h"
#include "irc/handlers.h"
#include "irc/mode.h"
#include "irc/parser.h"
#include "ui/colours.h"
#include "ui/highlight.h"
#include "ui/nick_colours.h"

namespace {

// The raw event named after the command (or property); 0 when a script halted the display.
int raw_event(irc_message* m, const char* name) {
  // With no raw events active the display always goes ahead.
  if (!remote_raw_active()) return 1;
  return event_trigger(m, name, EVENT_CODE_RAW, 0);
}


// When channel_find has nothing, a window of that name still counts if it is a channel window with
// a live handle.
window_rec* channel_window_of(const char* name) {
  window_rec* rec = channel_find(name);
  if (rec) return rec;
  rec = window_find_by_name(name);
  return rec && rec->type == WINDOW_CHANNEL && rec->hwnd ? rec : nullptr;
}

// Replaces the words from index 3 on: `count` words (0 to 2), the rest cut off.
void words_replace_from_3(irc_message* m, char* first, char* second, int count) {
  // count is at most 2, so last ends at most at 4 and the clearing loop reaches index 7; a message
  // with fewer than 8 token places is left unchanged.
  if (m->capacity < 8) return;
  if (count >= 1) m->tokens[3] = first;
  if (count >= 2) m->tokens[4] = second;
  m->last = 2 + count;
  // No word stays trailing here; the TOPIC path sets it again afterwards.
  m->trailing = 0;
  for (int i = m->last + 1; i <= m->last + 3; i++) m->tokens[i] = nullptr;
}

}  // namespace

void irc_on_event(irc_message* m) {
  if (m->last < 3 || !m->tokens[0][0]) return;
  if (!raw_event(m, "EVENT")) return;
  char line[TEXT_MAX];
  irc_words_join(m, 3, line, sizeof line);
  const char* when = server_time_text(m->tokens[2]);
  size_t length = strlen(line);
  // When the stamp cannot be converted, the raw token shows in the brackets instead.
  snprintf(line + length, sizeof line - length, " (%s)", when[0] ? when : m->tokens[2]);
  if (status_window) window_print(status_window, line, colour_other);
}

void irc_on_knock(irc_message* m) {
  if (m->last < 2 || !m->tokens[0][0] || !m->tokens[2][0]) return;
  if (!raw_event(m, "KNOCK")) return;
  window_rec* channel = channel_window_of(m->tokens[2]);
  char line[TEXT_MAX];
  if (m->user_host)
    snprintf(line, sizeof line, "* Knock: %s!%s", m->tokens[0], m->user_host);
  else
    snprintf(line, sizeof line, "* Knock: %s", m->tokens[0]);
  const char* reason = nullptr;
  // The fourth word is read as a numeric reply code, e.g. "473" adds " (invite only)"; an unknown
  // code or a missing word adds nothing.
  switch (m->last >= 3 ? atoi(m->tokens[3]) : 0) {
    case 471: reason = " (channel is full)"; break;
    case 473: reason = " (invite only)"; break;
    case 474: reason = " (address is banned)"; break;
    case 475: reason = " (need correct key)"; break;
    case 556: reason = " (not authenticated user)"; break;
  }
  if (reason) {
    size_t length = strlen(line);
    snprintf(line + length, sizeof line - length, "%s", reason);
  }
  HWND shown = channel ? channel->hwnd : status_window;
  if (shown) window_print(shown, line, colour_item_table[COLOUR_ITEM_JOIN].index);
}

void irc_on_prop(irc_message* m) {
  if (m->last < 3 || !m->tokens[0][0] || !m->tokens[2][0]) return;
  const char* property = m->tokens[3];
  char value[TEXT_MAX];
  irc_words_join(m, 4, value, sizeof value);
  if (!_stricmp(property, "MEMBERKEY")) {
    // Writable static words, since tokens hold char* and must stay valid while irc_on_mode runs.
    static char mode_word[] = "MODE";
    static char set_key[] = "+k";
    static char clear_key[] = "-k";
    const char* key = value;
    while (*key == ' ') key++;
    if (*key == ':') key++;
    while (*key == ' ') key++;
    // tokens[4] will point at this local copy, which lives until irc_on_mode returns.
    char key_copy[TEXT_MAX];
    str_copy(key_copy, key, sizeof key_copy);
    m->tokens[1] = mode_word;
    // An empty key, or one starting with byte 1, becomes "-k" with no key word; any other key
    // becomes "+k key".
    if (key_copy[0] && key_copy[0] != 1)
      words_replace_from_3(m, set_key, key_copy, 2);
    else
      words_replace_from_3(m, clear_key, nullptr, 1);
    irc_on_mode(m);
    return;
  }
  if (!_stricmp(property, "TOPIC")) {
    static char topic_word[] = "TOPIC";
    m->tokens[1] = topic_word;
    words_replace_from_3(m, value, nullptr, 1);
    // Word 3, the joined value, is marked trailing so that the topic handler takes it whole.
    m->trailing = 3;
    irc_on_topic(m);
    return;
  }
  if (!raw_event(m, property)) return;
  irc_show_params(m, 0);
}

void irc_on_whisper(irc_message* m) {
  if (m->last < 4 || !m->tokens[0][0] || !m->tokens[2][0]) return;
  if (!raw_event(m, "WHISPER")) return;
  window_rec* channel = channel_window_of(m->tokens[2]);
  if (!channel) return;
  char text[TEXT_MAX], line[TEXT_MAX];
  irc_words_join(m, 4, text, sizeof text);
  snprintf(line, sizeof line, "*%s* whispers: %s", nick_coloured_text(channel->hwnd, m->tokens[0]),
           text);
  highlight_nick = m->tokens[0];
  print_timestamp = 1;
  print_highlight = 1;
  line_from_message = 1;
  window_print(channel->hwnd, line, colour_notice);
  // highlight_nick points into the message, so it is cleared as soon as the print is done.
  highlight_nick = nullptr;
}
