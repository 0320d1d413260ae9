/*
 * Holds back tagged automatic lines once recent traffic nears the trigger, and releases them one
 * by one after the client's own FLOODCHECK notice returns. flood_send decides on each outgoing
 * line, and flood_queue_add files held lines into flood_queue, grouped by sender mask or by
 * command and target. Any started check sets check_pending, so every later tagged line queues.
 * flood_on_notice, or flood_tick after 60 seconds, clears the byte count and calls
 * flood_queue_flush. That sends one line, then posts WM_SEND_QUEUE for the next or starts a new
 * check.
 */
#include "irc/flood.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/ids.h"
#include "core/settings.h"
#include "core/util.h"
#include "irc/ignore.h"
#include "irc/parser.h"
#include "irc/server.h"
#include "irc/service_socket.h"

line_list* flood_queue;
flood_state_rec flood_state;

namespace {

// Seconds a pending check may wait for its notice before flood_tick releases the queue anyway.
constexpr int CHECK_TIMEOUT = 60;

// The first word of a line (after blanks) is `word` (case-insensitive).
int starts_with_word(const char* line, const char* word) {
  while (*line == ' ') line++;
  size_t n = strlen(word);
  // The word must be followed by a blank, so "NOTICEX" or a bare "NOTICE" at the end of the line
  // does not match.
  return _strnicmp(line, word, n) == 0 && line[n] == ' ';
}

int is_message_line(const char* line) {
  return starts_with_word(line, "PRIVMSG") || starts_with_word(line, "NOTICE");
}

// A CTCP reply: a NOTICE whose text begins with byte 1.
int is_ctcp_reply(const char* line) {
  if (!starts_with_word(line, "NOTICE")) return 0;
  const char* colon = strstr(line, " :");
  // strstr finds the first " :", which starts the trailing parameter; byte 1 right after it marks
  // CTCP.
  return colon && colon[2] == 1;
}

// The length of a line's first `words` words (its command, or its command and target).
size_t head_length(const char* line, int words) {
  // For "PRIVMSG #c :hi" with two words, p stops on the blank after "#c" and 10 is returned.
  // Leading blanks are included in the count.
  const char* p = line;
  while (*p == ' ') p++;
  for (int i = 0; i < words && *p; i++) {
    while (*p && *p != ' ') p++;
    if (i + 1 < words)
      while (*p == ' ') p++;
  }
  return static_cast<size_t>(p - line);
}

// The mask of the person the message being handled came from, "" when it came from the
// server or from the client itself.
void sender_mask(char* out, size_t size) {
  out[0] = 0;
  irc_message* m = irc_current_message;
  // A message without user@host came from a server, so the mask stays "".
  if (!m || !m->user_host || !m->tokens || !m->tokens[0]) return;
  const char* nick = m->tokens[0];
  if (*nick == ':') nick++;
  if (!_stricmp(nick, server_own_nick())) return;
  const char* at = strchr(m->user_host, '@');
  // For user_host "u@h" the mask is "*!*@h", so every ident at that host counts as one sender.
  if (at)
    snprintf(out, size, "*!*%s", at);
  else
    snprintf(out, size, "*!%s", m->user_host);
}

void post_flush() {
  if (service_window()) PostMessageA(service_window(), WM_SEND_QUEUE, 0, 0);
}

line_list* node_make(const char* line, const char* mask, int tag) {
  line_list* node = line_list_insert(nullptr, line, LINE_APPEND, tag);
  if (!node) return nullptr;
  if (mask[0]) {
    size_t n = strlen(mask) + 1;
    node->text2 = static_cast<char*>(line_list_alloc(n, 1));
    if (!node->text2) {
      line_list_free(node);
      return nullptr;
    }
    memcpy(node->text2, mask, n);
  }
  // The order number lets flood_queue_add find the newest held message when the queue is over its
  // limit.
  node->w2 = ++flood_state.sequence;
  node->w3 = is_message_line(line);
  return node;
}

}  // namespace

int flood_enabled() { return option_get(OPT_FLOOD_ON) != 0; }
int flood_trigger() {
  int value = option_get(OPT_FLOOD_TRIGGER);
  // Clamped to 100..999: 50 becomes 100 and 1500 becomes 999.
  return value < 100 ? 100 : value > 999 ? 999 : value;
}
int flood_max_lines() {
  int value = option_get(OPT_FLOOD_LINES);
  return value < 10 ? 10 : value;
}
int flood_max_per_user() {
  int value = option_get(OPT_FLOOD_PER_USER);
  return value < 3 ? 3 : value;
}

void flood_reset() {
  line_list_free(flood_queue);
  flood_queue = nullptr;
  flood_state = flood_state_rec();
}

void flood_count_sent(int length) {
  if (length <= 0) return;
  flood_state_rec& f = flood_state;
  // Each line halves the distance to its length: an average of 100 and a line of 40 give 70.
  f.line_average = f.line_average ? (f.line_average + length) / 2 : length;
  f.bytes_sent += length;
  // Capping at the trigger keeps one long line from leaving the count above the trigger.
  if (f.bytes_sent > flood_trigger()) f.bytes_sent = flood_trigger();
}

void flood_send_check() {
  flood_state.check_pending = 1;
  flood_state.check_seconds = 0;
  char line[TEXT_MAX];
  snprintf(line, sizeof line, "NOTICE %s :FLOODCHECK\n", server_own_nick());
  server_send_line(line, 0);
}

