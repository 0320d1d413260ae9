// Agent character.
#pragma once

// Reads sections [agent] and [speak] at start-up.
void agent_load_settings();

// Shows or hides the characters with auto-hide as the frame is shown.
void agent_sync_visibility();
// Start-up: asks the agent server for its version; notes it as not installed on "0".
void agent_check_installed();
// Timers 134 (kind 0) and 137 (kind 1).
void agent_timer(int kind);
// Shut-down: unloads the character, saves changed settings, frees the command list.
void agent_shutdown();

#include <windows.h>
// Commands (handler convention: commands/command_common.h). Not yet available.
int agent_command(HWND window, char** argv, char* a, char* b, int code);

#include "script/identifier.h"
// Identifier handlers (convention: script/identifier.h). Not yet available.
int id_agent(ID_HANDLER_ARGS);
int id_agentver(ID_HANDLER_ARGS);
int id_agentstat(ID_HANDLER_ARGS);

// Removes the speech tags that text from other users may not carry ("\spd=...\",
// "\pit=...\", "\vol=...\", "\pau=...\", "\chr=...\", "\ctx=...\", "\emp\", "\rst\"),
// in place; the names are found without regard to case.
void agent_tags_strip(char* text);
