// List files: a list of text lines kept in a plain text file (one line per entry) or in one
// section of an ini file as the items "n0=...", "n1=..." (any path holding ".ini").
#pragma once
#include <windows.h>
#include "core/line_list.h"

// Load modes.
enum {
  LIST_LOAD_SKIP_EMPTY = 0,  // empty lines are skipped
  LIST_LOAD_KEEP_EMPTY = 1,  // empty lines are kept
  LIST_LOAD_URLS = 2,        // "URL:" markers are removed (the URL list)
};

// The full path of a list file, lower-cased, "/" turned into "\": a name with a drive as it
// stands, a name with a folder but no drive under the program folder, a bare name in the
// program folder. Left in list_file_path_buffer. 1 when the file exists.
int list_file_path(const char* name);
extern char list_file_path_buffer[MAX_PATH];

// The file's lines as a new list (section used for ini files only, given with its brackets:
// "[aliases]"); NULL for no file, no such section or no lines.
line_list* list_file_load(const char* name, const char* section, int mode);

// Writes a list: into the section of an ini file (replacing it, the section moving to the
// end of the file) or as the whole plain file. 1 written, 0 failed (an ini file whose old
// section could not be taken out is left as it was).
int list_file_write(const char* name, const char* section, const line_list* list);

// Rewrites an ini file without the given section (through a temporary file in its folder).
// 1 done, 0 when the file could not be read or rewritten (it is then left as it was).
int list_file_replace_section(const char* name, const char* section);
// Makes the name of the temporary file (GetTempFileNameA; tests replace it).
extern UINT(WINAPI* list_file_temp_name)(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR out);
