// DLL calls of the scripts.
#pragma once

// flag 0: one idle second for every loaded DLL; flag 1: unload every DLL (shut-down).
void dll_call(int flag);

#include <windows.h>
#include <cstdint>
struct event_frame_rec;
struct line_list;
struct script_file_rec;
// Commands (handler convention: commands/command_common.h). Not yet available.
int cmd_dll(HWND window, char** argv, char* a, char* b, char* l, char** last_return, int send,
            int show, event_frame_rec* frame, line_list* locals, intptr_t eval_value,
            script_file_rec* file);

#include "script/identifier.h"
// Identifier handlers (convention: script/identifier.h). Not yet available.
int id_dll(ID_HANDLER_ARGS);
