#include "remote/com.h"

void com_close_all() {}

// Commands: not yet available; each reports itself through script_error and fails.
#include "commands/command_common.h"
int cmd_comopen(HWND window, char** argv, char*, char*, int) {
  return cmd_not_available(window, argv);
}
int cmd_comclose(HWND window, char** argv, char*, char*, int) {
  return cmd_not_available(window, argv);
}
int cmd_comreg(HWND window, char** argv, char*, char*, int) {
  return cmd_not_available(window, argv);
}

ID_HANDLER_STUB(id_comerr)
ID_HANDLER_STUB(id_com)
