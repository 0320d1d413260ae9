// The command executor: runs script lines (typed lines, alias bodies, event lines, timer
// commands ...), resolves blocks, conditions, labels and loops, evaluates each line through
// the identifier evaluator and dispatches it to an alias, a built-in handler or the server.
// It also owns the script error machinery (error_text, script_error).
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>
#include "core/line_list.h"
#include "core/script_service.h"
#include "core/util.h"

struct event_frame_rec;
struct script_file_rec;

// ---- sizes and limits
constexpr int COMMAND_BUFFER_SIZE = 1019;   // each work buffer A, B and L
constexpr int COMMAND_LINE_MAX = 949;       // longest evaluated or joined command line
constexpr int COMMAND_DEPTH_MAX = 100;      // deeper alias nesting stops without a message
constexpr int COMMAND_ARGV_EXTRA = 5;       // null entries after the words of cmd_argv

// ---- script lines
// A script line is a line_list node of a loaded file (alias, popup or remote file). The
// executor reads these node words; the file loaders set them:
//   tag  the kind: 0 a body, comment or empty line; non-zero a definition line (the start
//        of an alias, event, group or other definition), where a run that began above stops
//   w9   the "{ }" brace depth in force before the line
//   w10  the script_file_rec the line belongs to (0 for lines made on the fly)
inline intptr_t script_line_kind(const line_list* line) { return line->tag; }
inline intptr_t script_line_depth(const line_list* line) { return line->w9; }
inline script_file_rec* script_line_file(const line_list* line) {
  return reinterpret_cast<script_file_rec*>(line->w10);
}

// ---- modes: COMMAND_MODE_* (core/script_service.h)
// The source mode of a mode: 0 typed, 1 event line, 2 another program (shared memory, DDE).
int command_source_mode(int mode);

// ---- results of command_execute and of the handlers
enum {
  COMMAND_FAILED = 0,    // the error is in error_text (and is shown by the executor)
  COMMAND_DONE = 1,      // go on with the next line
  COMMAND_HALTED = 2,    // /halt
  COMMAND_RETURNED = 3,  // /return: the value is in buffer L
  COMMAND_GOTO = 4,      // /goto: the label is in argv[1] (handlers only)
};

// ---- string-table ids of the executor's messages (res/strings_script.rc holds 1001-1099)
enum {
  STR_ERROR_PARAMETERS = 1001,       // "* /%s: insufficient parameters"
  STR_ERROR_NO_FILE = 1002,          // "* /%s: no such file '%s'"
  STR_ERROR_ALLOC_COMMAND = 1003,    // "* /%s: error allocating memory"
  STR_ERROR_ALLOC_TAG = 1004,        // "* Error allocating '%s' memory"
  STR_ERROR_ALLOC = 1005,            // "* Error allocating memory"
  STR_ERROR_INVALID = 1006,          // "* /%s: invalid parameters"
  STR_ERROR_OPEN = 1007,             // "* /%s: unable to open '%s'"
  STR_ERROR_OPEN_FILE = 1008,        // "* /%s: unable to open file"
  STR_ERROR_ALLOC_BOX = 1009,        // "Error allocating '%s' memory!"
  STR_ERROR_WINDOW = 1010,           // "* /%s: invalid window"
  STR_ERROR_TOO_LONG = 1011,         // "* /%s: string too long"
  STR_ERROR_LOCKED = 1012,           // "* /%s: command locked in options dialog"
  STR_ERROR_NOT_CONNECTED = 1013,    // "* /%s: not connected to server"
  STR_ERROR_LINE_INFO = 1014,        // " (line %d, %s%s)"
  STR_JOIN_TOO_LONG = 1015,          // "* $&: line too long"
  STR_LINE_TOO_LONG = 1016,          // "* /%s: line too long"
  STR_GOTO_NOT_FOUND = 1017,         // "* /goto: '%s' not found"
  STR_GOTO_DUPLICATE = 1018,         // "* /goto: duplicate '%s' found"
  STR_VAR_FORMAT = 1019,             // "* /var: invalid format"
  STR_BREAK_HALTED = 1020,           // "* Break: command halted!"
  STR_WHILE_NOT_FOUND = 1021,        // "* /while: loop not found"
  STR_COND_FORMAT = 1022,            // "* /%s: invalid format" (if, elseif, while)
  STR_COND_OPERATOR_WORD = 1023,     // "* /%s: '%s' unknown operator"
  STR_COND_OPERATOR = 1024,          // "* /%s: unknown operator"
  STR_COND_AMBIGUOUS = 1025,         // "* /%s: ambiguous format"
  STR_COND_OPEN_BRACKET = 1026,      // "* /%s: open bracket not found"
  STR_COND_CLOSE_BRACKET = 1027,     // "* /%s: close bracket not found"
  STR_ERROR_CAPTION = 1028,          // "Varn" (caption of the allocation message box)
  STR_TEXT_NOT_AVAILABLE = 1031,     // "* Text lines cannot be sent yet"
};

