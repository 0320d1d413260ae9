#include "commands/remote_commands.h"

#include "commands/handlers.h"

// Not yet available: each reports itself through script_error and fails.
int cmd_load(HWND window, char** argv, char*, char*, int, int) {
  return cmd_not_available(window, argv);
}
int cmd_unload(HWND window, char** argv, char*, char*, int) {
  return cmd_not_available(window, argv);
}
int cmd_save(HWND window, char** argv, char*, char*, int) {
  return cmd_not_available(window, argv);
}
int cmd_saveini() {
  static char name[] = "saveini";
  char* argv[] = {name, nullptr};
  return cmd_not_available(nullptr, argv);
}
int cmd_enable(HWND window, char** argv, char*, char*, int) {
  return cmd_not_available(window, argv);
}
int cmd_groups(HWND window, char** argv, char*, char*) { return cmd_not_available(window, argv); }
int cmd_ctcps(HWND window, char** argv, int) { return cmd_not_available(window, argv); }
int cmd_events(HWND window, char** argv, int) { return cmd_not_available(window, argv); }
int cmd_remote(HWND window, char** argv, char*, int) { return cmd_not_available(window, argv); }
