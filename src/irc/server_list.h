// Server list: entry format, parsing, port choice, group rotation and the Connect page's
// combo boxes.
#pragma once
#include <windows.h>
#include "core/line_list.h"

// Connection fields kept with server_connection's name and port.
extern char server_description[90];
extern char server_group[90];
extern char server_password[90];
// The Options' default server port; replaces a missing or zero port.
extern unsigned short server_default_port;

// The servers of one group, in file order; the current entry has its tag set to 1.
extern line_list* server_rotation;
// The whole list as loaded for the Options dialog, and the dialog's filter ("All",
// "Random" or a group name; empty means "All").
extern line_list* server_entries;
extern char server_filter[90];

// An entry split into its pieces (each cut to 90 bytes): description, host, port text
// (everything after the host's ":" up to "GROUP:", password included) and group.
struct server_entry_parts {
  char description[90];
  char host[90];
  char ports[300];
  char group[90];
};

// Splits one entry; an entry without "SERVER:" is host[:ports[:password]] and the host
// is its description. Returns 0 for an empty entry.
int server_entry_split(const char* entry, server_entry_parts* out);

// Fills the connection fields (host, port, password, description, group) from one entry.
void server_entry_parse(const char* entry);

// The server list file (the "servers" file of the settings, taken in the program folder
// when relative).
const char* server_list_file();
// Reads and writes the "[servers]" section of `file` ("n0", "n1", ...); old entries
// without "SERVER:" are converted on reading.
line_list* server_list_load(const char* file);
void server_list_save(const line_list* list, const char* file);

// Finds the entry with this description (trailing blanks ignored, any case) in the file
// and chooses its port, ranges included. Returns 1 when the entry was found.
int server_list_pick(const char* description);
// Moves the current mark to the next entry of server_rotation (wrapping), copies it to
// `out` (TEXT_MAX bytes) and parses it. Returns 0 when the rotation is empty.
int server_list_next(char* out);
// Rebuilds server_rotation with the file's entries of `group` (any case). 1 when any.
int server_list_reload(const char* group);
// Finds the group of the current server when none is known, reloads the rotation and
// marks the current server in it.
void server_list_lookup_group();

// Whether an entry passes a filter of the dialog.
int server_filter_passes(const char* entry, const char* filter);
// Sorts a list by the entries' descriptions (without regard to case; equal ones keep their
// order).
line_list* server_list_sort_entries(line_list* list);
// The entry of server_entries with this description, or NULL.
line_list* server_list_find_entry(const char* description);

// Dialog operations on the Connect page's combo boxes.
void server_group_combo_fill(HWND combo);
void server_combo_fill(HWND combo);
// Stores `entry` into server_entries, replacing (in its place) the entry of the same
// description or appending it.
void server_combo_save(const char* entry);
// Sorts server_entries with the wait cursor shown, then refills the combo.
void server_list_sort(HWND combo);
// The combo line of the current server (by description), or -1; and its selection.
int server_combo_find(HWND combo);
void server_combo_select(HWND combo);
