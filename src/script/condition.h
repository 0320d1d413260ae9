// Conditions of if, elseif and while lines: splitting a condition line into condition and
// body, "&&" and "||" with short-circuit skipping, operators and the comparison of values.
#pragma once
#include <cstddef>
#include "core/line_list.h"
#include "core/util.h"

// Why a condition could not be decided (condition_evaluate returned -1, or the line could
// not be read). The executor turns it into its "/if", "/elseif" or "/while" message.
enum {
  CONDITION_OK = 0,
  CONDITION_ERROR_FORMAT = 1,         // "invalid format"
  CONDITION_ERROR_OPERATOR_WORD = 2,  // "'%s' unknown operator" (condition_error_word)
  CONDITION_ERROR_OPERATOR = 3,       // "unknown operator"
  CONDITION_ERROR_PARAMETERS = 4,     // "insufficient parameters"
  CONDITION_ERROR_AMBIGUOUS = 5,      // "ambiguous format"
  CONDITION_ERROR_EVALUATION = 7,     // the evaluator failed: its message is in error_text
};
extern int condition_error;
extern char condition_error_word[TEXT_MAX];

// Value comparator modes.
enum { COMPARE_TEXT = 0, COMPARE_CASE = 1, COMPARE_MULTIPLE = 2 };
// 0 value 1 is less, 1 equal, 2 greater (numbers as long double, else texts ignoring case in
// mode 0, byte by byte in mode 1). Mode 2: 1 when both are numbers, value 1 is not 0 and
// value 2 is a multiple of it; else 0. An empty value takes part as an empty text.
int condition_compare(const char* value1, const char* value2, int mode, int empty1, int empty2);

// 1 when the word (after an optional "!") is an operator; "!" alone is none.
int condition_operator_find(const char* word);

// One comparison over evaluated words: the first word value 1, the second the operator, the
// rest value 2 (joined with single blanks). 1 true, 0 false, -1 not a comparison
// (condition_error tells why). A true result keeps value 1 in identifier_ifmatch ($ifmatch).
int condition_evaluate(line_list* words);

// Evaluates the words of one comparison in place before it is decided (the executor hands
// them to the identifier evaluator with the condition marker set); *words may change when the
// first word is removed. 1 done, 0 failed.
typedef int (*condition_evaluate_fn)(line_list** words, void* context);

// Decides a whole condition text with its parentheses ("(%x == 1) && ($1 != a)"). A group
// wrapped in one pair of parentheses is decided as its inside. Comparisons joined by "&&"
// and "||" are decided from left to right without precedence: a false comparison before
// "&&" skips the words up to the next "||" of its depth, a true one before "||" up to the
// next "&&". Skipped words are never evaluated. Each comparison's words are made with
// identifier_words_make and handed to `evaluate` (none: they are taken as they stand).
// 1 true, 0 false, -1 error (condition_error tells why).
int condition_decide(const char* condition, condition_evaluate_fn evaluate, void* context);

// The same in two steps, for a condition decided again and again (a loop's): the text cut
// once into its comparisons and joiners, then decided as condition_decide decides it
// (comparisons are made into words and evaluated afresh each time). NULL when memory ran out.
struct condition_program;
condition_program* condition_compile(const char* condition);
int condition_program_decide(const condition_program* program, condition_evaluate_fn evaluate,
                             void* context);
void condition_program_free(condition_program* program);

// Reads the text of a condition line after its keyword: `text` (leading blanks allowed)
// must begin with the "(" of the condition. The condition ends with the word that brings
// the parentheses back to 0, unless "&&" or "||" follows and continues it. The condition
// text goes to condition_out (cut to size); the result points at the body in `text` (its
// leading blanks skipped; "" when there is none), or is NULL with condition_error set.
const char* script_condition_parse(const char* text, char* condition_out, size_t size);
