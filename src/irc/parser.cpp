#include "irc/parser.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/app.h"
#include "core/script_events.h"
#include "core/settings.h"
#include "core/stage_clock.h"
#include "core/util.h"
#include "core/window_text.h"
#include "irc/extended.h"
#include "irc/handlers.h"
#include "irc/ident.h"
#include "irc/ignore.h"
#include "irc/messages.h"
#include "irc/mode.h"
#include "irc/numerics.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "irc/text_convert.h"
#include "ui/colours.h"

HWND event_target_window;
int event_colour;
int event_flush_before;
int event_flush_after;
char irc_format_buffer[2][999];

namespace {

constexpr int STATIC_TOKENS = 384;
// Entries beyond the words: room for the three NULLs and for the rewrites that move the
// words up by one place or add a word.
constexpr int TOKEN_SPARE = 10;

irc_message static_message;
char* static_tokens[STATIC_TOKENS];
int static_taken;
char empty_text[1];

// Copies at most 998 bytes of the line, after the blanks and one ":" with its blanks.
void copy_line(char* work, const char* line) {
  while (*line == ' ') line++;
  if (*line == ':') {
    line++;
    while (*line == ' ') line++;
  }
  size_t n = strlen(line);
  if (n > 998) n = 998;
  memcpy(work, line, n);
  work[n] = 0;
}

// Cuts work into words; stores up to capacity - 3 of them in tokens when tokens is set.
int tokenize_work(char* work, char** tokens, int capacity, int* trailing) {
  int count = 0;
  if (trailing) *trailing = 0;
  char* p = work;
  if (!*p) return 0;
  for (;;) {
    if (tokens && count < capacity - 3) tokens[count] = p;
    count++;
    if (count > 1 && *p == ':') {
      // The trailing parameter: the rest of the line, blanks included.
      if (tokens && count - 1 < capacity - 3) tokens[count - 1] = p + 1;
      if (trailing) *trailing = count - 1;
      break;
    }
    while (*p && *p != ' ') p++;
    if (!*p) break;
    if (tokens) *p = 0;
    p++;
    while (*p == ' ') p++;
    if (!*p) break;
  }
  return count;
}

void display_state_reset() {
  event_target_window = status_window;
  event_colour = colour_other;
  next_line_flag = 0;
  print_highlight = 0;
  event_flush_before = 0;
  event_flush_after = 0;
  irc_format_buffer[0][0] = 0;
  irc_format_buffer[1][0] = 0;
}

// Moves every word one place up and makes `word` the first.
void words_shift_up(irc_message* m, char* word) {
  if (m->last + 1 + 3 >= m->capacity) return;
  for (int i = m->last; i >= 0; i--) m->tokens[i + 1] = m->tokens[i];
  m->tokens[0] = word;
  m->last++;
  if (m->trailing) m->trailing++;
  m->tokens[m->last + 1] = m->tokens[m->last + 2] = m->tokens[m->last + 3] = nullptr;
}

void set_word(irc_message* m, int index, char* word) {
  if (index + 3 >= m->capacity) return;
  m->tokens[index] = word;
  if (index > m->last) {
    for (int i = m->last + 1; i < index; i++) m->tokens[i] = empty_text;
    m->last = index;
    m->tokens[index + 1] = m->tokens[index + 2] = m->tokens[index + 3] = nullptr;
  }
}

// Raises the raw event of a line that is about to reach its handler: named after the
// command word, or after the number of a numeric reply. The commands of raw lines may print
// and so change the per-line display state, which is reset for the handler. 1 when the
// default action may go on.
int raw_event_raise(irc_message* m, const char* name) {
  if (!remote_raw_active()) return 1;
  int go_on = event_trigger(m, name, EVENT_CODE_RAW, 0);
  display_state_reset();
  return go_on;
}

// PING and ERROR without a prefix go straight to their handlers: their raw event is raised for
// the line with the server host in front, so that it reads as every other line does.
void raw_event_raise_bare(irc_message* m) {
  if (!remote_raw_active() || m->last < 0) return;
  const char* host = server_connection.server_name[0] ? server_connection.server_name : "*";
  char line[sizeof m->work + 300];
  size_t n = (size_t)snprintf(line, sizeof line, ":%s", host);
  for (int i = 0; i <= m->last && m->tokens[i] && n + 1 < sizeof line; i++) {
    // "ERROR:" with the colon on the word raises the event of its command, ERROR.
    int length = i == 0 ? (int)strcspn(m->tokens[0], ":") : (int)strlen(m->tokens[i]);
    int written = snprintf(line + n, sizeof line - n, i && i == m->trailing ? " :%.*s" : " %.*s",
                           length, m->tokens[i]);
    if (written < 0) break;
    n += (size_t)written;
    if (n >= sizeof line) n = sizeof line - 1;
  }
  int count = irc_message_tokenize(nullptr, line);
  irc_message* bare = (irc_message*)calloc(1, sizeof *bare);
  char** tokens = (char**)calloc((size_t)(count + TOKEN_SPARE), sizeof(char*));
  if (bare && tokens) {
    bare->tokens = tokens;
    bare->capacity = count + TOKEN_SPARE;
    irc_message_tokenize(bare, line);
    if (bare->last >= 1) raw_event_raise(bare, bare->tokens[1]);
  }
  free(tokens);
  free(bare);
}

}  // namespace