// ---- the error machinery
// The pending error of the program (one for all nesting levels).
extern char error_text[TEXT_MAX];
// event_halt_flag (set by /halt and /haltdef): core/script_service.h.

// script_error codes: SCRIPT_ERROR_* (core/script_service.h).
// Writes the error into error_text and returns 0. With a window the text is printed there at
// once (information colour) and error_text cleared; with window 0 it waits for the executor.
// Codes outside 0 to 12 do nothing.
int script_error(HWND window, const char* command, const char* detail, int code);
// Where script errors are printed: window_print; tests replace it.
extern void (*script_error_print)(HWND window, const char* text, int colour);

// Allocation tags (script_error code 2 with the tag as detail).
extern const char* const ALLOC_TAG_PEACOCK;     // command_run_line's line node
extern const char* const ALLOC_TAG_MOOSE;       // the work buffers
extern const char* const ALLOC_TAG_MONKEY;      // parameter arrays
extern const char* const ALLOC_TAG_PENGUIN;     // the word list
extern const char* const ALLOC_TAG_METAMAGICAL; // /var lines
extern const char* const ALLOC_TAG_MEERKAT;     // condition words
extern const char* const ALLOC_TAG_SETI;        // alias parameter text
extern const char* const ALLOC_TAG_ALIEN;       // alias body line
extern const char* const ALLOC_TAG_RETURN;      // the last return value
extern const char* const ALLOC_TAG_TINKERTOY;   // the $* line copy
extern const char* const ALLOC_TAG_BEAN;        // cmd_argv

// Appends " (line %d, %s%s)" for the first of three lines found in a loaded file: the
// failing line (the report node's w2), the run's first line (w3), the calling line (w4);
// then prints error_text into the window (the Status window unless it is a Status, channel
// or query window) and clears it. `line` may be NULL (no line information).
void script_error_show_line(HWND window, line_list* line);
// Finds a line in the loaded alias, popup and remote files (in that order); the file and the
// line number counted from 1 go to the out values. The file, or NULL.
script_file_rec* script_line_locate(const line_list* line, script_file_rec** file_out,
                                    int* number_out);
// 1 when the file is one of the loaded alias, popup or remote files.
int script_file_is_loaded(const script_file_rec* file);

// ---- braces and blocks: script_brace_depth (core/script_service.h).

