/*
 * Handles the commands that load, unload and save alias, popup and remote files, and the commands
 * that switch script groups and the remote sections (CTCPs, events, raw). The switch group in
 * argv[1] picks the file kind, and the next parameter names the file, which is resolved to a full
 * path. Errors go to script_error for the executor to report. Confirmation messages come from the
 * string table and are printed in the command's window, or in Status when that window does not
 * take printed lines.
 */
#include "commands/remote_commands.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "commands/command_common.h"
#include "core/app.h"
#include "core/ids.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_text.h"
#include "irc/notify.h"
#include "remote/events.h"
#include "remote/popup_files.h"
#include "remote/script_files.h"
#include "script/alias.h"
#include "script/command.h"
#include "ui/colours.h"
#include "ui/nick_colours.h"
#include "script/file_access.h"

namespace {

// String-table ids (res/strings_events.rc).
enum {
  // Format strings are fetched by id. print_id and fail_with fill them with one detail string.
  STR_LOADED_ALIASES = 5401,
  STR_LOADED_POPUP = 5402,
  STR_LOADED_SCRIPT = 5403,
  STR_RELOADED_SCRIPT = 5404,
  STR_LOADED_USERS = 5405,
  STR_LOADED_VARIABLES = 5406,
  STR_LOAD_INVALID = 5407,
  STR_UNLOADED_ALIASES = 5408,
  STR_UNLOADED_SCRIPT = 5409,
  STR_UNLOAD_INVALID = 5410,
  STR_SAVED_POPUP = 5411,
  STR_SAVED_USERS = 5412,
  STR_SAVED_VARIABLES = 5413,
  STR_SAVE_INVALID = 5414,
  STR_GROUPS_ENABLED = 5415,
  STR_GROUPS_DISABLED = 5416,
  STR_GROUPS_UNCHANGED = 5417,
  STR_GROUPS_NONE = 5418,
  STR_GROUPS_FILE = 5419,
  STR_GROUPS_NAME = 5420,
  STR_GROUPS_EMPTY = 5421,
  STR_CTCPS_ON = 5422,
  STR_CTCPS_OFF = 5423,
  STR_EVENTS_ON = 5424,
  STR_EVENTS_OFF = 5425,
  STR_REMOTE_OFF = 5426,
  STR_REMOTE_ON = 5427,
};

// WM_FRAME_SCRIPTS_LOADED (core/ids.h) makes the frame run the LOAD and START events of
// newly loaded scripts.

HWND print_window(HWND window) { return window_is_printable(window) ? window : status_window; }

void print(HWND window, const char* text) {
  // Nothing is printed when neither the window nor a Status window exists.
  HWND target = print_window(window);
  if (target) window_print(target, text, colour_info);
}

void print_id(HWND window, int id, const char* detail = "") {
  char text[TEXT_MAX];
  // A null detail is passed as "" so the format always gets a string.
  snprintf(text, sizeof text, string_table_get(id), detail ? detail : "");
  print(window, text);
}

// A command's own error: left for the executor, which shows it with the line and stops.
int fail_with(int id, const char* detail = "") {
  char text[TEXT_MAX];
  snprintf(text, sizeof text, string_table_get(id), detail ? detail : "");
  // The formatted text itself is the error message, and the script_error result becomes the
  // command's result.
  return script_error(nullptr, text, nullptr, SCRIPT_ERROR_TEXT);
}

// The switch group of argv[1], or "" when there is none.
const char* switch_of(char** argv) {
  return argv[1] && argv_is_switch(argv[1]) ? argv_word(argv[1]) : "";
}

// The file name of argv[index] (quotes allowed) as a full path: in the program folder when it
// has no folder, and a folder without a drive ("sub\w.vrn", "..\w.vrn") completed from the
// current folder, as opening the file would. 0 when there is none.
int file_argument(char** argv, int index, char* out) {
  char name[MAX_PATH];
  // A negative result means no file name was found at that index.
  if (argv_quoted_token(argv, index, name, sizeof name, 0) < 0) return 0;
  const char* word = argv_word(name);
  if (!word[0]) return 0;
  // The composed path is kept when GetFullPathNameA fails or when the full path would not fit in
  // MAX_PATH.
  path_compose_default(out, word);
  char full[MAX_PATH];
  DWORD length = GetFullPathNameA(out, sizeof full, full, nullptr);
  if (length > 0 && length < sizeof full) str_copy(out, full, MAX_PATH);
  return 1;
}

// The file kinds of the switches: 'a' aliases, 'p' popups, and for 'r' the remote kinds.
enum { KIND_NONE = -1, KIND_ALIASES = 10, KIND_POPUPS = 11 };
int switch_kind(const char* group) {
  if (!group[0]) return KIND_NONE;
  // 'r' is checked first, and inside it u before v before s. So "-ruv" means users, and a bare
  // "-r" is invalid. Outside 'r', 'p' is checked before 'a'.
  if (argv_switch_has(group, 'r')) {
    if (argv_switch_has(group, 'u')) return SCRIPT_FILE_USERS;
    if (argv_switch_has(group, 'v')) return SCRIPT_FILE_VARIABLES;
    if (argv_switch_has(group, 's')) return SCRIPT_FILE_SCRIPT;
    return KIND_NONE;
  }
  if (argv_switch_has(group, 'p')) return KIND_POPUPS;
  if (argv_switch_has(group, 'a')) return KIND_ALIASES;
  return KIND_NONE;
}

// The popup kind named by the letter after "p" in a switch group ("s" status, "c" channel,
// "q" query, "n" nick list, "m" menu bar), or -1.
int popup_kind_of(const char* group) {
  // A lowercase 'p' is searched for first. OR-ing the next character with 0x20 lowercases a
  // letter. A 'p' at the end meets the terminator, which becomes 0x20 and gives -1.
  const char* p = strchr(group, 'p');
  if (!p) p = strchr(group, 'P');
  if (!p) return -1;
  switch (p[1] | 0x20) {
    case 's': return 0;
    case 'c': return 1;
    case 'q': return 2;
    case 'n': return 3;
    case 'm': return 4;
    default: return -1;
  }
}

// A loaded script file by the name given or by its full path.
script_file_rec* script_named(char** argv, int index, const char* path) {
  char name[MAX_PATH];
  if (argv_quoted_token(argv, index, name, sizeof name, 0) < 0) return nullptr;
  // The full path is tried first, then the name as typed.
  script_file_rec* file = script_file_find(path, SCRIPT_FILE_SCRIPT);
  return file ? file : script_file_find(argv_word(name), SCRIPT_FILE_SCRIPT);
}

}  // namespace

