// DCC commands: /dcc and /fserve.
#include "commands/handlers.h"
#include "commands/script_commands.h"

// Not yet available: each reports itself through script_error and fails.
int cmd_dcc(HWND window, char** argv, char*, char*, int, int, event_frame_rec*) {
  return cmd_not_available(window, argv);
}
int cmd_fserve(char** argv, char*, char*, int, int) { return cmd_not_available(nullptr, argv); }
