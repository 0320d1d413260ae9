#include "irc/handlers.h"

#include <stdio.h>
#include <string.h>

#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_text.h"
#include "irc/parser.h"
#include "irc/server.h"
#include "remote/events.h"
#include "ui/colours.h"

namespace {

constexpr int EVENT_ERROR = 22;
constexpr int EVENT_PING = 47;
constexpr int EVENT_PONG = 49;

// Index of the command word: 0 for a line without a prefix (PING, ERROR), else 1.
int command_index(irc_message* m, const char* command) {
  return (m->last >= 0 && m->tokens[0] && !_stricmp(m->tokens[0], command)) ? 0 : 1;
}

// The words from `first` on joined with blanks.
void words_join(irc_message* m, int first, char* out, size_t size) {
  out[0] = 0;
  size_t n = 0;
  for (int i = first; i <= m->last && m->tokens[i]; i++) {
    int written = snprintf(out + n, size - n, i > first ? " %s" : "%s", m->tokens[i]);
    if (written < 0 || static_cast<size_t>(written) >= size - n) {
      out[size - 1] = 0;
      return;
    }
    n += static_cast<size_t>(written);
  }
}

int raise(irc_message* m, const char* name, int code) {
  if (!remote_enabled()) return 1;
  if (!event_trigger(m, name, code, 1)) return 0;
  return event_trigger(m, name, code, 0);
}

}  // namespace

void irc_on_error(irc_message* m) {
  int first = command_index(m, "ERROR") + 1;
  char text[TEXT_MAX];
  words_join(m, first, text, sizeof text);
  if (str_find_nocase(text, "throttled")) server_connection.server_said_wait = 1;
  if (!raise(m, "ERROR", EVENT_ERROR)) return;
  if (!status_window) return;
  char line[TEXT_MAX];
  if (!_strnicmp(text, "Closing link", 12))
    str_copy(line, text, sizeof line);
  else
    snprintf(line, sizeof line, "ERROR %s", text);
  window_pending_line_flush(status_window, colour_info);
  window_print(status_window, line, colour_info);
  window_pending_line_flush(status_window, colour_info);
}

void irc_on_ping(irc_message* m) {
  int index = command_index(m, "PING") + 1;
  const char* parameter = (index <= m->last && m->tokens[index]) ? m->tokens[index] : "";
  char line[TEXT_MAX];
  snprintf(line, sizeof line, "PONG :%s\n", parameter);
  server_send_line(line, 0);
  if (!raise(m, "PING", EVENT_PING)) return;
  if (option_get(OPT_SHOW_PING) && status_window)
    window_print(status_window, "PING? PONG!", colour_info);
}

void irc_on_pong(irc_message* m) {
  if (m->user_host || m->last < 1) return;  // only a server answers PING
  if (!raise(m, "PONG", EVENT_PONG)) return;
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
}

// Not yet available: the membership handlers come with the channels; until then their lines
// are shown as the parser shows any line it has no handler for.
void irc_on_invite(irc_message* m) { irc_show_params(m, 0); }
void irc_on_join(irc_message* m) { irc_show_params(m, 0); }
void irc_on_kick(irc_message* m) { irc_show_params(m, 0); }
void irc_on_kill(irc_message* m) { irc_show_params(m, 0); }
void irc_on_nick(irc_message* m) { irc_show_params(m, 0); }
void irc_on_part(irc_message* m) { irc_show_params(m, 0); }
void irc_on_quit(irc_message* m) { irc_show_params(m, 0); }
void irc_on_topic(irc_message* m) { irc_show_params(m, 0); }