int irc_message_add_prefix(irc_message* m) {
  char* host = server_connection.server_name;
  char* word = m->tokens[0];
  int extended = (server_features.feature_bits & SERVER_FEATURE_EXTENDED) != 0;
  switch (tolower((unsigned char)word[0])) {
    case 'c':
      if (extended && !_stricmp(word, "CREATE") && m->last >= 1) {
        size_t size = strlen(server_own_nick()) + strlen(ident_user_id()) + strlen(host) + 3;
        char* prefix = (char*)malloc(size);
        if (!prefix) return 0;
        snprintf(prefix, size, "%s!%s@%s", server_own_nick(), ident_user_id(), host);
        m->extra = prefix;
        char* channel = m->tokens[1];
        static char join_word[] = "JOIN";
        m->tokens[0] = prefix;
        m->tokens[1] = join_word;
        m->tokens[2] = channel;
        if (m->last < 2) set_word(m, 2, channel);
        if (m->trailing == 1) m->trailing = 2;
        return 1;
      }
      break;
    case 'e':
      if (!_stricmp(word, "ERROR") || !_stricmp(word, "ERROR:")) {
        raw_event_raise_bare(m);
        irc_on_error(m);
        return 0;
      }
      break;
    case 'n':
      if (!_stricmp(word, "NOTICE")) {
        char* text = m->trailing ? m->tokens[m->trailing] : empty_text;
        m->tokens[0] = host;
        m->tokens[1] = word;
        m->tokens[2] = server_own_nick();
        m->last = 2;
        set_word(m, 3, text);
        m->trailing = 3;
        return 1;
      }
      break;
    case 'p':
      if (!_stricmp(word, "PING")) {
        raw_event_raise_bare(m);
        irc_on_ping(m);
        return 0;
      }
      if (!_stricmp(word, "PONG")) {
        words_shift_up(m, host);
        if (m->last < 3) set_word(m, 3, empty_text);
        return 1;
      }
      break;
  }
  if (host[0]) words_shift_up(m, host);
  return 1;
}

