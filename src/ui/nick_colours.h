// Nick colours.
#pragma once

// Reads [cnicks] at start-up.
void cnick_load();

void cnick_save();
void cnick_free_all();

#include <windows.h>
// Commands (handler convention: commands/handlers.h). Not yet available.
int cmd_cnick(HWND window, char** argv, char* a, char* b, int show);

#include "script/identifier.h"
// Identifier handlers (convention: script/identifier.h). Not yet available.
int id_cnick(ID_HANDLER_ARGS);
