// Editing the user list of the remote scripts: lines "levels:address" with an optional blank
// and info text after the address; levels are a comma-separated list of numbers and names,
// each optionally with a leading "=" (an exact level). Lines that are empty or begin with ";"
// or with "rem" and a blank are comments.
//
// The list edited is the loaded users file when there is one (the first remote file of the
// users kind); otherwise the users file on disk: [rfiles] "n0" of the settings (default
// "remote.ini"), section "[users]". Every change is written back to the file at once.
#pragma once
#include <windows.h>

#include <string>

#include "core/line_list.h"

struct script_file_rec;

// Most levels one list holds.
constexpr int USER_LEVELS_MAX = 40;
// The user level /dlevel accepts at most.
constexpr int USER_LEVEL_DEFAULT_MAX = 9999;

// Modes of user_levels_merge.
enum {
  USER_LEVELS_ADD = 0,     // out: the old levels and the new ones that were not there
  USER_LEVELS_REMOVE = 1,  // out: the old levels without the new ones
  USER_LEVEL_EQUAL = 2,    // 1 when the two single levels are equal as texts (any case)
  USER_LEVEL_BELOW = 3,    // 1 when the old level is a number below the new one
  USER_LEVEL_ABOVE = 4,    // 1 when the old level is a number above the new one
};
// Combines two comma-separated level lists (at most USER_LEVELS_MAX levels each) into out
// (TEXT_MAX bytes) or compares two single levels (modes 2 to 4). A leading "=" is not
// counted when levels are compared and is kept when a level is added. Modes 0 and 1 return
// the number of levels in out; modes 2 to 4 return 1 when the comparison holds.
int user_levels_merge(const char* old_levels, const char* new_levels, char* out, int mode);

// The parts of a user line: 1 with its levels, address and info (any may be NULL), 0 for a
// comment, an empty line or a line without ":" or without an address.
int user_line_parts(const char* line, std::string* levels, std::string* address,
                    std::string* info);

// The user list being edited.
struct user_list_edit {
  script_file_rec* file;   // the loaded users file, or NULL
  line_list* lines;        // the lines (the loaded file's own list)
  char path[MAX_PATH];     // the file on disk
};
// Opens the user list for reading or editing.
void user_list_open(user_list_edit* edit);
// Writes the list back when changed; frees the lines read from disk.
void user_list_close(user_list_edit* edit, int changed);

// Adds levels to the entry of an address (merge set: to its levels; else in place of them),
// replacing its info when one is given, or adds a new line "levels:address info". Reports
// into the window when show is set. `command` names the command in an allocation error.
void user_list_add(HWND window, const char* levels, const char* address, const char* info,
                   int show, int merge, const char* command);
// Removes levels from the entry of an address, or (levels NULL or empty) the whole entry.
void user_list_remove(HWND window, const char* levels, const char* address, int show);
