// The frame's chrome: /background, /dqwindow and /tray.
#include "commands/handlers.h"
#include "commands/window_commands.h"

// Not yet available: each reports itself through script_error and fails.
int cmd_background(HWND window, char** argv, char*, char*) {
  return cmd_not_available(window, argv);
}
int cmd_dqwindow(HWND window, char** argv, char*) { return cmd_not_available(window, argv); }
int cmd_tray(char** argv) { return cmd_not_available(nullptr, argv); }
