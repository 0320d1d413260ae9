// Text and ini file access: $read, /write, $readini, /writeini, /remini.
//
// File names without a folder of their own are taken in the program folder. Files that
// change are rewritten whole into a temporary file in their folder, which then replaces
// them: a write that fails leaves the old file as it was.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdio>
#include <string>

// String-table ids (res/strings_data.rc).
enum {
  STR_READ_INVALID = 4801,   // "* $read: invalid parameters"
  STR_READ_OPEN = 4802,      // "* $read: error opening %s"
  STR_WRITE_UPDATE = 4803,   // "* /%s: error updating '%s'"
  STR_WRITEINI_LARGE = 4804, // "* /%s: too large: '%s'"
  STR_FILE_DEVICE = 4805,    // "* %s: '%s' is a device, not a file"
};

// Device names (CON, NUL, AUX, PRN, COM1 to COM9, LPT1 to LPT9 and the like, with any folder
// or extension) are no files: reading or writing one from a script would wait on the device
// for good. When the name is one, 1 is returned and, unless `what` is NULL, the script error
// "* %s: '%s' is a device, not a file" made (with `what`, "/write" or "$read", and the name).
int script_file_refused(const char* what, const char* path);

// /writeini refuses files of this size or more (unless -n).
constexpr long INI_WRITE_SIZE_LIMIT = 64000;

// What $read is asked: the file, the switches and the line or search text.
struct read_request {
  std::string file;     // as given (completed by read_file_line)
  bool no_eval = false; // "n": the line is not evaluated
  bool text_first = false;  // "t": the first line is text, never a count
  char search = 0;      // 's' a line beginning with `text`, 'w' a line matching the mask
  std::string text;     // the search text
  long line = -1;       // "l": the line to read (or where a search starts); -1 none
};

// The number of the line the last $read returned, 0 when it returned none ($readn).
extern long read_line_number;

// Reads the line a request asks for into `out` (IDENTIFIER_VALUE_MAX + 1 bytes), not
// evaluated. 1 done (out may be empty); 0 when the file cannot be opened (the error is in
// error_text).
int read_file_line(const read_request& request, char* out);

// The lines of an open file from its current position on; the position is restored.
long file_line_count(FILE* file);

// Reads one line of any length: at most `keep` characters of it are kept, the rest of the
// line is passed over; the line end (LF, and a CR before it) is cut off. false at the end of
// the file.
bool file_line_read(FILE* file, std::string* line, size_t keep);

// Writes `lines`, then `blank_lines` empty lines, then `last` when given (each line ends
// with CR LF) into a temporary file in the folder of `path` and puts it in place of the file.
// 1 done; 0 when it failed (the file is left as it was and the temporary removed).
int file_replace_lines(const char* path, const std::string* lines, size_t count,
                       unsigned long blank_lines = 0, const char* last = nullptr);

// Commands (handler convention: commands/command_common.h).
// /write [-cidal[N]sw] file [text]
int cmd_write(char** argv, char* a, char* b);
// /writeini [-n] file section item value, and /remini file section [item] (argv[0] "remini").
int cmd_writeini(char** argv, char* b, char* a);

#include "script/identifier.h"
// Identifier handlers (convention: script/identifier.h).
// $read(file[,switches][,text or N][,N]), and $read [-switches] file
int id_read(ID_HANDLER_ARGS);
// $readini(file[,n],section,item), and $readini [-n] file section item
int id_readini(ID_HANDLER_ARGS);
// $readn
int id_readn(ID_HANDLER_ARGS);
