// The help file: opened at a key, its contents or a topic, and reported when it is missing.
// It stands apart from the other file code because its report reads the string table.
#include <windows.h>

#include <cstdio>

#include "core/app.h"
#include "core/help.h"
#include "core/settings.h"
#include "core/util.h"

void (*help_missing_report)(const char* text) = nullptr;

void help_file_path(char* out) { snprintf(out, MAX_PATH, "%svarn.hlp", program_folder); }

namespace {

enum { STR_UNABLE_TO_OPEN = 3850 };   // "* Unable to open '%s'"

// 1 when the help file is there; otherwise the missing file is reported.
int help_file_ready(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return 1;
  if (help_missing_report) {
    char format[TEXT_MAX], text[TEXT_MAX + MAX_PATH];
    string_table_get(STR_UNABLE_TO_OPEN, format);
    snprintf(text, sizeof text, format, path);
    help_missing_report(text);
  }
  return 0;
}

}  // namespace

void help_show(const char* key) {
  char path[MAX_PATH];
  help_file_path(path);
  if (!help_file_ready(path)) return;
  if (key && *key)
    WinHelpA(main_window, path, HELP_PARTIALKEY, reinterpret_cast<ULONG_PTR>(key));
  else
    WinHelpA(main_window, path, HELP_CONTENTS, 0);
}

int help_show_topic(unsigned long topic) {
  char path[MAX_PATH];
  help_file_path(path);
  if (!help_file_ready(path)) return 0;
  WinHelpA(main_window, path, HELP_CONTEXT, topic);
  return 1;
}