int cmd_load(HWND window, char** argv, char*, char*, int, int show) {
  const char* group = switch_of(argv);
  int kind = switch_kind(group);
  int popup_kind = popup_kind_of(group);
  // A popup switch without a valid kind letter is rejected, as is any other invalid switch.
  if (kind == KIND_NONE || (kind == KIND_POPUPS && popup_kind < 0)) return fail_with(STR_LOAD_INVALID);
  char path[MAX_PATH];
  if (!file_argument(argv, 2, path)) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  // The file must exist before any loader runs.
  if (!file_exists(path, FILE_PLAIN)) return script_error(nullptr, argv[0], path, SCRIPT_ERROR_NO_FILE);
  if (kind == KIND_POPUPS) {
    script_file_rec* file = popup_file_load(path, popup_kind);
    if (!file) return 0;
    popup_files_save_list(0);
    if (show) print_id(window, STR_LOADED_POPUP, file->path);
    return 1;
  }
  if (kind == KIND_ALIASES) {
    if (!alias_file_load(path)) return 0;
    alias_files_save_list(0);
    if (show) print_id(window, STR_LOADED_ALIASES, path);
    return 1;
  }
  // This is checked before loading, because the lookup would find the file once it is loaded.
  int again = kind == SCRIPT_FILE_SCRIPT && script_file_find(path, SCRIPT_FILE_SCRIPT) != nullptr;
  script_file_rec* file = script_file_load(path, kind, 0);
  if (!file) return 0;
  script_files_save_list(0);
  if (kind == SCRIPT_FILE_SCRIPT) {
    // A script reloaded in place only resets its init_state. A new one posts a message so that the
    // frame runs its LOAD and START events later, not inside this command.
    if (again) {
      // A script loaded again in its place keeps running: its LOAD and START have run.
      file->init_state = 0;
    } else if (main_window) {
      PostMessageA(main_window, WM_FRAME_SCRIPTS_LOADED, 0, 0);
    }
  } else {
    // Users and variables files have no start-up events, so their init_state is reset directly.
    file->init_state = 0;
  }
  if (show) {
    int id = kind == SCRIPT_FILE_USERS       ? STR_LOADED_USERS
             : kind == SCRIPT_FILE_VARIABLES ? STR_LOADED_VARIABLES
             : again                         ? STR_RELOADED_SCRIPT
                                             : STR_LOADED_SCRIPT;
    print_id(window, id, file->path);
  }
  return 1;
}

