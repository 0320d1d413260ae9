// /filter: copies the lines of a file, a window, a custom window's list or a script dialog's
// control that match a pattern to a file, a window or a list, optionally numbered and sorted; and the folder
// search of $findfile and $finddir.
#pragma once
#include <windows.h>
#include <cstddef>

constexpr int FILTER_ALIAS_NAME_SIZE = 256;

// The control of a script dialog that a /filter end names (dialog name, the control's id in
// its table): filled in by the script dialogs; NULL when there is no such dialog or control.
extern HWND (*filter_dialog_control)(const char* dialog, int id);

// Name of the comparison alias of the current /filter run ("" when none is set).
extern char filter_alias_name[FILTER_ALIAS_NAME_SIZE];
// The number of lines the last /filter wrote ($filtered).
extern long filter_lines_written;

// Evaluates the comparison alias with two lines; its numeric result orders them
// (negative: a first, positive: b first).
int filter_compare_alias(const char* a, const char* b);

// The folder search: walks `folder` (with or without its trailing backslash; a relative one
// in the program folder) and its subfolders for files (folders with `folders` set) whose names match the wildcard mask.
// depth: the levels walked (1 the folder alone; 0 no limit); never deeper than 64 levels,
// and never into a reparse point (a link), so a loop of links cannot run for ever. Each
// entry found is counted: with n above 0 the walk stops at the n-th and its full path goes to
// `result` (MAX_PATH bytes); with a list box every path is added to it; with a command, the
// command runs once per path with the path as $1- (in `window`, at `depth_of_run`).
// Returns the number of entries counted.
constexpr int FIND_DEPTH_MAX = 64;
long find_files_recursive(const char* folder, const char* mask, char* result, long n,
                          HWND listbox, int folders, int depth, const char* command, HWND window,
                          int depth_of_run = 1);

// Commands (handler convention: commands/command_common.h).
// /filter [-switches] source destination [range] pattern [alias] [column separator]
int cmd_filter(char** argv, char* a, char* b);

#include "script/identifier.h"
// Identifier handlers (convention: script/identifier.h).
int id_filtered(ID_HANDLER_ARGS);
// $findfile(folder,mask,N[,depth[,command]]) and $finddir(...), with .shortfn
// (declared with the system identifiers, script/id_system.h)
int id_findfile(ID_HANDLER_ARGS);
