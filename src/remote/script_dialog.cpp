#include "remote/script_dialog.h"

int script_dialog_pump(MSG*) { return 0; }
void script_dialog_close_all() {}

// Commands: not yet available; each reports itself through script_error and fails.
#include "commands/command_common.h"
int cmd_dialog(char** argv, char*, char*, line_list*, script_file_rec*) {
  return cmd_not_available(nullptr, argv);
}
int cmd_did(char** argv, char*, char*, int) { return cmd_not_available(nullptr, argv); }

ID_HANDLER_STUB(id_dialog)
ID_HANDLER_STUB(id_did)
ID_HANDLER_STUB(id_didwm)
ID_HANDLER_STUB(id_didtok)
