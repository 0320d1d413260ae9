#include "commands/setting_commands.h"

#include "commands/handlers.h"

#include "core/app.h"
#include "core/window_text.h"
#include "core/settings.h"
#include "irc/server.h"
#include "remote/perform.h"
#include "script/command.h"
#include "ui/colours.h"

// Not yet available: each reports itself through script_error and fails.
int cmd_ajinvite(HWND window, char** argv, int) { return cmd_not_available(window, argv); }
int cmd_ebeeps(HWND window, char** argv, int) { return cmd_not_available(window, argv); }
int cmd_debug(char** argv) {
  int& on = server_connection.debug_log;
  if (argv[1] && word_is_on(argv_word(argv[1])))
    on = 1;
  else if (argv[1] && word_is_off(argv_word(argv[1])))
    on = 0;
  else
    on = !on;
  if (status_window)
    window_print(status_window,
                 on ? "*** Output to debug.log is ON" : "*** Output to debug.log is OFF",
                 colour_info);
  return 1;
}
int cmd_fsend(HWND window, char** argv, char*, int) { return cmd_not_available(window, argv); }
int cmd_pdcc(HWND window, char** argv, int) { return cmd_not_available(window, argv); }
int cmd_perform(HWND window, char** argv, char*, int show) {
  (void)window;
  if (argv[1] && word_is_on(argv_word(argv[1])))
    perform_enabled = 1;
  else if (argv[1] && word_is_off(argv_word(argv[1])))
    perform_enabled = 0;
  else if (argv[1])
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
  option_set(OPT_PERFORM, perform_enabled);
  settings_save_part2();
  if (show && status_window)
    window_print(status_window, perform_enabled ? "* Perform is ON" : "* Perform is OFF",
                 colour_info);
  return 1;
}
int cmd_url(HWND window, char** argv, char*, char*, int) { return cmd_not_available(window, argv); }
int cmd_creq(HWND window, char** argv, char*, int) { return cmd_not_available(window, argv); }
int cmd_sreq(HWND window, char** argv, char*, int) { return cmd_not_available(window, argv); }
int cmd_dccserver(HWND window, char** argv, char*, int) { return cmd_not_available(window, argv); }
int cmd_ddeserver(HWND window, char** argv, char*, int) { return cmd_not_available(window, argv); }
int cmd_username(HWND window, char** argv, char*, int, int) {
  return cmd_not_available(window, argv);
}
