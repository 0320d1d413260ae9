// COM objects of the scripts.
#pragma once

// Releases every open COM object (shut-down).
void com_close_all();

#include <windows.h>
// Commands (handler convention: commands/command_common.h). Not yet available.
int cmd_comopen(HWND window, char** argv, char* a, char* b, int show);
int cmd_comclose(HWND window, char** argv, char* a, char* b, int show);
int cmd_comreg(HWND window, char** argv, char* a, char* b, int show);

#include "script/identifier.h"
// Identifier handlers (convention: script/identifier.h). Not yet available.
int id_comerr(ID_HANDLER_ARGS);
int id_com(ID_HANDLER_ARGS);
