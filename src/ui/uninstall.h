// The uninstaller.
#pragma once

struct line_list;

// "-uninstall": removes the program. Returns 0.
int uninstall_run();

// Sets a text value of the program's uninstall entry (HKEY_LOCAL_MACHINE
// "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Varn"). 1 on success.
int uninstall_key_set_value(const char* name, const char* value);

// Deletes the key NAME with all its subkeys under one of the program's roots: 0
// HKEY_CLASSES_ROOT, 1 HKEY_CURRENT_USER "Software", 2 the Uninstall key of HKEY_LOCAL_MACHINE,
// 3 HKEY_LOCAL_MACHINE "Software\\Classes". 1 when the key was deleted.
int reg_delete_subkey(const char* name, int where);

// Collects the files of FOLDER (ending in a backslash) that match PATTERN into *FILES and,
// recursively, every sub-folder into *FOLDERS (full paths). Linked folders (reparse points)
// are listed but not entered.
void folder_list_files(const char* folder, const char* pattern, line_list** files,
                       line_list** folders);

// Sends COMMAND as a DDE execute transaction to the Program Manager.
void progman_execute(const char* command);

// Deletes the shortcut file LINK_PATH when it points at PROGRAM_PATH (case-insensitive);
// another installation's shortcut, or one that cannot be read, stays. 1 when deleted.
int uninstall_shortcut_remove(const char* link_path, const char* program_path);

// Where the program lives, in lower case: what decides which files are its own.
constexpr int UNINSTALL_KEEP_MAX = 4;
struct uninstall_places {
  char folder[260];                      // the program folder, ending in a backslash
  char file[260];                        // the program file's name
  char keep[UNINSTALL_KEEP_MAX][260];    // download and log folders ("" when unused)
};

// Fills PLACES for the program at MODULE_PATH; the download and log folders are read from
// the "varn.ini" in its folder ([dirs] "getdir" and "logdir"), besides the default ones.
void uninstall_places_load(uninstall_places* places, const char* module_path);

// 1 when PATH (a full path) is a file of the program: below the program folder, not in a
// folder whose name holds "backup", and a base name that is the program file's or one of the
// program's own; the generic names ("readme.txt", "servers.ini" ...) only outside the
// download and log folders.
int uninstall_file_selected(const uninstall_places* places, const char* path);
