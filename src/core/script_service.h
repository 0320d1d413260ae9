// What the floors below the interpreter use of it: running a line or a block of lines in a
// window, evaluating a text, reporting a command's error, and asking whether an alias exists.
// The interpreter (script/) is given to these at start-up (app_hooks_install); before that no
// line runs, an evaluation fails and an error is not shown. The modes and the error codes are
// the executor's own (script/command.h includes this header).
#pragma once
#include <windows.h>
#include <cstddef>

struct line_list;

// Size of the evaluator's result and work buffers, and of a text to evaluate.
constexpr int IDENTIFIER_BUFFER_SIZE = 1019;
// Longest value of one word, and of a joined line.
constexpr int IDENTIFIER_VALUE_MAX = 949;
constexpr int COMMAND_BUFFER_CLEARED = 999; // bytes cleared when a buffer is allocated

// ---- modes (how the first character of a line is taken) and source modes
enum {
  COMMAND_MODE_TYPED = 0,         // command character test; other lines are plain text
  COMMAND_MODE_COMMAND = 1,       // every line is a command
  COMMAND_MODE_EVENT = 2,         // every line is a command, source mode 1
  COMMAND_MODE_TEXT = 3,          // every line is plain text
  COMMAND_MODE_TYPED_ONCE = 4,    // as typed, then the run goes on as mode 1
  COMMAND_MODE_TYPED_REMOTE = 5,  // as typed, source mode 2
  COMMAND_MODE_COMMAND_REMOTE = 6,// every line is a command (then mode 1), source mode 2
  COMMAND_MODE_TEXT_REMOTE = 7,   // every line is plain text, source mode 2
};

// script_error codes.
enum {
  SCRIPT_ERROR_PARAMETERS = 0,     // "* /%s: insufficient parameters"
  SCRIPT_ERROR_NO_FILE = 1,        // "* /%s: no such file '%s'"
  SCRIPT_ERROR_ALLOCATION = 2,     // command: "* /%s: error allocating memory";
                                   // tag in detail: "* Error allocating '%s' memory";
                                   // neither: "* Error allocating memory"
  SCRIPT_ERROR_INVALID = 3,        // "* /%s: invalid parameters"
  SCRIPT_ERROR_OPEN = 4,           // "* /%s: unable to open '%s'" ("... open file" without detail)
  SCRIPT_ERROR_LOAD_BOX = 5,       // message box "Error allocating '%s' memory!" (tag in detail)
  SCRIPT_ERROR_TEXT = 6,           // the command argument is the whole text
  SCRIPT_ERROR_WINDOW = 7,         // "* /%s: invalid window"
  SCRIPT_ERROR_CLEAR = 8,          // clears error_text
  SCRIPT_ERROR_MEMORY = 9,         // "* /%s: error allocating memory"
  SCRIPT_ERROR_TOO_LONG = 10,      // "* /%s: string too long"
  SCRIPT_ERROR_LOCKED = 11,        // "* /%s: command locked in options dialog"
  SCRIPT_ERROR_NOT_CONNECTED = 12, // "* /%s: not connected to server"
};

// Set by /halt and /haltdef; the event engine reads and clears it.
extern int event_halt_flag;

// The interpreter's entries, set at start-up.
struct script_service_rec {
  // command_run_line without an event frame or file.
  int (*run_line)(HWND window, const char* text, const char* parameters, int mode);
  // Runs the lines from `first` at top level, shown, as a command's body ($1- the parameters).
  int (*run_block)(HWND window, line_list* first, const char* parameters, int mode);
  // identifier_evaluate_text: the text evaluated in place; $1 the parameters, $2 the second.
  int (*evaluate_text)(HWND window, char* text, size_t size, const char* parameters,
                       const char* second);
  // Evaluates a text with $1- the words of `parameters`; the result is written to `out`.
  // Returns the evaluator's result (1 done).
  int (*evaluate_with_words)(HWND window, const char* text, const char* parameters, char* out,
                             size_t size);
  // script_error.
  int (*error)(HWND window, const char* command, const char* detail, int code);
  // 1 when an alias of that name is loaded.
  int (*alias_exists)(const char* name);
};
extern script_service_rec script_service;

// Calls through script_service; each gives 0 (and does nothing) while its entry is not set.
int script_run_line(HWND window, const char* text, const char* parameters, int mode);
int script_run_block(HWND window, line_list* first, const char* parameters, int mode);
int script_evaluate_text(HWND window, char* text, size_t size, const char* parameters = nullptr,
                         const char* second = nullptr);
int script_evaluate_with_words(HWND window, const char* text, const char* parameters, char* out,
                               size_t size);
int script_report_error(HWND window, const char* command, const char* detail, int code);
int script_alias_exists(const char* name);

// The brace depth after a line that starts at `depth`: every "{" standing as a word adds 1,
// every "}" standing as a word takes 1 away.
int script_brace_depth(const char* text, int depth);
