#include "commands/script_commands.h"

#include "commands/handlers.h"
#include "script/command.h"

int cmd_return(char** argv, char* l) {
  l[0] = 0;
  argv_join(1, l, argv, COMMAND_BUFFER_CLEARED);
  return COMMAND_RETURNED;
}

// Not yet available: each reports itself through script_error and fails.
int cmd_flushini(char** argv, char*) { return cmd_not_available(nullptr, argv); }
int cmd_copy(HWND window, char** argv, char*, char*, int) {
  return cmd_not_available(window, argv);
}
int cmd_remove(HWND window, char** argv, char*, char*, int) {
  return cmd_not_available(window, argv);
}
int cmd_rename(HWND window, char** argv, char*, char*, int) {
  return cmd_not_available(window, argv);
}
int cmd_mkdir(char** argv, char*, char*, int) { return cmd_not_available(nullptr, argv); }
int cmd_run(char** argv, char*, char*) { return cmd_not_available(nullptr, argv); }
int cmd_help(char** argv, char*, char*, int) { return cmd_not_available(nullptr, argv); }
int cmd_beep(char** argv) { return cmd_not_available(nullptr, argv); }
int cmd_speak(char** argv, char*) { return cmd_not_available(nullptr, argv); }
int cmd_dde(char** argv, char*) { return cmd_not_available(nullptr, argv); }
int cmd_dcc(HWND window, char** argv, char*, char*, int, int, event_frame_rec*) {
  return cmd_not_available(window, argv);
}
int cmd_fserve(char** argv, char*, char*, int, int) { return cmd_not_available(nullptr, argv); }
int cmd_resetidle(char** argv) { return cmd_not_available(nullptr, argv); }
