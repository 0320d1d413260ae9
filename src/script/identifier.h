// The identifier evaluator: replaces the identifiers ($me, $gettok(a b c,2,32)), parameters
// ($1, $2-), %variables and evaluation brackets of a command line's word list by their values.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>
#include "core/line_list.h"
#include "core/script_service.h"

struct event_frame_rec;
struct script_file_rec;

// Longest value of one word, and of a joined line: IDENTIFIER_VALUE_MAX (core/script_service.h).
// Size of the result and work buffers the executor hands down (999 of them cleared):
// IDENTIFIER_BUFFER_SIZE (core/script_service.h).

// Word list: a line_list cut from the line at blanks (identifier_words_make). While the line is
// evaluated its node words mean:
//   text  the word; replaced by the value once evaluated
//   w2    parameter count: for an identifier, the parameter words split off behind it
//   w3    literal mark: 1 when the text is a final value never to be evaluated again
//   w4    property mark: the identifier carries ".prop" after its closing parenthesis
//   w6    last-parameter mark on the last parameter word of an identifier
//   tag   state: 0 not evaluated yet, 1 a value
//   w8    blank mark: 1 when the word is joined to the previous one with a blank
//   w12   the size of the block holding text when the evaluator knows it, else 0; code that
//         gives a word a text block of its own sets it to 0
enum { WORD_PENDING = 0, WORD_VALUE = 1 };

// The run context the evaluator works in (filled by the executor for each line).
struct identifier_run {
  HWND window;                 // the window the line runs in
  line_list* words;            // in-out: the word list (the evaluator may remove words)
  char* result;                // the result buffer: the executor's line buffer L
  char* work_a;                // work buffers A and B (IDENTIFIER_BUFFER_SIZE bytes each)
  char* work_b;
  char** params;               // $1 onward in params[1] .. params[param_count]; [0] unused
  int param_count;
  int star_found;              // out: set to 1 when "$*" was met
  char* last_input;            // the last "$?" answer ($!), LINE_TEXT_MAX + 1 bytes, or NULL
  int source_mode;             // 0 typed, 1 event, 2 other program (executor's table)
  line_list** split_lines;     // a command line's: where $read and $readini append the
                               // commands after the first of a line they read, for the run
                               // to run after this line; NULL elsewhere
  int condition;               // 1 while the words are an if/while condition ("!" negates)
  line_list* running_alias;    // definition line of the running alias, or NULL
  const char* last_result;     // $result: the last alias return value, or NULL
  int show;                    // show flag
  intptr_t value1;             // executor values handed on
  event_frame_rec* frame;      // the event frame, or NULL
  line_list* locals;           // local-variable list, or NULL
  int brace_depth;
  intptr_t value2;
  line_list* error_line;       // the line reported with an error
  script_file_rec* file;       // the script file of the line, or NULL
  int depth;                   // nesting depth (above 100 fails)
  int nested;                  // 1: the words are a text, not a command line (a parameter,
                               // identifier_evaluate_text): no assignment rules for % words
};

// Evaluates the words of run->words. 1 the words are values (join them with
// identifier_words_join); -1 call again (the structure of the list changed); 0 failed (the
// error is in error_text, or the evaluation was stopped).
int identifier_evaluator(identifier_run* run);

// Cuts a line at blanks into a new word list (runs of blanks make one cut; the blank mark is
// set on every word after the first). NULL for an empty line or on allocation failure (then
// *failed is set to 1 when failed is given).
line_list* identifier_words_make(const char* text, int* failed);
// Frees a word list. Its nodes and text blocks are kept (up to a bound) for the next lists
// identifier_words_make cuts, so a loop's commands are cut without asking the heap each time.
void identifier_words_free(line_list* words);
// Joins the words into out, a blank before every word whose blank mark is set, at most
// size - 1 characters, its length in *length when given. Returns 1, or 0 when the text was cut.
int identifier_words_join(const line_list* words, char* out, size_t size, size_t* length = nullptr);

// Evaluates a whole text in place (size: the size of the caller's buffer). window 1 or a
// closed window means the Status window. With a parameter text, $1- are its words ($2 and on
// from `second` when given). Returns the evaluator's result; 1 for a blank text.
int identifier_evaluate_text(HWND window, char* text, size_t size, const char* parameters,
                             const char* second);
// Evaluates a text in the window (a closed one means the Status window) with $1, $2 ... the
// words of `parameters`; the result goes to `out` ("" when the evaluation fails, whose error
// is then cleared). Returns the evaluator's result (1 done).
int identifier_evaluate_words(HWND window, const char* text, const char* parameters, char* out,
                              size_t size);

// Identifier error kinds.
enum {
  IDERR_EVALUATION = 3,
  IDERR_TOO_FEW = 4,
  IDERR_TOO_MANY = 5,
  IDERR_INVALID_PARAMETERS = 6,
  IDERR_BOUNDS = 7,
  IDERR_MEMORY = 8,
  IDERR_TOO_LONG = 9,
  IDERR_LOCKED = 10,
  IDERR_INVALID_FORMAT = 11,
};
// Writes the kind's text followed by the identifier's own text up to its first blank into
// error_text. Returns 0.
int identifier_error(int kind, const char* identifier);

// ---- the handler convention
// Every id_ handler: (window, first word of the line, the identifier word, result buffer,
// work buffers A and B, the run). First call (w2 == 0): split the parameters with
// identifier_params_split and return its result. Later calls: 1 while a parameter is not a
// value yet (identifier_params_ready); else compute the result into `result` (at most
// IDENTIFIER_VALUE_MAX characters), drop the parameter words (identifier_params_drop) and
// return 2. 0: an identifier error was recorded.
using id_handler = int (*)(HWND window, line_list* first, line_list* word, char* result,
                           char* work_a, char* work_b, identifier_run* run);
#define ID_HANDLER_ARGS                                                                    \
  HWND window, line_list *first, line_list *word, char *result, char *work_a, char *work_b, \
      identifier_run *run

// Splits the parameters of an identifier word into parameter words after it. max: the most
// parameters (99 no limit; once max are found the rest belongs to the last). 1 done, 0 failed
// after identifier_error.
int identifier_params_split(HWND window, line_list* first, line_list* word, char* work_a,
                            char* work_b, int max);
// 1 when every parameter word of the identifier is a value.
int identifier_params_ready(const line_list* word);
// The n-th parameter word (from 1), or NULL.
line_list* identifier_param(const line_list* word, int n);
// The text of the n-th parameter ("" when missing).
const char* identifier_param_text(const line_list* word, int n);
// Removes the parameter words of an identifier and sets its count back to 0.
void identifier_params_drop(line_list* first, line_list* word);
// The property of an identifier word (the text after the last "." that follows its closing
// parenthesis, or after the name), without the dot; NULL when it has none.
const char* identifier_property(const line_list* word);

// The value of $ifmatch (the first operand of the last true comparison), kept by the
// conditions.
extern char identifier_ifmatch[IDENTIFIER_VALUE_MAX + 1];
// The property handed to an alias called as an identifier ($prop).
extern char identifier_alias_property[IDENTIFIER_VALUE_MAX + 1];

// Runs an alias of the word's name as an identifier: its parameters become $1-, its /return
// value the result. 2 result ready, 1 leave the word for a later pass, 0 failed, -1 no alias
// of that name.
int identifier_call_alias(identifier_run* run, line_list* word);
