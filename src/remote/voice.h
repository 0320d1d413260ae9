// Voice commands.
#pragma once

// Stops voice commands (shut-down).
void vcmd_stop();

// Activates (1) or deactivates (0) the voice-command menu when the active window changes.
void vcmd_menu_activate(int on);

#include <windows.h>
// Commands (handler convention: commands/command_common.h). Not yet available.
int cmd_vcmd(HWND window, char** argv, char* a, char* b, int code);

#include "script/identifier.h"
// Identifier handlers (convention: script/identifier.h). Not yet available.
int id_vc(ID_HANDLER_ARGS);
int id_vcmd(ID_HANDLER_ARGS);
int id_vcmdver(ID_HANDLER_ARGS);
int id_vcmdstat(ID_HANDLER_ARGS);
