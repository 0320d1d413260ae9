/*
 * Carries out the script commands that touch files, programs, help and the idle timer. A file or
 * folder argument is read by path_argument, which takes a name with no folder as one in the
 * program folder. The file commands check each path with script_file_refused before touching the
 * disk, and they report results through message_print using string-table formats. /copy first
 * gathers source and target pairs, either from a wildcard search or from one file, and then writes
 * each pair through file_copy_safe. /run starts .exe and .com files with CreateProcess and falls
 * back to ShellExecute. /beep restarts the main window's beep timer and sets the shared
 * beep_counter and beep_running.
 */
#include "commands/script_commands.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <shellapi.h>

#include "commands/command_common.h"
#include "commands/window_commands.h"
#include "core/app.h"
#include "core/ids.h"
#include "core/settings.h"
#include "core/util.h"
#include "remote/dde.h"
#include "remote/editbox_input.h"
#include "script/command.h"
#include "ui/lock.h"
#include "script/file_access.h"

// l is cleared first, so a /return with no parameters leaves an empty value.
int cmd_return(char** argv, char* l) {
  l[0] = 0;
  argv_join(1, l, argv, COMMAND_BUFFER_CLEARED);
  return COMMAND_RETURNED;
}

namespace {

// Reads a file or folder name (quotes allowed) at argv[index]; a name without a folder is
// taken in the program folder. Returns the index of the next word, -1 when there is none.
int path_argument(char** argv, int index, char* path) {
  // last is the index of the final word the name used, so a quoted name spread over several words
  // is skipped as a whole.
  char name[TEXT_MAX];
  int last = argv_quoted_token(argv, index, name, sizeof name, 0);
  // A name that argv_word reduces to nothing counts as missing, just like having no word at all.
  if (last < 0 || !argv_word(name)[0]) return -1;
  path_compose_default(path, argv_word(name));
  return last + 1;
}

// The format may use one or two %s; a null second becomes "" so a one-%s format still gets a valid
// argument. The buffer has room for the format text plus two full paths.
void message_print(HWND window, int id, const char* first, const char* second) {
  char format[TEXT_MAX];
  char text[TEXT_MAX + 2 * MAX_PATH];
  std::snprintf(text, sizeof text, string_table_get(id, format), first, second ? second : "");
  command_info_print(window, text);
}

// Only the part after the last backslash is searched, so "C:\a*\b.txt" has no wildcards while
// "C:\a\*.txt" does.
bool has_wildcards(const char* path) {
  const char* base = std::strrchr(path, '\\');
  return std::strpbrk(base ? base : path, "*?") != nullptr;
}

// The trailing backslash is kept, so "C:\x\y.txt" gives "C:\x\" and a file name can be appended
// directly. A path with no backslash gives "".
std::string folder_of(const char* path) {
  const char* slash = std::strrchr(path, '\\');
  return slash ? std::string(path, static_cast<size_t>(slash + 1 - path)) : std::string();
}

}  // namespace

