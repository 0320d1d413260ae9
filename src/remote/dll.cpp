#include "remote/dll.h"

void dll_call(int) {}

// Commands: not yet available; each reports itself through script_error and fails.
#include "commands/command_common.h"
int cmd_dll(HWND window, char** argv, char*, char*, char*, char**, int, int, event_frame_rec*,
            line_list*, intptr_t, script_file_rec*) {
  return cmd_not_available(window, argv);
}

ID_HANDLER_STUB(id_dll)