// ---- the executor
// Runs the lines from `first` (see the run context below); 0 failed (error shown), 1 done,
// 2 halted, 3 returned (value in buffer_l).
//   window          the window the commands run in (the Status window when it is gone)
//   first           the first script line to run
//   parameters      the text of $1- (or NULL)
//   mode            COMMAND_MODE_*
//   depth           0 at top level, +1 per alias call
//   buffer_a/b/l    work buffers of COMMAND_BUFFER_SIZE; NULL at depth 0 (allocated here)
//   alias_line      the definition line of the running alias, or NULL
//   show            1, 0 for a "." command
//   eval_value      handed on to the identifier evaluator
//   frame           the event frame of a remote event, or NULL
//   locals          the local-variable list, or NULL (a fresh list is made)
//   owns_locals     1 when this run frees its local-variable list
//   parameter_list  nodes whose texts are $1, $2 ...; or NULL (use `parameters`)
//   eval_value2     handed on to the evaluator and to /dll
//   calling_line    the line that called this alias (for error reports), or NULL
//   file            the script file of the lines, or NULL
int command_execute(HWND window, line_list* first, const char* parameters, int mode, int depth,
                    char* buffer_a, char* buffer_b, char* buffer_l, line_list* alias_line,
                    int show, intptr_t eval_value, event_frame_rec* frame, line_list* locals,
                    int owns_locals, line_list* parameter_list, intptr_t eval_value2,
                    line_list* calling_line, script_file_rec* file);

// Runs one text line in a window (a one-node list at depth 0). The text is not changed.
int command_run_line(HWND window, const char* text, const char* parameters, int mode,
                     event_frame_rec* frame, script_file_rec* file);

// command_run_line without an event frame or file (the script service's run_line).
int command_run_plain(HWND window, const char* text, const char* parameters, int mode);
// Runs the lines from `first` at top level, shown, with $1- the parameters (the script
// service's run_block).
int command_run_block(HWND window, line_list* first, const char* parameters, int mode);

// The sentinel text of a fresh local-variable list (never a variable name).
extern const char* const COMMAND_LOCALS_SENTINEL;
// Makes a local-variable list holding only its sentinel node; NULL on allocation failure.
line_list* command_locals_new();

// The executor's allocator of buffers, argv arrays and copies: calloc-compatible. Tests
// replace it to make an allocation fail.
extern void* (*command_alloc)(size_t count, size_t size);

// ---- the Break key
// 1 while the Break key is held. The executor asks at each loop-back and the evaluator every
// few steps, but the key's state is read from the system at most once in
// SCRIPT_BREAK_READ_MS milliseconds (each read is a round trip to the display); in between
// the last state read stands.
int script_break_held();
constexpr unsigned SCRIPT_BREAK_READ_MS = 20;
// Where the state and the clock come from: GetAsyncKeyState and GetTickCount. Tests replace
// them to hold the key or stop the clock.
extern SHORT(WINAPI* script_break_key_state)(int key);
extern DWORD(WINAPI* script_break_clock)();

// ---- the built-in command table (installed at start-up: script/command_names.h)
// The index of the built-in command of a name (compared without case, in table order within
// its first letter; "timer" by its first five letters), or -1.
int command_builtin_find(const char* name);
// The name at an index of the table (dispatch order), NULL past the end.
const char* command_builtin_name(int index);

// ---- pieces of a line
enum { COMMAND_PIECE_TEXT = 0, COMMAND_PIECE_OPEN = 1, COMMAND_PIECE_CLOSE = 2 };
// Cuts one script line into the commands the executor runs: at every "|" standing as a word
// (when bars is set), at a "{" word that follows the condition of if, elseif or while, an
// "else" or a label, and before and after every "}" word. A new list whose nodes' texts are
// the pieces (blanks at their ends taken off) with the tag COMMAND_PIECE_*; NULL for a
// comment (";" or "rem") or an empty line.
line_list* command_line_split(const char* text, int bars);
// Takes the prefixes off a command text: leading blanks, "/" or "//", then "!" (no alias
// lookup: *no_alias set) and "." (no confirmations: *quiet set). Either out may be NULL.
const char* command_prefixes_strip(const char* text, int* no_alias, int* quiet);

// ---- cmd_argv
// An array of text pointers: argv[0] the command name (lower-cased, prefixes removed),
// argv[1..] the words of the rest of the line (each keeping the extra blanks that stood
// before it, except for /set), then NULL entries; capacity = words + COMMAND_ARGV_EXTRA.
// Built from `line`; the texts live in one block owned by the array. NULL on failure.
char** cmd_argv_build(const char* line);
void cmd_argv_free(char** argv);
// The number of non-null entries.
int cmd_argv_count(char* const* argv);