int cmd_unload(HWND window, char** argv, char*, char*, int show) {
  const char* group = switch_of(argv);
  int kind = switch_kind(group);
  // Only aliases and scripts can be unloaded.
  if (kind != KIND_ALIASES && kind != SCRIPT_FILE_SCRIPT) return fail_with(STR_UNLOAD_INVALID);
  // -n may also stand in a switch group of its own.
  int at = 2;
  int no_event = argv_switch_has(group, 'n');
  // A second switch group moves the file name to argv[3].
  if (argv[2] && argv_is_switch(argv[2])) {
    no_event = no_event || argv_switch_has(argv_word(argv[2]), 'n');
    at = 3;
  }
  char path[MAX_PATH];
  if (!file_argument(argv, at, path)) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  char shown[MAX_PATH];
  if (kind == KIND_ALIASES) {
    char name[MAX_PATH];
    // The name as typed is used for the fallback lookup and for the error message.
    argv_quoted_token(argv, at, name, sizeof name, 0);
    script_file_rec* file = alias_file_find(path);
    if (!file) file = alias_file_find(argv_word(name));
    if (!file) return script_error(nullptr, argv[0], argv_word(name), SCRIPT_ERROR_NO_FILE);
    // The path is copied before unloading, so the message does not read the record after it has
    // been unloaded.
    str_copy(shown, file->path, sizeof shown);
    alias_file_unload(file);
    alias_files_save_list(0);
    if (show) print_id(window, STR_UNLOADED_ALIASES, shown);
    return 1;
  }
  script_file_rec* file = script_named(argv, at, path);
  if (!file) return script_error(nullptr, argv[0], path, SCRIPT_ERROR_NO_FILE);
  str_copy(shown, file->path, sizeof shown);
  // -n unloads without running the file's UNLOAD lines; a file whose UNLOAD lines are
  // running (they unload it themselves) does not raise them again.
  if (!no_event && remote_enabled() && file->unload_state == 0) {
    // The state is set before the event runs, so an /unload run by the UNLOAD lines does not raise
    // the event again.
    file->unload_state = 1;
    HWND saved = event_window;
    // The UNLOAD event runs with Status as its window, and the previous event window is restored
    // afterwards.
    event_window = status_window;
    event_trigger(nullptr, "UNLOAD", EVENT_CODE_UNLOAD, 0);
    event_window = saved;
  }
  // The UNLOAD lines may have unloaded the file themselves.
  if (script_file_is_remote(file)) script_file_unload(file);
  script_files_save_list(0);
  if (show) print_id(window, STR_UNLOADED_SCRIPT, shown);
  return 1;
}

int cmd_save(HWND window, char** argv, char*, char*, int show) {
  const char* group = switch_of(argv);
  int kind = switch_kind(group);
  int popup_kind = popup_kind_of(group);
  // Alias files cannot be saved, and a popup switch needs a kind letter.
  if (kind == KIND_NONE || kind == KIND_ALIASES || (kind == KIND_POPUPS && popup_kind < 0))
    return fail_with(STR_SAVE_INVALID);
  char path[MAX_PATH];
  if (!file_argument(argv, 2, path)) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  // A path refused for /save stops the command with result 0.
  if (script_file_refused("/save", path)) return 0;
  if (kind == KIND_POPUPS) {
    script_file_rec* file = popup_file_of_kind(popup_kind);
    if (!file) return script_error(nullptr, argv[0], path, SCRIPT_ERROR_NO_FILE);
    if (!popup_file_save(path, popup_kind)) return script_error(nullptr, argv[0], path, SCRIPT_ERROR_OPEN);
    if (show) print_id(window, STR_SAVED_POPUP, file->path);
    return 1;
  }
  if (kind == SCRIPT_FILE_SCRIPT) {
    script_file_rec* file = script_named(argv, 2, path);
    if (!file) return script_error(nullptr, argv[0], path, SCRIPT_ERROR_NO_FILE);
    // A script is written back to its own path, not to the path given, and no message is printed.
    if (!script_file_save(nullptr, file)) return script_error(nullptr, argv[0], file->path, SCRIPT_ERROR_OPEN);
    return 1;
  }
  // Users and variables are saved from the first loaded file of that kind.
  script_file_rec* file = script_file_first_of_kind(kind);
  if (!file) return script_error(nullptr, argv[0], path, SCRIPT_ERROR_NO_FILE);
  if (!script_file_save(path, file)) return script_error(nullptr, argv[0], path, SCRIPT_ERROR_OPEN);
  if (show)
    print_id(window, kind == SCRIPT_FILE_USERS ? STR_SAVED_USERS : STR_SAVED_VARIABLES, file->path);
  return 1;
}

