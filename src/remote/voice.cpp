#include "remote/voice.h"

void vcmd_stop() {}

// Not yet available: voice commands come with their own feature.
void vcmd_menu_activate(int) {}

// Commands: not yet available; each reports itself through script_error and fails.
#include "commands/command_common.h"
int cmd_vcmd(HWND window, char** argv, char*, char*, int) {
  return cmd_not_available(window, argv);
}

ID_HANDLER_STUB(id_vc)
ID_HANDLER_STUB(id_vcmd)
ID_HANDLER_STUB(id_vcmdver)
ID_HANDLER_STUB(id_vcmdstat)
