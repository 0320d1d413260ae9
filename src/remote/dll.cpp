#include "remote/dll.h"

void dll_call(int) {}

// Commands: not yet available; each reports itself through script_error and fails. The
// lock's "disable /dll" covers the command and the identifier alike.
#include "commands/command_common.h"
#include "script/command.h"
#include "script/identifier.h"
#include "ui/lock.h"
int cmd_dll(HWND window, char** argv, char*, char*, char*, char**, int, int, event_frame_rec*,
            line_list*, intptr_t, script_file_rec*) {
  if (lock_disabled(LOCK_DLL)) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_LOCKED);
  return cmd_not_available(window, argv);
}

int id_dll(HWND, line_list*, line_list* word, char*, char*, char*, identifier_run*) {
  if (lock_disabled(LOCK_DLL)) {
    identifier_error(IDERR_LOCKED, "dll");
    return 0;
  }
  return identifier_not_available(word);
}