int flood_queue_add(const char* line, int tag) {
  // With the queue-ops option off, MODE and KICK return 0 and are sent at once.
  if (!option_get(OPT_FLOOD_QUEUE_OPS) &&
      (starts_with_word(line, "MODE") || starts_with_word(line, "KICK")))
    return 0;
  char mask[TEXT_MAX];
  sender_mask(mask, sizeof mask);
  line_list* after = nullptr;
  // Held lines of one sender stay together behind its last one. At the per-user limit, with ignore
  // seconds above 0, the sender is ignored and the line dropped.
  if (mask[0]) {
    int count = 0;
    for (line_list* node = flood_queue; node; node = node->next) {
      if (node->text2 && !_stricmp(node->text2, mask)) {
        count++;
        after = node;
      }
    }
    int seconds = option_get(OPT_FLOOD_IGNORE);
    if (count >= flood_max_per_user() && seconds > 0) {
      ignore_command(nullptr, 0, mask, "", seconds);
      return 1;
    }
  } else {
    // Lines of one command and target stay together.
    size_t n = head_length(line, 2);
    for (line_list* node = flood_queue; node; node = node->next)
      if (!node->text2 && head_length(node->text, 2) == n && !_strnicmp(node->text, line, n))
        after = node;
  }
  line_list* node = node_make(line, mask, tag);
  if (!node) return 1;
  flood_queue = line_list_splice(flood_queue, after ? after->next : nullptr, node);

  int messages = 0;
  for (line_list* p = flood_queue; p; p = p->next) messages += p->w3 ? 1 : 0;
  // Only PRIVMSG and NOTICE lines count. With a limit of 10 and 11 held, the one with the highest
  // w2 goes, which can be the line just added.
  while (messages > flood_max_lines()) {
    // The newest held messages go first.
    line_list* newest = nullptr;
    for (line_list* p = flood_queue; p; p = p->next)
      if (p->w3 && (!newest || p->w2 > newest->w2)) newest = p;
    if (!newest) break;
    flood_queue = line_list_remove(flood_queue, newest);
    messages--;
  }
  return 1;
}

int flood_send(const char* line, int tag) {
  if (!tag || !flood_enabled() || !line) return 0;
  if (starts_with_word(line, "WHOIS") && !option_get(OPT_FLOOD_WHOIS)) return 0;
  if (is_ctcp_reply(line) && !option_get(OPT_FLOOD_CTCP)) return 0;
  flood_state_rec& f = flood_state;
  if (f.check_pending) return flood_queue_add(line, tag);
  int length = static_cast<int>(strlen(line));
  int trigger = flood_trigger();
  if (f.bytes_sent > 0 && f.bytes_sent + length >= trigger) {
    if (!flood_queue_add(line, tag)) return 0;
    // The queue can be empty here when the sender was ignored instead; then no check is sent.
    if (flood_queue) flood_send_check();
    return 1;
  }
  if (f.line_average > 0 && (f.line_average + length) / 2 >= trigger) {
    if (!flood_queue_add(line, tag)) return 0;
    if (flood_queue) {
      f.line_average -= trigger / 2;
      if (f.line_average < 0) f.line_average = 0;
      flood_send_check();
    }
    return 1;
  }
  return 0;
}

int flood_on_notice(irc_message* m) {
  if (!m || !m->tokens || m->last < 3 || !m->tokens[0] || !m->user_host) return 0;
  const char* nick = m->tokens[0];
  if (*nick == ':') nick++;
  const char* own = server_own_nick();
  if (_stricmp(nick, own) || _stricmp(m->tokens[1], "NOTICE") || _stricmp(m->tokens[2], own))
    return 0;
  const char* text = m->tokens[3];
  if (*text == ':') text++;
  // Only the exact word FLOODCHECK with nothing after it ends a check.
  if (strcmp(text, "FLOODCHECK") || m->last != 3) return 0;
  flood_state.check_pending = 0;
  flood_state.check_seconds = 0;
  flood_state.bytes_sent = 0;
  flood_queue_flush();
  return 1;
}

void flood_queue_flush() {
  flood_state_rec& f = flood_state;
  if (f.check_pending || !flood_queue) return;
  char line[TEXT_MAX];
  // The text is copied first because dropping the node releases it.
  str_copy(line, flood_queue->text, sizeof line);
  flood_queue = line_list_drop_first(flood_queue);
  server_send_line(line, 0);
  if (!flood_queue) return;
  int trigger = flood_trigger();
  // Counters still at the trigger make the next line wait for a new check; otherwise WM_SEND_QUEUE
  // brings the next call.
  if (f.bytes_sent >= trigger) {
    flood_send_check();
  } else if (f.line_average >= trigger) {
    f.line_average -= trigger / 2;
    if (f.line_average < 0) f.line_average = 0;
    flood_send_check();
  } else {
    post_flush();
  }
}

void flood_tick() {
  flood_state_rec& f = flood_state;
  if (f.check_pending && ++f.check_seconds >= CHECK_TIMEOUT) {
    // The check was lost: release the queue.
    f.check_pending = 0;
    f.check_seconds = 0;
    f.bytes_sent = 0;
    flood_queue_flush();
  }
}
