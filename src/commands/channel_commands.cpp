#include "commands/channel_commands.h"

#include "commands/handlers.h"

#include <cstdlib>
#include <cstring>

#include "commands/connection.h"
#include "core/app.h"
#include "core/frame.h"
#include "core/util.h"
#include "core/window_text.h"
#include "irc/server.h"
#include "irc/server_list.h"
#include "ui/colours.h"

// Not yet available: each reports itself through script_error and fails.
int cmd_join(HWND window, char** argv, char*, char*, int) {
  return cmd_not_available(window, argv);
}
int cmd_part(HWND window, char** argv, char*, int) { return cmd_not_available(window, argv); }
int cmd_partall(char** argv, char*, char*, int, int) { return cmd_not_available(nullptr, argv); }
int cmd_ban(HWND window, char** argv, char*, char*, int) { return cmd_not_available(window, argv); }
int cmd_pop(HWND window, char** argv) { return cmd_not_available(window, argv); }
int cmd_list(char** argv, char*) { return cmd_not_available(nullptr, argv); }
int cmd_channel(HWND window, char** argv, char*) { return cmd_not_available(window, argv); }
int cmd_server(HWND window, char** argv, char*, char*, int show) {
  if (argv[1] && argv_is_switch(argv[1])) return cmd_not_available(window, argv);
  server_connection_rec& c = server_connection;
  char host[256] = "";
  unsigned short port = 0;
  if (argv[1]) {
    const char* target = argv_word(argv[1]);
    if (is_integer(target)) {
      // The N-th entry of the servers list.
      long number = strtol(target, nullptr, 10);
      line_list* list = server_list_load(server_list_file());
      line_list* node = list;
      for (long i = 1; node && i < number; i++) node = node->next;
      if (number < 1 || !node) {
        line_list_free(list);
        if (show && status_window)
          window_print(status_window, "* /server: invalid server number", colour_info);
        return 1;
      }
      server_entry_parse(node->text);
      line_list_free(list);
      str_copy(host, c.server_host, sizeof host);
      port = c.server_port;
    } else {
      str_copy(host, target, sizeof host);
      char* colon = strchr(host, ':');
      if (colon) {
        *colon = 0;
        long value = strtol(colon + 1, nullptr, 10);
        if (value > 0 && value <= 65535) port = static_cast<unsigned short>(value);
      }
      if (!strchr(host, '.') && !server_is_dotted(host, nullptr)) {
        char entry[TEXT_MAX];
        if (!server_list_reload(host) || !server_list_next(entry)) {
          if (status_window) window_print(status_window, "*** No such server group", colour_info);
          return 1;
        }
        str_copy(host, c.server_host, sizeof host);
        port = c.server_port;
      } else {
        server_password[0] = 0;
      }
      if (argv[2]) {
        long value = strtol(argv_word(argv[2]), nullptr, 10);
        if (value > 0 && value <= 65535) port = static_cast<unsigned short>(value);
        if (argv[3]) {
          const char* password = argv_word(argv[3]);
          str_copy(server_password, _stricmp(password, "none") ? password : "",
                   sizeof server_password);
        }
      }
      if (!port) port = server_default_port;
    }
  }
  if (c.connected || c.connecting || c.retry_pending || c.local_lookup_pending)
    server_close_connection();
  if (host[0]) {
    str_copy(c.server_host, host, sizeof c.server_host);
    str_copy(c.server_name, host, sizeof c.server_name);
    c.server_port = port;
  }
  // The connect starts on the reconnect timer, once the QUIT has gone.
  c.attempts = 0;
  c.closed = 0;
  c.reconnect_timer = 1;
  c.retry_pending = 1;
  HWND owner = server_notify_window ? server_notify_window : main_window;
  if (owner) SetTimer(owner, TIMER_RECONNECT, 500, nullptr);
  return 1;
}
int cmd_disconnect() {
  server_close_connection();
  return 1;
}
int cmd_localinfo(char** argv, char*) { return cmd_not_available(nullptr, argv); }
int cmd_uwho(char** argv, char*) { return cmd_not_available(nullptr, argv); }
int cmd_ial(HWND window, char** argv, char*, char*, int, int) {
  return cmd_not_available(window, argv);
}
int cmd_ignore(HWND window, char** argv, char*, char*, int, int) {
  return cmd_not_available(window, argv);
}
int cmd_auser(HWND window, char** argv, char*, char*, int, int, int) {
  return cmd_not_available(window, argv);
}
int cmd_ruser(HWND window, char** argv, char*, char*, int, int) {
  return cmd_not_available(window, argv);
}
int cmd_rlevel(HWND window, char** argv, char*, char*, int) {
  return cmd_not_available(window, argv);
}
int cmd_flush(HWND window, char** argv, char*, char*, int) {
  return cmd_not_available(window, argv);
}
int cmd_ulist(HWND window, char** argv, char*, char*) { return cmd_not_available(window, argv); }
int cmd_dlevel(HWND window, char** argv, char*, int) { return cmd_not_available(window, argv); }
int cmd_aop(HWND window, char** argv, char*, char*, int, int) {
  return cmd_not_available(window, argv);
}
int cmd_avoice(HWND window, char** argv, char*, char*, int, int) {
  return cmd_not_available(window, argv);
}
int cmd_protect(HWND window, char** argv, char*) { return cmd_not_available(window, argv); }
int cmd_updatenl(char*, char*) {
  static char name[] = "updatenl";
  char* argv[] = {name, nullptr};
  return cmd_not_available(nullptr, argv);
}
