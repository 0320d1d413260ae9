// The built-in commands as the executor sees them: a table of names and handlers that the
// floors above fill (commands/command_table.cpp) and the program installs at start-up
// (app/tables.cpp), with the two fallbacks of a line that names no built-in command.
#pragma once
#include <windows.h>
#include <cstdint>

struct event_frame_rec;
struct line_list;
struct script_file_rec;

// What the executor hands a built-in command's handler: the window, cmd_argv, the work
// buffers A, B and L, the source mode, the show flag, the run's mode, its event frame, local
// variables and script file, the second evaluator value and the run's last return value.
struct command_call {
  HWND w;
  char** v;
  char* a;
  char* b;
  char* l;
  int send;
  int show;
  int mode;
  event_frame_rec* frame;
  line_list* locals;
  script_file_rec* file;
  intptr_t eval2;
  char** last_return;
  int depth;          // the nesting depth of the run (a command it runs goes one deeper)
};

// Commands the executor runs itself, for they change the run (loops, labels, parameters,
// halting); the others have a handler.
enum builtin_kind {
  BUILTIN_HANDLER,
  BUILTIN_BREAK,
  BUILTIN_CONTINUE,
  BUILTIN_EXIT,
  BUILTIN_HALT,
  BUILTIN_HALTDEF,
  BUILTIN_TOKENIZE,
  BUILTIN_GOTO,
};

struct builtin_command {
  const char* name;                    // lower case
  int (*handler)(command_call& c);     // BUILTIN_HANDLER: 1 done, 0 failed, COMMAND_GOTO ...
  int kind;
  int prefix;   // compare only this many letters ("timer" followed by a timer name)
};

// Installs the table (kept, not copied), in dispatch order within each first letter: a name
// is looked up among the entries of its first letter, in table order.
void command_builtins_install(const builtin_command* table, int count);

// A command that is neither an alias nor built in goes to the server as it stands; while
// none is installed it is dropped.
extern int (*command_passthrough)(HWND window, char** argv, char* a, char* b, int source,
                                  int show);
// A line that is plain text (no command character) is said in the window; while none is
// installed it is dropped.
extern int (*command_plain_text)(HWND window, char* a, char* b, const char* text, int source);
