// Numeric replies of the server: registration, the nick-in-use handling and the common
// display every reply ends in.
#include <winsock2.h>

#include "irc/numerics.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/app.h"
#include "core/frame.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window.h"
#include "core/window_text.h"
#include "irc/channel.h"
#include "irc/dns.h"
#include "irc/ident.h"
#include "irc/parser.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "remote/events.h"
#include "ui/colours.h"
#include "ui/lock.h"
#include "ui/tray.h"

namespace {

const char* word(irc_message* m, int index) {
  if (index < 0 || index > m->last || !m->tokens[index]) return nullptr;
  return m->tokens[index];
}

// The raw event and the display of words from m->trailing on. Returns 0 when a script
// halted the default display.
int common_display(irc_message* m) {
  if (remote_raw_active()) {
    HWND target = event_target_window;
    int colour = event_colour;
    int flush_before = event_flush_before, flush_after = event_flush_after;
    int next_line = next_line_flag, highlight = print_highlight;
    char number[16];
    snprintf(number, sizeof number, "%d", m->numeric);
    if (!event_trigger(m, number, 2, 0)) return 0;
    event_target_window = target;
    event_colour = colour;
    event_flush_before = flush_before;
    event_flush_after = flush_after;
    next_line_flag = next_line;
    print_highlight = highlight;
  }
  irc_show_params(m, m->trailing);
  return 1;
}

// Words shown by default: an unknown reply with at least four words from word 3 (the own
// nick and the number are not shown), else from the trailing word.
void show_from_default(irc_message* m) {
  if (m->last >= 3)
    m->trailing = 3;
  else if (!m->trailing)
    m->trailing = m->last >= 2 ? 2 : m->last;
}

char* own_nick() { return server_connection.nick[server_connection.nick_index & 1]; }

// The own host from the welcome text's "nick!user@host".
void welcome_local_address(irc_message* m) {
  if (!strcmp(local_address_setting, "127.0.0.1")) {
    local_address_setting[0] = 0;
    local_address_number = 0;
  }
  if (local_address_number && !option_get(OPT_LOCAL_BY_SERVER)) return;
  const char* text = m->trailing ? word(m, m->trailing) : nullptr;
  const char* at = text ? strchr(text, '@') : nullptr;
  if (!at) {
    char line[TEXT_MAX];
    snprintf(line, sizeof line, "USERHOST %s\n", own_nick());
    server_send_line(line, 0);
    return;
  }
  char host[256];
  size_t n = strcspn(at + 1, " ");
  if (n >= sizeof host) n = sizeof host - 1;
  memcpy(host, at + 1, n);
  host[n] = 0;
  while (n && ispunct(static_cast<unsigned char>(host[n - 1]))) host[--n] = 0;
  if (!host[0]) return;
  unsigned long address;
  if (server_is_dotted(host, &address)) {
    local_address_number = ntohl(address);
    str_copy(local_address_setting, host, sizeof local_address_setting);
    server_set_local_host();
  } else {
    dns_lookup_local_host(host);
  }
}

void on_welcome(irc_message* m) {
  server_connection_rec& c = server_connection;
  c.registered = 1;
  if (main_window) KillTimer(main_window, TIMER_TRAY_ANIMATE);
  tray_activity(0);
  for (window_rec* rec = window_list; rec; rec = rec->next)
    if (rec->type == WINDOW_CHANNEL) rec->joined = CHANNEL_STATE_REJOIN;
  server_address_list_free();
  if (ident_settings.only_while_connecting) identd_close(0);
  c.motd_pending = 0;
  c.nick_prompted = 0;
  if (const char* nick = word(m, 2)) str_copy(own_nick(), nick, sizeof c.nick[0]);
  if (const char* name = word(m, 0)) str_copy(c.server_name, name, sizeof c.server_name);
  network_name[0] = 0;
  status_title_set(1);
  welcome_local_address(m);
  show_from_default(m);
}

// 376 and 422: the end of the message of the day; the first one runs the connect actions.
void on_motd_end(irc_message* m) {
  server_connection_rec& c = server_connection;
  c.motd_pending = 0;
  c.nick_prompted = 0;
  if (!c.connect_actions_pending) return;
  c.connect_actions_pending = 0;
  char line[TEXT_MAX];
  if (option_get(OPT_INVISIBLE)) {
    snprintf(line, sizeof line, "MODE %s +i\n", own_nick());
    server_send_line(line, 0);
  }
  if (connect_join_channel[0]) {
    if (lock_channel_refused(connect_join_channel)) {
      if (status_window) window_print(status_window, "* Channels locked in options dialog", colour_info);
    } else {
      snprintf(line, sizeof line, "JOIN %s\n", connect_join_channel);
      server_send_line(line, 0);
    }
    connect_join_channel[0] = 0;
  }
  if (main_window) PostMessageA(main_window, WM_USER + 62, 0, 0);
  (void)m;
}

// 432, 433, 437 while registering: the alternative nick, else ask the user. Returns 1 when
// the user is to be prompted after the display.
int on_nick_unavailable() {
  server_connection_rec& c = server_connection;
  if (!c.motd_pending || c.nick_prompted) return 0;
  if (c.nick_index == 0 && c.nick[1][0]) {
    c.nick_index = 1;
    char line[TEXT_MAX];
    snprintf(line, sizeof line, "NICK %s\n", c.nick[1]);
    server_send_line(line, 0);
    return 0;
  }
  status_title_set(1);
  main_timer_start(1);
  return 1;
}

void nick_prompt() {
  server_connection.nick_prompted = 1;
  window_rec* status = window_find_by_hwnd(status_window);
  if (!status || !status->editbox) return;
  SetWindowTextA(status->editbox, "/nick ");
  int end = GetWindowTextLengthA(status->editbox);
  SendMessageA(status->editbox, EM_SETSEL, end, end);
}

}  // namespace

void irc_on_numeric(irc_message* m) {
  if (!m || m->last < 1) return;
  int prompt = 0;
  switch (m->numeric) {
    case 1:
      on_welcome(m);
      break;
    case 4:
      irc_detect_server_software(m);
      show_from_default(m);
      break;
    case 5:
      for (int i = 3; i <= m->last; i++) {
        if (i == m->trailing) break;  // the closing "are supported by this server"
        if (m->tokens[i]) irc_parse_isupport_token(m->tokens[i]);
      }
      show_from_default(m);
      break;
    case 376:
    case 422:
      if (m->numeric == 422) event_flush_before = 1;
      on_motd_end(m);
      if (!m->trailing) show_from_default(m);
      break;
    case 432:
    case 433:
    case 437:
      prompt = on_nick_unavailable();
      event_flush_before = 1;
      event_flush_after = 1;
      show_from_default(m);
      break;
    default:
      show_from_default(m);
      break;
  }
  if (common_display(m) && prompt) nick_prompt();
}
