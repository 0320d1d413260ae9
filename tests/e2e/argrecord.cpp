// A stand-in for a program the client starts (a web browser, a mail program): it writes its
// parameters, one a line, to "args.txt" next to itself, so that a test sees exactly how it
// was started.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 1;
  char* slash = strrchr(path, '\\');
  if (!slash || static_cast<size_t>(slash - path) + 10 >= MAX_PATH) return 1;
  strcpy(slash + 1, "args.txt");
  FILE* file = fopen(path, "wb");
  if (!file) return 1;
  for (int i = 1; i < argc; i++) fprintf(file, "%s\n", argv[i]);
  fclose(file);
  return 0;
}