irc_handler irc_handler_for(const char* command, int extended) {
  irc_handler handler = nullptr;
  switch (tolower((unsigned char)command[0])) {
    case 'i':
      if (!_stricmp(command, "INVITE")) handler = irc_on_invite;
      break;
    case 'j':
      if (!_stricmp(command, "JOIN")) handler = irc_on_join;
      break;
    case 'k':
      if (!_stricmp(command, "KICK")) handler = irc_on_kick;
      else if (!_stricmp(command, "KILL")) handler = irc_on_kill;
      break;
    case 'm':
      if (!_stricmp(command, "MODE")) handler = irc_on_mode;
      break;
    case 'n':
      if (!_stricmp(command, "NOTICE")) handler = irc_on_notice;
      else if (!_stricmp(command, "NICK")) handler = irc_on_nick;
      break;
    case 'p':
      if (!_stricmp(command, "PRIVMSG")) handler = irc_on_privmsg;
      else if (!_stricmp(command, "PART")) handler = irc_on_part;
      else if (!_stricmp(command, "PONG")) handler = irc_on_pong;
      // Some servers send PING with their prefix; it must be answered like the bare form.
      else if (!_stricmp(command, "PING")) handler = irc_on_ping;
      break;
    case 'q':
      if (!_stricmp(command, "QUIT")) handler = irc_on_quit;
      break;
    case 't':
      if (!_stricmp(command, "TOPIC")) handler = irc_on_topic;
      break;
    case 'w':
      if (!_stricmp(command, "WALLOPS")) handler = irc_on_wallops;
      break;
  }
  if (!handler && extended) {
    if (!_stricmp(command, "EVENT")) handler = irc_on_event;
    else if (!_stricmp(command, "KNOCK")) handler = irc_on_knock;
    else if (!_stricmp(command, "PROP")) handler = irc_on_prop;
    else if (!_stricmp(command, "WHISPER")) handler = irc_on_whisper;
  }
  return handler;
}

namespace {

// Every line raises its raw event first, then goes to the handler of its numeric or command
// word. The handlers keep the connection's state, so they run whatever the raw lines did; a
// numeric reply's handler, raising the raw event for its display, gets the result of this
// raise (a halt suppresses the reply's text). A line no handler knows is shown in the Status
// window unless a raw line halted it.
void dispatch(irc_message* m) {
  char* command = m->tokens[1];
  m->numeric = (int)strtol(command, nullptr, 10);
  if (m->numeric > 0) {
    char number[16];
    snprintf(number, sizeof number, "%d", m->numeric);
    raw_event_raise(m, number);
    irc_on_numeric(m);
    return;
  }
  m->numeric = 0;
  int go_on = raw_event_raise(m, command);
  int extended = (server_features.feature_bits & SERVER_FEATURE_EXTENDED) != 0;
  irc_handler handler = irc_handler_for(command, extended);
  if (handler) {
    handler(m);
    return;
  }
  // The raw fallback.
  if (!go_on) return;
  if (extended && !_stricmp(command, "DATA")) return;
  irc_show_params(m, 0);
}

}  // namespace

int irc_message_tokenize(irc_message* message, const char* line) {
  if (!message) {
    char work[999];
    copy_line(work, line ? line : "");
    return tokenize_work(work, nullptr, 0, nullptr);
  }
  copy_line(message->work, line ? line : "");
  int count = tokenize_work(message->work, message->tokens, message->capacity,
                            &message->trailing);
  int stored = count < message->capacity - 3 ? count : message->capacity - 3;
  if (stored < 0) stored = 0;
  message->last = stored - 1;
  if (message->trailing > message->last) message->trailing = 0;
  for (int i = stored; i < stored + 3 && i < message->capacity; i++) message->tokens[i] = nullptr;
  return count;
}

void irc_words_join(const irc_message* message, int first, char* out, size_t size) {
  if (!out || !size) return;
  size_t n = 0;
  for (int i = first; message && i >= 0 && i <= message->last && message->tokens[i]; i++) {
    if (i > first && n + 1 < size) out[n++] = ' ';
    for (const char* p = message->tokens[i]; *p && n + 1 < size; p++) out[n++] = *p;
  }
  out[n] = 0;
}

