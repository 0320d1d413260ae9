// Variables: global %variables kept as the lines of the loaded variables file, local
// variables kept in a run's local-variable list, timed variables, and the substitution of
// %words in command lines.
#pragma once
#include <windows.h>
#include <cstdint>
#include "core/line_list.h"
#include "script/identifier.h"

struct script_file_rec;

// Assignment flags (var_set, var_local_set, the timer entries' w2).
enum {
  VAR_SET = 1,
  VAR_INC = 2,
  VAR_DEC = 4,
  VAR_COUNT_UP = 8,      // count up by 1 every second
  VAR_COUNT_DOWN = 16,   // count down by 1 every second, unset at 0
};
// Timer tag of an entry that unsets its variable when the top-level command ends.
constexpr intptr_t VAR_TIMER_END_OF_COMMAND = -9;
// Seconds given to a counting-down variable that has no -u time.
constexpr intptr_t VAR_TIMER_FOREVER = 0x7FFFFFFF;

// 27 buckets: "a" to "z" by the lower-cased letter after "%", 26 for anything else. An index
// node's text is the name (with "%"), its w11 the variable's line.
constexpr int VAR_BUCKETS = 27;
extern line_list* var_index[VAR_BUCKETS];
// Timed variables: text the name, tag the seconds left (or -9), w2 the flags, w3 show.
extern line_list* var_timers;

// The first loaded variables file (kind 1 of the remote files), or NULL.
script_file_rec* var_file();
// Bucket of a name with its "%".
int var_bucket(const char* name);

void var_index_build();
void var_index_add(line_list* line);
void var_index_remove(const line_list* line);
// Empties the variable index; free 1 at shut-down.
void var_index_clear(int free);

// The variable's line, locals first when a local list is given (NULL when it does not
// exist). The value (text after the name and its blanks, "" for a value of two double
// quotes) is copied to value_out (at least LINE_TEXT_MAX + 1 bytes) when given.
line_list* var_get(const char* name, char* value_out, line_list* locals);

// Sets (value given) or unsets (value NULL) a variable. flags: VAR_SET, VAR_INC or VAR_DEC,
// plus VAR_COUNT_UP / VAR_COUNT_DOWN. wildcard: the name may hold "*" and "?" (unset only).
// timer: the tag of a new timer entry (seconds, or -9), 0 for none. message: a work buffer of
// TEXT_MAX bytes for the confirmation, or NULL. 1 done, 0 no variables file (or failure).
int var_set(HWND window, const char* name, const char* value, char* message, int show,
            int flags, int wildcard, intptr_t timer, line_list* locals);
// 1 when the name was handled as a local (existing local, or create 1), else 0.
int var_local_set(HWND window, const char* name, const char* value, char* message, int show,
                  int flags, int wildcard, line_list* locals, int create);
// The local's node, or NULL; the value copied as for var_get. wildcard: the name is a mask
// and the first matching local is given.
line_list* var_local_get(const char* name, char* value_out, int wildcard, line_list* locals);

// mode 0: the once-a-second pass; mode 1 removes every timer entry without acting.
void var_timers_tick(int mode);
// End of a top-level command: every entry with tag -9 unsets its variable and is removed.
void var_timers_end_of_command();
// Drops the timer entry of a name.
void var_timer_remove(const char* name);

// Substitution of one "%" word of a command line's word list (first is the line's first
// word). 1 when *value points to the value to put in place of the word (the variable's own
// text, "" for none: valid until the variables change), 0 when the word is left as it is (a
// variable name that a command assigns, "%" alone). An assignment line "%x = value" is
// rewritten into "set %x value" (the first word's text changes) and 0 is returned.
int var_substitute_words(line_list* word, line_list* first, const char** value, line_list* locals,
                         int mode);

// Commands. argv as built by the executor (argv[0] the command name, then the words, then
// NULL entries). 1 done, 0 failed with the message in error_text.
// /set [-slnz] [-uN] %name [value]
int cmd_set(HWND window, char** argv, char* a, char* b, int show, line_list* locals);
// /unset [-s] names... and /unsetall (argv[0] "unsetall"; b may be NULL for it).
int cmd_unset(HWND window, char** argv, char* b, int show, line_list* locals);
// The "var" line: the text after "var" ("-s" first selects "set -ls" in place of "set -l")
// cut at each "," followed by a "%" name; each piece "%name [=] value" becomes one line
// "set -l %name value". Returns the new lines (NULL with error 0 for an empty text);
// error 1: a piece does not begin with "%" (the executor reports "* /var: invalid format");
// error 2: allocation failure (tag "Metamagical").
line_list* var_line_split(const char* text, int* error);
// /inc (code 1) and /dec (code 0) [-sczuN] %name [N]
int cmd_inc(HWND window, char** argv, char* a, char* b, int code, int show, line_list* locals);

// $var(name[,N]) with the properties .value and .local.
int id_var(ID_HANDLER_ARGS);
