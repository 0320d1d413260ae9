// The uninstaller's finishing program. Started as
//   vaunst_N.exe HANDLE "PROGRAM PATH"
// it waits for the uninstalling process (HANDLE, inherited) to end, deletes the program file
// and its folder when that is empty, and marks itself for deletion.
#include <windows.h>

#include <cstdlib>
#include <cstring>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (__argc < 3) return 1;
  HANDLE program = reinterpret_cast<HANDLE>(
      static_cast<uintptr_t>(std::strtoull(__argv[1], nullptr, 10)));
  const char* path = __argv[2];
  if (program) {
    WaitForSingleObject(program, INFINITE);
    CloseHandle(program);
  }
  // The system may hold the file of an ended process for a moment longer.
  for (int attempt = 0; attempt < 100; attempt++) {
    if (DeleteFileA(path) || GetLastError() == ERROR_FILE_NOT_FOUND) break;
    Sleep(100);
  }
  char folder[MAX_PATH];
  if (std::strlen(path) < sizeof folder) {
    std::strcpy(folder, path);
    char* cut = std::strrchr(folder, '\\');
    if (cut) {
      *cut = 0;
      RemoveDirectoryA(folder);
    }
  }
  char self[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  if (n && n < sizeof self) MoveFileExA(self, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  return 0;
}
