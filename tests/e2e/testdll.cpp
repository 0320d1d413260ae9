// A DLL for the tests of /dll and $dll: one procedure per result kind, a procedure that
// hands back a command, one that waits for a file before it returns, and records of
// LoadDll and UnloadDll.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "remote/dll_api.h"

namespace {

int loads = 0;
int refuse_idle_unload = 0;
varn_load_info seen = {};
HMODULE self = nullptr;

// A file beside the DLL.
void beside(const char* name, char* out) {
  GetModuleFileNameA(self, out, MAX_PATH);
  char* slash = strrchr(out, '\\');
  strcpy(slash ? slash + 1 : out, name);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) self = module;
  return TRUE;
}

#define PROC(name) \
  extern "C" __declspec(dllexport) int WINAPI name(HWND frame, HWND window, char* data, \
                                                   char* parms, BOOL show, BOOL nopause)
#define UNUSED (void)frame, (void)window, (void)data, (void)parms, (void)show, (void)nopause

extern "C" __declspec(dllexport) void WINAPI LoadDll(varn_load_info* info) {
  loads++;
  seen = *info;
}

extern "C" __declspec(dllexport) int WINAPI UnloadDll(int timeout) {
  char path[MAX_PATH];
  beside("unload.txt", path);
  FILE* f = fopen(path, "ab");
  if (f) {
    fprintf(f, "unload %d\n", timeout);
    fclose(f);
  }
  return timeout && refuse_idle_unload ? 0 : 1;
}

// From now on UnloadDll refuses the idle unload.
PROC(refuse) {
  UNUSED;
  refuse_idle_unload = 1;
  return 1;
}
PROC(zero) { UNUSED; return 0; }
PROC(one) { UNUSED; strcpy(data, "not shown"); return 1; }
PROC(three) {
  UNUSED;
  char copy[VARN_DLL_BUFFER];
  snprintf(copy, sizeof copy, "got %s", data);
  strcpy(data, copy);
  return 3;
}
// The load structure as the DLL saw it, the window handle checked against the caller's.
PROC(info) {
  UNUSED;
  snprintf(data, VARN_DLL_BUFFER, "%lu.%lu %d %d %d", seen.version & 0xFFFF, seen.version >> 16,
           seen.window == frame && IsWindow(frame) ? 1 : 0, seen.keep, loads);
  return 3;
}
// The data text is a command line; parms gets the text after the first "|".
PROC(two) {
  UNUSED;
  char* bar = strchr(data, '|');
  if (bar) {
    *bar = 0;
    strcpy(parms, bar + 1);
  }
  return 2;
}
PROC(join) {
  UNUSED;
  strcpy(data, "/join #z");
  return 2;
}
PROC(flags) {
  UNUSED;
  snprintf(data, VARN_DLL_BUFFER, "show=%d nopause=%d empty=%d", show ? 1 : 0, nopause ? 1 : 0,
           parms[0] == 0);
  return 3;
}
// Runs the program's messages until "release.txt" appears beside the DLL (at most 25 s).
PROC(slow) {
  UNUSED;
  char path[MAX_PATH], started[MAX_PATH];
  beside("release.txt", path);
  beside("started.txt", started);
  FILE* f = fopen(started, "wb");
  if (f) fclose(f);
  DWORD end = GetTickCount() + 25000;
  while (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES && GetTickCount() < end) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  strcpy(data, "slow done");
  return 3;
}
