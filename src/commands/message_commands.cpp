#include "commands/message_commands.h"

#include "commands/handlers.h"

#include <cstdio>
#include <cstring>

#include "commands/connection.h"
#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_text.h"
#include "irc/server.h"
#include "remote/events.h"
#include "script/command.h"
#include "ui/colours.h"

// Not yet available: each reports itself through script_error and fails.
int cmd_me(HWND window, char** argv, char*, char*, int, int) {
  return cmd_not_available(window, argv);
}
int cmd_amsg(HWND window, char** argv, char*, char*, char*, int, int, int) {
  return cmd_not_available(window, argv);
}
int cmd_nick(HWND window, char** argv, char*, int send, int) {
  (void)window;
  if (!argv[1]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  char nick[100];
  str_copy(nick, argv_word(argv[1]), sizeof nick);
  str_remove_chars(nick, "\r\n");
  server_connection_rec& c = server_connection;
  char text[TEXT_MAX];
  if (_stricmp(argv[0], "anick") == 0) {
    str_copy(identity_alt_nick, nick, sizeof identity_alt_nick);
    str_copy(c.nick[1], nick, sizeof c.nick[1]);
    ini_write("varn", "anick", identity_alt_nick, ini_path);
    snprintf(text, sizeof text, "*** Your alternate nickname is now %s", nick);
    if (status_window) window_print(status_window, text, colour_info);
    return 1;
  }
  str_copy(identity_nick, nick, sizeof identity_nick);
  if (server_is_connected(2)) {
    if (argv[2])
      snprintf(text, sizeof text, "NICK :%s %s\n", nick, argv_word(argv[2]));
    else
      snprintf(text, sizeof text, "NICK :%s\n", nick);
    server_send_line(text, send);
  } else {
    str_copy(c.nick[0], nick, sizeof c.nick[0]);
    c.nick_index = 0;
    snprintf(text, sizeof text, "*** Your nickname is now %s", nick);
    if (status_window) window_print(status_window, text, colour_info);
  }
  ini_write("varn", "nick", identity_nick, ini_path);
  return 1;
}
int cmd_ctcp(HWND window, char** argv, char*, char*, int, int) {
  return cmd_not_available(window, argv);
}
int cmd_ctcpreply(HWND window, char** argv, char*, char*, int, int) {
  return cmd_not_available(window, argv);
}
int cmd_describe(HWND window, char** argv, char*, char*, int, int) {
  return cmd_not_available(window, argv);
}
int cmd_msg(HWND window, char** argv, char*, char*, int, int) {
  return cmd_not_available(window, argv);
}
int cmd_notice(HWND window, char** argv, char*, char*, int, int) {
  return cmd_not_available(window, argv);
}
int cmd_omsg(HWND window, char** argv, char*, char*, int, int) {
  return cmd_not_available(window, argv);
}
int cmd_raw(HWND window, char** argv, char*, char*, int send, int show) {
  (void)window;
  int first = 1;
  int quiet = 0;
  if (argv[1] && argv_is_switch(argv[1]) && argv_switch_has(argv[1], 'q')) {
    quiet = 1;
    first = 2;
  }
  if (_stricmp(argv[0], "raw") == 0 && first == 1 && (!argv[1] || (!argv[2] &&
      (word_is_on(argv_word(argv[1])) || word_is_off(argv_word(argv[1])))))) {
    if (argv[1]) remote_raw_enabled = word_is_on(argv_word(argv[1]));
    if (status_window)
      window_print(status_window, remote_raw_enabled ? "*** Raw is ON" : "*** Raw is OFF",
                   colour_info);
    return 1;
  }
  if (!argv[first]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  if (!server_is_connected(2))
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_NOT_CONNECTED);
  char line[TEXT_MAX];
  line[0] = 0;
  argv_join(first, line, argv, sizeof line - 1);
  const char* text = argv_word(line);
  if (!_stricmp(text, "quit") || !_strnicmp(text, "quit ", 5)) server_connection.quitting = 1;
  if (show && !quiet && status_window) {
    char echo[TEXT_MAX + 16];
    snprintf(echo, sizeof echo, "-> Server: %s", text);
    window_print(status_window, echo, colour_info);
  }
  char out[TEXT_MAX + 2];
  snprintf(out, sizeof out, "%s\n", text);
  server_send_line(out, send);
  return 1;
}
int cmd_quit(char** argv, char*) {
  server_connection_rec& c = server_connection;
  if (!c.connected && (c.connecting || c.retry_pending || c.local_lookup_pending)) {
    server_close_connection();
    return 1;
  }
  if (!server_is_connected(2))
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_NOT_CONNECTED);
  char buffer[TEXT_MAX];
  if (argv[1]) {
    char message[TEXT_MAX];
    message[0] = 0;
    argv_join(1, message, argv, sizeof message);
    char line[TEXT_MAX + 8];
    snprintf(line, sizeof line, "QUIT :%s\n", argv_word(message));
    server_send_line(line, 0);
    c.quitting = 1;
  } else {
    server_send_quit(buffer, quit_message);
  }
  return 1;
}
int cmd_say(HWND window, char** argv, char*, char*, char*, int) {
  return cmd_not_available(window, argv);
}
int cmd_sound(HWND window, char** argv, char*, char*, int, int) {
  return cmd_not_available(window, argv);
}