void irc_show_params(irc_message* message, int first) {
  char* out = irc_format_buffer[0];
  if (first >= 0) {
    out[0] = 0;
    size_t n = 0;
    for (int i = first; message && i <= message->last; i++) {
      const char* word = message->tokens[i];
      if (!word) break;
      if (i > first && n + 1 < sizeof irc_format_buffer[0]) out[n++] = ' ';
      for (; *word && n + 1 < sizeof irc_format_buffer[0]; word++) out[n++] = *word;
      out[n] = 0;
    }
  }
  HWND target = event_target_window;
  if (!target) return;
  int is_status = target && target == status_window;
  if (is_status && event_flush_before) window_pending_line_flush(target, event_colour);
  window_add_text(target, out, event_colour);
  if (is_status && (event_flush_after ||
                    (message && message->last >= 1 && message->tokens[1] &&
                     !_stricmp(message->tokens[1], "NOTICE"))))
    window_pending_line_flush(target, event_colour);
}

int irc_is_ignored(irc_message* message, const char* type) {
  if (!message || !message->user_host || message->last < 0) return 0;
  if (option_get(OPT_IGNORE_OFF)) return 0;   // ignoring is switched off
  if (!ignore_list) return 0;                   // nothing to match (twice a channel line)
  char address[999];
  str_join(address, sizeof address, {message->tokens[0], "!", message->user_host});
  return ignore_match(address, type);
}

irc_message* irc_current_message;

void irc_parse_server_line(const char* line) {
  if (!line || !*line) return;
  debug_log_line(line);
  char converted[999];
  if (sjis_enabled) {
    str_copy(converted, line, sizeof converted);
    jis_to_sjis(converted, sizeof converted);
    line = converted;
  }

  irc_message* m = nullptr;
  char** tokens = nullptr;
  int nested = static_taken;
  if (!nested) {
    // The static message takes the line at once. A line with more words than its array
    // holds is cut again, below, into a message of its own.
    STAGE_TIME(STAGE_TOKENIZE);
    static_taken = 1;
    m = &static_message;
    tokens = static_tokens;
    memset(m, 0, sizeof *m);
    m->tokens = tokens;
    m->capacity = STATIC_TOKENS;
    if (irc_message_tokenize(m, line) + TOKEN_SPARE > STATIC_TOKENS) {
      static_taken = 0;
      nested = 1;
    }
  }
  if (nested) {
    // A nested parse, or a line with more words than the static array holds.
    int capacity = irc_message_tokenize(nullptr, line) + TOKEN_SPARE;
    m = (irc_message*)malloc(sizeof *m);
    tokens = (char**)malloc(sizeof(char*) * (size_t)capacity);
    if (!m || !tokens) {
      free(m);
      free(tokens);
      return;
    }
    STAGE_TIME(STAGE_TOKENIZE);
    memset(m, 0, sizeof *m);
    m->tokens = tokens;
    m->capacity = capacity;
    irc_message_tokenize(m, line);
  }
  display_state_reset();

  const char* start = line;
  while (*start == ' ') start++;
  int go_on = m->last >= 0;
  if (go_on && *start != ':') go_on = irc_message_add_prefix(m);
  if (go_on && m->last >= 1 && m->tokens[1]) {
    // Only a prefix the server sent (or one built for this line) is cut.
    char* first = m->tokens[0];
    int own_text = (first >= m->work && first < m->work + sizeof m->work) || first == m->extra;
    char* bang = own_text ? strchr(first, '!') : nullptr;
    if (bang) {
      *bang = 0;
      m->user_host = bang + 1;
    }
    irc_message* outer = irc_current_message;
    irc_current_message = m;
    dispatch(m);
    irc_current_message = outer;
  }

  free(m->extra);
  m->extra = nullptr;
  if (!nested) {
    static_taken = 0;
  } else {
    free(tokens);
    free(m);
  }
}
