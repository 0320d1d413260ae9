// Custom script dialogs.
#pragma once
#include <windows.h>

// Gives the modeless script dialogs a turn at a message; 1 when one took it.
int script_dialog_pump(MSG* message);
// Closes every script dialog (shut-down).
void script_dialog_close_all();

struct line_list;
struct script_file_rec;
// Commands (handler convention: commands/command_common.h). Not yet available.
int cmd_dialog(char** argv, char* a, char* b, line_list* locals, script_file_rec* file);
int cmd_did(char** argv, char* a, char* b, int code);

#include "script/identifier.h"
// Identifier handlers (convention: script/identifier.h). Not yet available.
int id_dialog(ID_HANDLER_ARGS);
int id_did(ID_HANDLER_ARGS);
int id_didwm(ID_HANDLER_ARGS);
int id_didtok(ID_HANDLER_ARGS);
