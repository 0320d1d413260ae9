// Aliases and alias files: user-defined commands, reached through one index of 27 buckets
// by first letter.
#pragma once
#include <windows.h>
#include "core/line_list.h"

struct script_file_rec;

// Alias file lines (set by alias_file_parse):
//   tag  definition line: the lower-cased first letter of the name; 1 for a definition
//        without a body; 0 for other lines
//   w3   length of the name
//   w9   brace depth at the start of the line
//   w10  the file record
//   w11  the next definition line of the file
// Index nodes: text the name; w11 the definition line; tag 0 alias file, 1 script file,
// 2 local ("-l") script-file alias.
enum { ALIAS_FROM_FILE = 0, ALIAS_FROM_SCRIPT = 1, ALIAS_LOCAL = 2 };
constexpr int ALIAS_BUCKETS = 27;
extern line_list* alias_index[ALIAS_BUCKETS];
// The loaded alias files in load order (linked by their next field).
extern script_file_rec* alias_files;

// The definition line of the alias named by the first word of `command` (leading blanks,
// "/" and "." skipped), or NULL. name_out (at least LINE_TEXT_MAX + 1 bytes, may be NULL) gets
// the name. With a script file its own aliases (local or not) come first; without one local
// aliases are never found.
line_list* alias_find(const char* command, char* name_out, script_file_rec* file);
// 1 when an alias of that name is loaded (the script service's alias_exists).
int alias_is_loaded(const char* name);

// The bucket of a name: upper-cased first character "A" to "Z", 26 for anything else.
int alias_bucket(const char* name);
void alias_index_build();
// Empties the alias index; free 1 at shut-down.
void alias_index_clear(int free);

// Sets the per-line words of an alias file's lines.
void alias_file_parse(script_file_rec* file);
// Loads one alias file (replacing a loaded copy of the same file) and rebuilds the index.
// The loaded record, or NULL.
script_file_rec* alias_file_load(const char* path);
// Start-up: reads [afiles] and loads every alias file.
void alias_files_load_all();
void alias_file_unload(script_file_rec* file);
// Writes the file's lines under "[aliases]" and rewrites [afiles]. 1 written, 0 failed.
int alias_file_save(script_file_rec* file);
// Rewrites [afiles] "n0", "n1", ... with the paths of the loaded alias files; flag 0 saves
// the configuration as well.
void alias_files_save_list(int flag);
void alias_files_free_all();
// The loaded file with that full path, else the one whose file name equals it; NULL.
script_file_rec* alias_file_find(const char* path);
// The alias file marked current in the script editor, else marks and gives the first.
script_file_rec* alias_file_current();
int alias_file_is_loaded(const script_file_rec* file);

// The body text of a definition line: after "alias ", "-l " and a leading "/", past the name
// and its blanks. "" for a definition without a body.
const char* alias_definition_body(const line_list* definition);

// /alias [-l] name [command]: adds, replaces or (without a command) removes an alias in the
// current alias file. argv as built by the executor; mode the executor's mode.
int cmd_alias(HWND window, char** argv, char* b, int mode, int show);
