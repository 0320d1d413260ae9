#include "remote/shell.h"

#include <cstdio>
#include <cstring>

#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "ui/url_list.h"

char browser_path[MAX_PATH];
char mail_program_path[MAX_PATH];

void mail_program_default(char*) {}

int shell_register() { return 0; }

int address_class(const char* text) {
  int dots = 0, digits = 0, wild = 0;
  for (const char* p = text ? text : ""; *p; p++) {
    if (*p == '.')
      dots++;
    else if (*p >= '0' && *p <= '9')
      digits++;
    else if (*p == '*' || *p == '?')
      wild = 1;
    else
      return 0;
  }
  if (!wild) return dots == 3 && digits ? 1 : 0;
  return digits ? 1 : 2;
}

void shell_command_exe_path(const char* command_line, char* out) {
  if (!command_line || !out) return;
  char path[MAX_PATH + 2];
  const char* start = command_line;
  if (*start == '"') start++;
  const char* quote = strchr(start, '"');
  size_t length;
  if (quote) {
    length = static_cast<size_t>(quote - start);
  } else {
    const char* exe = str_find_nocase(start, ".exe");
    if (!exe) return;
    const char* blank = strchr(exe, ' ');
    length = blank ? static_cast<size_t>(blank - start) : strlen(start);
  }
  if (length == 0 || length >= MAX_PATH) return;
  memcpy(path, start, length);
  path[length] = 0;
  if (!file_exists(path, FILE_PLAIN)) return;
  CharLowerA(path);
  str_copy(out, path, MAX_PATH);
}

namespace {

// The default value of HKEY_CLASSES_ROOT\<key>\command as a program path into out.
void shell_open_command(const char* key, char* out) {
  HKEY open;
  if (RegOpenKeyA(HKEY_CLASSES_ROOT, key, &open) != ERROR_SUCCESS) return;
  char command[1049];
  LONG size = sizeof command;
  if (RegQueryValueA(open, "command", command, &size) == ERROR_SUCCESS) {
    command[sizeof command - 1] = 0;
    shell_command_exe_path(command, out);
  }
  RegCloseKey(open);
}

}  // namespace

void browser_default_command() {
  if (browser_path[0]) {
    CharLowerA(browser_path);
    if (file_exists(browser_path, FILE_PLAIN)) return;
    browser_path[0] = 0;
  }
  shell_open_command("http\\shell\\open", browser_path);
  if (!browser_path[0]) shell_open_command("htmlfile\\shell\\open", browser_path);
}

void mail_address_open(const char* address) {
  if (!address || !address[0]) {
    sound_beep(0);
    return;
  }
  if (!mail_program_path[0]) {
    char target[TEXT_MAX];
    snprintf(target, sizeof target, "mailto:%s", address);
    open_url(target, 2);
    return;
  }
  CharLowerA(mail_program_path);
  char parameters[TEXT_MAX + 40];
  if (strstr(mail_program_path, "winpm")) {
    memcpy(parameters, "-T ", 3);
    url_parameter_quote(address, parameters + 3, sizeof parameters - 3);
  } else {
    char target[TEXT_MAX];
    snprintf(target, sizeof target, "mailto:%s", address);
    url_parameter_quote(target, parameters, sizeof parameters);
  }
  INT_PTR result = reinterpret_cast<INT_PTR>(ShellExecuteA(
      main_window, "open", mail_program_path, parameters, program_folder, SW_SHOWNORMAL));
  if (result <= 32) sound_beep(0);
}