int file_copy_safe(const char* source, const char* target, int append) {
  if (!file_exists(source, FILE_PLAIN)) return FILE_COPY_NO_SOURCE;
  if (file_is_same(source, target)) return FILE_COPY_SAME_FILE;
  std::string folder = folder_of(target);
  char temp[MAX_PATH];
  // The temporary file is created in the target's own folder (or "." when the target has none), so
  // the final MoveFileExA is normally a rename on the same volume. GetTempFileNameA with 0 creates
  // the empty file itself.
  if (!GetTempFileNameA(folder.empty() ? "." : folder.c_str(), "vcp", 0, temp)) return FILE_COPY_NO_TARGET;
  int result = 0;
  // With append, the old target is copied in first and the source is then added after it (last
  // argument 1).
  if (append && file_exists(target, FILE_PLAIN)) result = file_copy(target, temp, 0);
  if (result == 0) result = file_copy(source, temp, 1);
  if (result == 0 && !MoveFileExA(temp, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
    result = FILE_COPY_NO_TARGET;
  // The temporary file is removed after any failure; after success it has already become the
  // target.
  if (result != 0) DeleteFileA(temp);
  return result;
}

int cmd_copy(HWND window, char** argv, char*, char*, int show) {
  int index = 1;
  const char* group = nullptr;
  // An optional switch group may come before the two paths.
  if (argv[index] && argv_is_switch(argv[index])) group = argv[index++];
  char from[MAX_PATH], to[MAX_PATH];
  index = path_argument(argv, index, from);
  if (index < 0 || path_argument(argv, index, to) < 0)
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  // A refused path ends the command with 0 and no message here.
  if (script_file_refused("/copy", from) || script_file_refused("/copy", to)) return 0;
  int overwrite = argv_switch_has(group, 'o');
  int append = argv_switch_has(group, 'a');

  // The files to copy, each with its target.
  std::vector<std::pair<std::string, std::string>> copies;
  // With wildcards the target is taken as a folder: each matching file keeps its name there, and
  // subfolders are skipped.
  if (has_wildcards(from)) {
    std::string source_folder = folder_of(from);
    std::string target_folder = to;
    // "C:\out" becomes "C:\out\" so that each file name can be appended.
    if (!target_folder.empty() && target_folder.back() != '\\') target_folder += '\\';
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(from, &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        copies.emplace_back(source_folder + found.cFileName, target_folder + found.cFileName);
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
  } else if (file_exists(from, FILE_PLAIN)) {
    std::string target = to;
    // A single file copied onto an existing folder goes into it under its own name: from
    // "C:\a\b.txt" to "D:\x" gives "D:\x\b.txt".
    if (file_exists(to, FILE_FOLDER)) {
      const char* base = std::strrchr(from, '\\');
      if (target.back() != '\\') target += '\\';
      target += base ? base + 1 : from;
    }
    copies.emplace_back(from, target);
  }
  // This covers both a wildcard that matched no file and a plain source that does not exist.
  if (copies.empty()) return script_error(nullptr, argv[0], from, SCRIPT_ERROR_NO_FILE);

  for (const auto& copy : copies) {
    const char* source = copy.first.c_str();
    const char* target = copy.second.c_str();
    // Without -o or -a, an existing target is left alone and reported, and the remaining copies
    // still go ahead.
    if (!overwrite && !append && file_exists(target, FILE_ANY)) {
      message_print(window, STR_COPY_EXISTS, target, nullptr);
      continue;
    }
    if (file_copy_safe(source, target, append) != 0)
      message_print(window, STR_COPY_FAILED, source, target);
    else if (show)
      message_print(window, STR_COPY_DONE, source, target);
  }
  // Failed copies are only printed, and the command still returns 1.
  return 1;
}

int cmd_remove(HWND window, char** argv, char*, char*, int show) {
  char path[MAX_PATH];
  if (path_argument(argv, 1, path) < 0) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  if (script_file_refused("/remove", path)) return 0;
  // Only plain files are removed; a missing file is reported as a message, not as a script error.
  if (!file_exists(path, FILE_PLAIN)) message_print(window, STR_REMOVE_MISSING, path, nullptr);
  else if (!DeleteFileA(path)) message_print(window, STR_REMOVE_FAILED, path, nullptr);
  else if (show) message_print(window, STR_REMOVE_DONE, path, nullptr);
  return 1;
}

int cmd_rename(HWND window, char** argv, char*, char*, int show) {
  char from[MAX_PATH], to[MAX_PATH];
  int index = path_argument(argv, 1, from);
  if (index < 0 || path_argument(argv, index, to) < 0)
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  if (script_file_refused("/rename", from) || script_file_refused("/rename", to)) return 0;
  // The source may be a file or a folder (FILE_ANY).
  if (!file_exists(from, FILE_ANY)) return script_error(nullptr, argv[0], from, SCRIPT_ERROR_NO_FILE);
  // MoveFile never replaces an existing file.
  if (!MoveFileA(from, to)) message_print(window, STR_RENAME_FAILED, from, to);
  else if (show) message_print(window, STR_RENAME_DONE, from, to);
  return 1;
}

int cmd_mkdir(char** argv, char*, char*, int code) {
  char path[MAX_PATH];
  if (path_argument(argv, 1, path) < 0) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  // The code selects the call and the message: 0 creates the folder, 1 removes it. The command
  // returns 1 even when the call fails.
  if (code == 0 ? !CreateDirectoryA(path, nullptr) : !RemoveDirectoryA(path))
    message_print(nullptr, code == 0 ? STR_MKDIR_FAILED : STR_RMDIR_FAILED, path, nullptr);
  return 1;
}

int cmd_flushini(char** argv, char*) {
  char path[MAX_PATH];
  if (path_argument(argv, 1, path) < 0) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  // When all three arguments are null, WritePrivateProfileStringA flushes the system's cached copy
  // of that ini file.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, path);
  return 1;
}

void run_command_line(const char* program, const char* parameters, char* out, size_t size) {
  if (!out || size == 0) return;
  // "C:\p\x.exe" with "-a b" gives "\"C:\p\x.exe\" -a b"; snprintf cuts a longer line to size - 1
  // characters.
  if (parameters && *parameters)
    std::snprintf(out, size, "\"%s\" %s", program, parameters);
  else
    std::snprintf(out, size, "\"%s\"", program);
}

int cmd_run(char** argv, char*, char* b) {
  // The lock is checked before any argument is read.
  if (lock_disabled(LOCK_RUN)) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_LOCKED);
  int index = 1;
  const char* group = nullptr;
  if (argv[index] && argv_is_switch(argv[index])) group = argv[index++];
  char name[TEXT_MAX];
  int last = argv_quoted_token(argv, index, name, sizeof name, 0);
  if (last < 0 || !argv_word(name)[0]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  // A name without a folder is the program folder's when it is there, else it is left for
  // the system to find.
  char file[MAX_PATH];
  path_compose_default(file, argv_word(name));
  // When the name is not found in the program folder, the bare name is kept so the system search
  // can find it.
  if (!file_exists(file, FILE_ANY)) str_copy(file, argv_word(name), sizeof file);
  b[0] = 0;
  if (argv[last + 1]) argv_join(last + 1, b, argv, COMMAND_BUFFER_CLEARED);
  const char* parameters = argv_word(b);
  // With -n the program starts minimised and does not take the focus.
  int show = argv_switch_has(group, 'n') ? SW_SHOWMINNOACTIVE : SW_SHOWNORMAL;
  // p: the program runs in its own folder rather than the program folder.
  std::string folder = argv_switch_has(group, 'p') ? folder_of(file) : std::string(program_folder);
  // An empty folder, as from -p with a path that has no backslash, is passed as null, so the
  // program gets the current folder.
  const char* directory = folder.empty() ? nullptr : folder.c_str();

  // Critical-error dialogs are suppressed while the program starts; the old mode is restored on
  // every path below.
  UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS);
  const char* dot = std::strrchr(file, '.');
  // Only .exe and .com are started directly; any other file, such as a document or .bat, goes to
  // ShellExecuteA.
  bool direct = dot && (_stricmp(dot, ".exe") == 0 || _stricmp(dot, ".com") == 0);
  bool started = false;
  if (direct) {
    // The program itself is named, and its parameters go to it as one string: no command
    // interpreter sees them.
    char command[TEXT_MAX + MAX_PATH + 4];
    run_command_line(file, parameters, command, sizeof command);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show);
    PROCESS_INFORMATION process = {};
    // A file that is not on disk is passed as null, so CreateProcessA finds the program from the
    // first token of the command line.
    const char* application = file_exists(file, FILE_PLAIN) ? file : nullptr;
    if (CreateProcessA(application, command, nullptr, nullptr, FALSE, 0, nullptr, directory, &startup,
                       &process)) {
      // Both handles are closed at once; the command does not wait for the program.
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
      started = true;
    }
  }
  // ShellExecuteA is also the fallback when CreateProcessA fails, and its result is not checked.
  if (!started)
    ShellExecuteA(main_window, "open", file, parameters[0] ? parameters : nullptr, directory, show);
  SetErrorMode(old_mode);
  return 1;
}

int cmd_beep(char** argv) {
  long count = option_get(OPT_BEEP_COUNT);
  long delay = option_get(OPT_BEEP_INTERVAL);
  // Only an integer word overrides the option value; a number that command_number rejects ends the
  // command with 0.
  if (argv[1] && is_integer(argv_word(argv[1])) &&
      !command_number(argv[0], argv_word(argv[1]), LONG_MIN, LONG_MAX, &count))
    return 0;
  if (argv[2] && is_integer(argv_word(argv[2])) &&
      !command_number(argv[0], argv_word(argv[2]), LONG_MIN, LONG_MAX, &delay))
    return 0;
  // Zero or negative values become 1, so at least one beep is counted and the interval is never 0.
  if (count < 1) count = 1;
  if (delay < 1) delay = 1;
  if (!main_window) return 1;
  // A running series is stopped and replaced; beep_running is set only when the new timer was
  // created.
  KillTimer(main_window, TIMER_BEEP);
  beep_running = 0;
  beep_counter = static_cast<int>(count);
  if (SetTimer(main_window, TIMER_BEEP, static_cast<UINT>(delay), nullptr)) beep_running = 1;
  return 1;
}

int cmd_help(char** argv, char* a, char* b, int code) {
  int index = 1;
  char path[MAX_PATH];
  // /winhelp (code 1) needs a help file path before the keyword.
  if (code == 1) {
    index = path_argument(argv, 1, path);
    if (index < 0) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  }
  a[0] = 0;
  if (argv[index]) argv_join(index, a, argv, COMMAND_BUFFER_CLEARED);
  const char* keyword = argv_word(a);
  if (code == 0) {
    help_show(keyword);
    return 1;
  }
  // WinHelpA receives a pointer to b as the partial key; with no keyword it opens the contents
  // instead.
  str_copy(b, keyword, COMMAND_BUFFER_CLEARED);
  if (b[0])
    WinHelpA(main_window, path, HELP_PARTIALKEY, reinterpret_cast<ULONG_PTR>(b));
  else
    WinHelpA(main_window, path, HELP_CONTENTS, 0);
  return 1;
}

// /speak text: the text goes to the speech program over DDE.
int cmd_speak(char** argv, char* a) {
  a[0] = 0;
  if (argv[1]) argv_join(1, a, argv, COMMAND_BUFFER_CLEARED);
  if (!a[0]) return script_error(nullptr, "speak", nullptr, SCRIPT_ERROR_PARAMETERS);
  return dde_speak(a);
}
int cmd_resetidle(char** argv) {
  // Without a number nothing changes.
  const char* word = argv[1] ? argv_word(argv[1]) : "";
  // Only words made entirely of digits count, so "-5" and "12a" change nothing.
  if (!*word || strspn(word, "0123456789") != strlen(word)) return 1;
  // A word longer than 9 digits is capped at 999999999 so it stays within range of a long:
  // "1234567890" gives 999999999.
  input_idle_set(strlen(word) > 9 ? 999999999L : strtol(word, nullptr, 10));
  return 1;
}
