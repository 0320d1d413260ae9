// DLL calls of the scripts.
#pragma once

#include <windows.h>
#include <cstdint>

// One loaded DLL.
struct dll_rec {
  char path[MAX_PATH];   // full path as loaded
  HMODULE module;
  int keep;              // 1: stays loaded after a call (LoadDll may clear it)
  int idle;              // one-second ticks since the last call
  int busy;              // procedures of the DLL running now; never freed while above 0
  int unload_pending;    // an unload was asked for while busy: done when busy falls to 0
  dll_rec* next;
};
extern dll_rec* dll_list;

// Seconds without calls after which an idle DLL is offered UnloadDll(1).
constexpr int DLL_IDLE_UNLOAD = 600;

// flag 0: one idle second for every loaded DLL; flag 1: unload every DLL (shut-down).
void dll_call(int flag);
// Calls UnloadDll (with idle_unload) when exported; with idle_unload 1 a result of 0 keeps
// the DLL. Otherwise the DLL is freed and its record unlinked and freed; a DLL whose
// procedure runs is only marked, and freed when the procedure returns. 1 when freed now.
int dll_unload(dll_rec* rec, int idle_unload);
// The loaded DLL of a name: by full path, or by file name when the name has no folder.
dll_rec* dll_find(const char* name);
// The absolute path of a DLL name (relative names are taken from the program folder) into
// out (MAX_PATH bytes); 0 when it does not fit.
int dll_path_absolute(const char* name, char* out);
// The version field of the load structure for a version text "major.minor": the major
// number in the low 16 bits, the minor in the high 16 bits.
DWORD dll_version_word(const char* version);

struct event_frame_rec;
struct line_list;
struct script_file_rec;
// Commands (handler convention: commands/command_common.h). `depth` is the nesting depth of
// the run of /dll: a command the DLL hands back runs one deeper, so that a command that calls
// the DLL again stops where the executor's depth limit stops any nesting.
int cmd_dll(HWND window, char** argv, char* a, char* b, char* l, char** last_return, int send,
            int show, event_frame_rec* frame, line_list* locals, intptr_t eval_value,
            script_file_rec* file, int depth = 0);

#include "script/identifier.h"
// Identifier handlers (convention: script/identifier.h).
int id_dll(ID_HANDLER_ARGS);
