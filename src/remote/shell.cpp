/*
 * Writes the registry entries that make the shell open chat files and, when new_shell is set, irc:
 * links by starting this program and handing the file or link over DDE to the Connect topic; it
 * also writes the uninstall values. It fills the browser and mail program paths from the shell's
 * open commands, using shell_command_exe_path to pick the program path out of each command line. A
 * mail address is handed to the mail program only after mail_address_safe accepts it.
 * address_class sorts text into numeric addresses, wildcard masks and other text.
 */
#include "remote/shell.h"

#include <cstdio>
#include <cstring>

#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "remote/dde.h"
#include "ui/uninstall.h"
#include "ui/url_list.h"

namespace {

// Creates (or opens) a key under HKEY_CLASSES_ROOT and sets its default text value.
int shell_class_value(const char* key, const char* value) {
  HKEY handle;
  if (RegCreateKeyA(HKEY_CLASSES_ROOT, key, &handle) != ERROR_SUCCESS) return 0;
  LONG result = RegSetValueA(handle, nullptr, REG_SZ, value, static_cast<DWORD>(strlen(value) + 1));
  RegCloseKey(handle);
  return result == ERROR_SUCCESS;
}

// Creates (or opens) a key under HKEY_LOCAL_MACHINE and sets one value of it.
int shell_machine_value(const char* key, const char* name, DWORD type, const void* data,
                        DWORD size) {
  HKEY handle;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, const_cast<char*>(""), 0, KEY_WRITE, nullptr,
                      &handle, nullptr) != ERROR_SUCCESS)
    return 0;
  LONG result = RegSetValueExA(handle, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(handle);
  return result == ERROR_SUCCESS;
}

int shell_machine_text(const char* key, const char* name, const char* value) {
  return shell_machine_value(key, name, REG_SZ, value, static_cast<DWORD>(strlen(value) + 1));
}

}  // namespace

int shell_register() {
  char path[MAX_PATH] = "";
  str_copy(path, program_file, sizeof path);
  if (!path[0]) return 0;
  // The path is lower-cased and quoted so that a path with blanks stays one word in the registered
  // commands.
  CharLowerA(path);
  char quoted[MAX_PATH + 16];
  snprintf(quoted, sizeof quoted, "\"%s\"", path);
  // An empty DDE service name falls back to a fixed name.
  const char* service = dde_service_name[0] ? dde_service_name : "Varn";
  if (new_shell) {
    char uninstall[MAX_PATH + 32];
    snprintf(uninstall, sizeof uninstall, "\"%s\" -uninstall", path);
    uninstall_key_set_value("DisplayName", "Varn");
    uninstall_key_set_value("UninstallString", uninstall);
  }
  // Each row is a key under HKEY_CLASSES_ROOT and its default value. The two extensions point at
  // the ChatFile class, whose ddeexec entries hand the opened file (%1) to the service's Connect
  // topic. Writing stops at the first failure, and rows written before it stay written.
  const char* const rows[][2] = {
      {".cha", "ChatFile"},
      {".chat", "ChatFile"},
      {"ChatFile", "Chat File"},
      {"ChatFile\\DefaultIcon", quoted},
      {"ChatFile\\Shell\\open\\command", quoted},
      {"ChatFile\\Shell\\open\\ddeexec", "%1"},
      {"ChatFile\\Shell\\open\\ddeexec\\Application", service},
      {"ChatFile\\Shell\\open\\ddeexec\\ifexec", "%1"},
      {"ChatFile\\Shell\\open\\ddeexec\\Topic", "Connect"},
  };
  for (const auto& row : rows)
    if (!shell_class_value(row[0], row[1])) return 0;
  if (!new_shell) return 1;
  const char* irc = "Software\\Classes\\irc";
  const unsigned char edit_flags[4] = {2, 0, 0, 0};
  // An empty "URL Protocol" value is what marks a class key as a URL scheme for the shell.
  if (!shell_machine_text(irc, nullptr, "URL:IRC Protocol") ||
      !shell_machine_value(irc, "EditFlags", REG_BINARY, edit_flags, sizeof edit_flags) ||
      !shell_machine_text(irc, "URL Protocol", ""))
    return 0;
  const char* const machine_rows[][2] = {
      {"Software\\Classes\\irc\\DefaultIcon", quoted},
      {"Software\\Classes\\irc\\Shell\\open\\command", quoted},
      {"Software\\Classes\\irc\\Shell\\open\\ddeexec", "%1"},
      {"Software\\Classes\\irc\\Shell\\open\\ddeexec\\Application", service},
      {"Software\\Classes\\irc\\Shell\\open\\ddeexec\\ifexec", "%1"},
      {"Software\\Classes\\irc\\Shell\\open\\ddeexec\\Topic", "Connect"},
  };
  for (const auto& row : machine_rows)
    if (!shell_machine_text(row[0], nullptr, row[1])) return 0;
  return 1;
}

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
  // "\"C:\\Mail\\mail.exe\" /x" yields the path inside the quotes. "C:\\Mail Tools\\mail.exe -x"
  // ends at the first blank after ".exe", so blanks before it are kept.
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
  // An empty or too long path, or one that names no existing file, leaves out untouched.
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
    // The query may fill the buffer without a terminator, so the last byte is forced to NUL.
    command[sizeof command - 1] = 0;
    shell_command_exe_path(command, out);
  }
  RegCloseKey(open);
}

}  // namespace

void mail_program_default(char* path) {
  if (!path) return;
  // A set path that still names a file is kept, lower-cased. Otherwise it is cleared and the
  // mailto open command is tried, then the .sta one.
  if (path[0]) {
    CharLowerA(path);
    if (file_exists(path, FILE_PLAIN)) return;
    path[0] = 0;
  }
  shell_open_command("mailto\\shell\\open", path);
  if (!path[0]) shell_open_command(".sta\\shell\\open", path);
}

int mail_address_safe(const char* address) {
  if (!address || !address[0]) return 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(address); *p; p++) {
    // Blanks and control bytes, DEL, quotes, "$", "%" and "|" are refused; bytes above 127 pass.
    if (*p <= ' ' || *p == 127 || *p == '"' || *p == '$' || *p == '%' || *p == '|') return 0;
  }
  return 1;
}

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
  if (!mail_address_safe(address)) {
    sound_beep(0);
    return;
  }
  // With no mail program the mailto: link goes to open_url instead.
  if (!mail_program_path[0]) {
    char target[TEXT_MAX];
    snprintf(target, sizeof target, "mailto:%s", address);
    open_url(target, 2);
    return;
  }
  CharLowerA(mail_program_path);
  char parameters[TEXT_MAX + 40];
  if (strstr(mail_program_path, "winpm")) {
    // The three bytes of "-T " are written without a terminator, and the quoted address is written
    // right after them.
    memcpy(parameters, "-T ", 3);
    url_parameter_quote(address, parameters + 3, sizeof parameters - 3);
  } else {
    char target[TEXT_MAX];
    snprintf(target, sizeof target, "mailto:%s", address);
    url_parameter_quote(target, parameters, sizeof parameters);
  }
  INT_PTR result = reinterpret_cast<INT_PTR>(ShellExecuteA(
      main_window, "open", mail_program_path, parameters, program_folder, SW_SHOWNORMAL));
  // ShellExecuteA returns a value above 32 on success; anything else beeps.
  if (result <= 32) sound_beep(0);
}