// Writes the settings, options, notify list, colours, popup and script file lists, and nick
// colours in this fixed order. It always returns 1.
int cmd_saveini() {
  settings_save();
  settings_save_part2();
  options_save();
  settings_save_part1();
  notify_list_save();
  colours_save();
  popup_files_save_list(0);
  script_files_save_list(0);
  cnick_save();
  return 1;
}

int cmd_enable(HWND window, char** argv, char*, char*, int show) {
  // Any command word other than "disable" enables.
  int on = _stricmp(argv[0], "disable") != 0;
  if (!argv[1] || !argv_word(argv[1])[0])
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  int matched = 0, changed = 0;
  for (int i = 1; argv[i]; i++) {
    const char* mask = argv_word(argv[i]);
    if (!mask[0]) continue;
    int found = 0;
    // found reports whether the mask matched a group, and the return value counts the groups whose
    // state changed.
    changed += script_groups_switch(mask, on, &found);
    matched += found;
  }
  if (!matched) {
    // This is printed even when show is 0.
    print_id(window, STR_GROUPS_NONE, argv[0]);
    return 1;
  }
  // Reports whether any group changed state.
  if (show) print_id(window, changed ? (on ? STR_GROUPS_ENABLED : STR_GROUPS_DISABLED)
                                     : STR_GROUPS_UNCHANGED);
  return 1;
}

int cmd_groups(HWND window, char** argv, char*, char*) {
  const char* group = switch_of(argv);
  // With both -e and -d, every group is filtered out, so each file is shown as empty.
  int only_on = group[0] && argv_switch_has(group, 'e');
  int only_off = group[0] && argv_switch_has(group, 'd');
  // Only remote script files are listed, each followed by its groups.
  for (script_file_rec* f = remote_files; f; f = f->next) {
    if (f->kind != SCRIPT_FILE_SCRIPT) continue;
    char name[_MAX_FNAME], extension[_MAX_EXT], text[TEXT_MAX];
    _splitpath(f->path, nullptr, nullptr, name, extension);
    snprintf(text, sizeof text, string_table_get(STR_GROUPS_FILE), name, extension);
    print(window, text);
    int listed = 0;
    script_groups_walk([&](script_file_rec* file, line_list*, const char* group_name, int is_on) {
      if (file != f || (only_on && !is_on) || (only_off && is_on)) return 0;
      char line[TEXT_MAX];
      snprintf(line, sizeof line, "%s %s", group_name, is_on ? "on" : "off");
      print_id(window, STR_GROUPS_NAME, line);
      listed++;
      return 0;
    });
    if (!listed) print(window, string_table_get(STR_GROUPS_EMPTY));
  }
  return 1;
}

int cmd_ctcps(HWND window, char** argv, int show) {
  // With no word, the current state is only shown.
  if (argv[1] && argv_word(argv[1])[0]) remote_ctcps_enabled = word_is_on(argv_word(argv[1]));
  if (show) print_id(window, remote_ctcps_enabled ? STR_CTCPS_ON : STR_CTCPS_OFF);
  return 1;
}

int cmd_events(HWND window, char** argv, int show) {
  if (argv[1] && argv_word(argv[1])[0]) {
    // The events switch is stored as an option and saved at once.
    option_set(OPT_REMOTE_ENABLED, word_is_on(argv_word(argv[1])));
    options_save();
  }
  if (show) print_id(window, remote_enabled() ? STR_EVENTS_ON : STR_EVENTS_OFF);
  return 1;
}

int cmd_remote(HWND window, char** argv, char*, int show) {
  const char* word = argv[1] ? argv_word(argv[1]) : "";
  // Only an on or off word changes anything. Any other word, or none, only shows the state.
  if (word_is_on(word) || word_is_off(word)) {
    int on = word_is_on(word);
    // All three sections are switched together.
    remote_ctcps_enabled = on;
    remote_raw_enabled = on;
    option_set(OPT_REMOTE_ENABLED, on);
    options_save();
  }
  if (!show) return 1;
  std::string sections;
  if (remote_ctcps_enabled) sections += "Ctcps";
  if (remote_enabled()) sections += sections.empty() ? "Events" : ",Events";
  if (remote_raw_enabled) sections += sections.empty() ? "Raw" : ",Raw";
  if (sections.empty()) {
    print_id(window, STR_REMOTE_OFF);
    return 1;
  }
  char text[TEXT_MAX];
  // For example, with all sections on, this prints the "on" text followed by "(Ctcps,Events,Raw)".
  snprintf(text, sizeof text, "%s (%s)", string_table_get(STR_REMOTE_ON), sections.c_str());
  print(window, text);
  return 1;
}
