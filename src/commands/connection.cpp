/*
 * Starts a server connection, keeping its state in the shared server_connection record.
 * connection_begin resets the read and retry state, then works out the host and port from a given
 * text, a server group or the current server. If the identity, nick, server or port is missing, it
 * opens the connect options instead. Otherwise it clears per-connection lists, prints the attempt
 * and calls server_connect, then server_lookup. connection_to_target closes any current or pending
 * connection, stores the target's channel, password, host and port, and then calls
 * connection_begin with no server text so the stored host is used.
 */
#include <winsock2.h>

#include "commands/connection.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "commands/ctcp.h"
#include "core/connect_request.h"
#include "core/app.h"
#include "core/ids.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "irc/command_line.h"
#include "irc/flood.h"
#include "irc/ial.h"
#include "irc/ident.h"
#include "irc/notify.h"
#include "irc/numerics.h"
#include "irc/server.h"
#include "irc/server_list.h"
#include "remote/play.h"
#include "script/timer.h"
#include "ui/colours.h"
#include "ui/toolbar.h"

namespace {

// Menu texts for server_connect_menu_set: the first when no connection is started, the second once
// connecting begins.
constexpr int STR_MENU_CONNECT = 6001;
constexpr int STR_MENU_CANCEL = 6005;

void status_info(const char* text) {
  if (status_window) window_print(status_window, text, colour_info);
}

// Reads "host", "host:port"; the port only when it is a number above 0 (1-65535).
void server_text_split(const char* text, char* host, size_t size, unsigned short* port) {
  // The host is copied whole, then cut at the colon. "a.b:6697" gives host "a.b" and port 6697.
  // With "a.b:0", "a.b:", "a.b:66x" or "a.b:70000" the host is still cut but the port keeps its
  // earlier value.
  str_copy(host, text, size);
  char* colon = strchr(host, ':');
  if (!colon) return;
  *colon = 0;
  const char* digits = colon + 1;
  if (!*digits || strspn(digits, "0123456789") != strlen(digits) || strlen(digits) > 5) return;
  long value = strtol(digits, nullptr, 10);
  if (value > 0 && value <= 65535) *port = static_cast<unsigned short>(value);
}

}  // namespace

void connection_begin(const char* server, int kind) {
  server_connection_rec& c = server_connection;
  // These resets come before every early return, so even a refused start leaves no retry or
  // half-read line behind.
  server_retry_timers_kill();
  c.retry_pending = 0;
  c.quitting = 0;
  c.data_left = 0;
  c.read_paused = 0;
  c.line_length = 0;
  c.line_cut = 0;

  if (winsock_starting) {
    status_info("*** Still trying to initialize Winsock...");
    return;
  }

  // Which server: a given text (host, host:port or a group), else the current one.
  char host[256];
  unsigned short port = c.server_port;
  if (kind == CONNECT_NEW) {
    server_address_list_free();
    if (server && *server) {
      server_text_split(server, host, sizeof host, &port);
      // A text with no dot that is not a dotted address is taken as a server-group name.
      if (!strchr(host, '.') && !server_is_dotted(host, nullptr)) {
        // A server group: its first server.
        char entry[TEXT_MAX];
        if (!server_list_reload(host) || !server_list_next(entry)) {
          status_info("*** No such server group");
          return;
        }
        // Host and port are read back from server_connection rather than from entry.
        str_copy(host, c.server_host, sizeof host);
        port = c.server_port;
      }
      str_copy(c.server_host, host, sizeof c.server_host);
      c.server_port = port;
    }
    // A new connection restarts the attempt count at 1; a reconnect or retry keeps its count,
    // raised to at least 1.
    c.attempts = 1;
  } else if (c.attempts < 1) {
    c.attempts = 1;
  }
  // attempt_address, when set, takes the place of server_host as the name that is shown and
  // checked.
  str_copy(c.server_name, c.attempt_address[0] ? c.attempt_address : c.server_host,
           sizeof c.server_name);

  // When any of these is missing, the client beeps, leaves the menu on connect and posts the
  // connect-options command instead of connecting.
  if (!identity_full_name[0] || !identity_email[0] || !c.nick[0][0] || !c.server_name[0] ||
      !c.server_port) {
    server_connect_menu_set(STR_MENU_CONNECT);
    sound_beep(0);
    if (main_window) PostMessageA(main_window, WM_COMMAND, CMD_OPTIONS_CONNECT, 0);
    return;
  }

  if (!option_get(OPT_KEEP_CHANNELS)) {
    // next is saved before the close is sent, so the walk never reads rec after its window is
    // closed.
    for (window_rec* rec = window_list; rec;) {
      window_rec* next = rec->next;
      if (rec->type == WINDOW_CHANNEL && rec->hwnd) SendMessageA(rec->hwnd, WM_CLOSE, 0, 0);
      rec = next;
    }
  }

  toolbar_update_connect_button(1);
  play_stop_server();
  ctcp_throttle_free();
  line_list_free(unban_timer_list);
  unban_timer_list = nullptr;
  who_pending_free();
  timer_stop(3);
  c.closed = 0;
  c.connecting = 1;
  server_connect_menu_set(STR_MENU_CANCEL);
  notify_reset();

  flood_reset();
  line_list_free(c.send_queue);
  c.send_queue = nullptr;
  // The stored local host and address are cleared so no value from an earlier connection is kept.
  if (option_get(OPT_LOCAL_ALWAYS_HOST) || option_get(OPT_LOCAL_ALWAYS_IP)) {
    local_host_setting[0] = 0;
    local_address_setting[0] = 0;
    local_address_number = 0;
  }

  char text[TEXT_MAX];
  // For example, attempts 3 prints "Connect retry #2".
  if (c.attempts <= 1)
    snprintf(text, sizeof text, "*** Connecting to %s (%d)", c.server_name, c.server_port);
  else
    snprintf(text, sizeof text, "*** Connect retry #%d %s (%d)", c.attempts - 1, c.server_name,
             c.server_port);
  print_timestamp = 1;
  status_info(text);

  if (ident_settings.active) identd_listen();
  server_connect();
  // The lookup starts only if server_connect left the attempt connecting, with no local lookup or
  // retry pending and the connection not closed.
  if (c.connecting && !c.local_lookup_pending && !c.retry_pending && !c.closed) server_lookup();
}

void connection_to_target(const link_target* target) {
  if (!target || !target->server[0]) return;
  if (server_connection.connected || server_connection.connecting) server_close_connection();
  str_copy(connect_join_channel, target->channel, sizeof connect_join_channel);
  server_password[0] = 0;
  if (target->password[0]) str_copy(server_password, target->password, sizeof server_password);
  // The target names a host (a name without a dot, such as "localhost", too), never a
  // server group: it becomes the current server, which is then connected to.
  server_connection_rec& c = server_connection;
  str_copy(c.server_host, target->server, sizeof c.server_host);
  // A target port of 0 falls back to server_default_port.
  c.server_port = target->port ? target->port : server_default_port;
  // A null server makes connection_begin use the stored host as is, without splitting it or
  // treating it as a group.
  connection_begin(nullptr, CONNECT_NEW);
}
