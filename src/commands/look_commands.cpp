// How text looks and is kept: /font, /colour and /log.
#include "commands/handlers.h"
#include "commands/window_commands.h"

// Not yet available: each reports itself through script_error and fails.
int cmd_font(HWND window, char** argv, char*, int) { return cmd_not_available(window, argv); }
int cmd_colour(char** argv, char*) { return cmd_not_available(nullptr, argv); }
int cmd_log(HWND window, char** argv, char*, char*, char*) {
  return cmd_not_available(window, argv);
}
