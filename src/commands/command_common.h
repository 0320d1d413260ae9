// What every built-in command handler has in common.
//
// A handler is named cmd_ and the command. It receives, in this order, the window the
// command runs in, cmd_argv (argv[0] the command name as typed, lower-cased; argv[1..] the
// words of the evaluated line, each keeping the blanks that stood before it; then NULL
// entries), and the values the executor's table lists for it (work buffers of 999 usable
// bytes, a variant code, the source mode, the show flag ...). It returns 1 (done) or 0
// (failed: the error is in error_text through script_error and the running script stops).
// Switch groups are words beginning with "-"; each handler tests its own letters with
// argv_switch_has and ignores the others.
#pragma once
#include <windows.h>
#include <cstddef>

// Appends argv[first..] to out (the caller empties out first), one blank between two
// entries and none before the first; stops at the first NULL entry or at entry 512. The
// caller's buffer holds `size` bytes; the text is cut to fit.
void argv_join(int first, char* out, char* const* argv, size_t size = 999);

// Reads one parameter that may hold blanks, quoted with double quotes over several entries.
// Returns the index of the last entry used, or -1 (out empty) when there is no entry at
// `index`, the closing quote is missing (or further than 50 entries), or the text reaches
// `size` characters. Without a quote: with flag set the text after the entry's first "="
// (-1 when it has none), else the entry itself.
int argv_quoted_token(char* const* argv, int index, char* out, size_t size, int flag);

// 1 for an optional sign followed by decimal digits only.
int is_integer(const char* text);
// The same with at most one decimal point among the digits.
int is_number(const char* text);

// A switch group: a word beginning with "-" (leading blanks kept by cmd_argv skipped).
int argv_is_switch(const char* word);
// 1 when the switch group holds the letter (case counted: "-E" and "-e" differ).
int argv_switch_has(const char* group, char letter);
// The number written right after a letter of a switch group ("-i4" gives 4 for 'i');
// `fallback` when the letter is not followed by a digit, -1 when the group lacks the letter.
long argv_switch_number(const char* group, char letter, long fallback);

// The word without the blanks that cmd_argv keeps in front of it.
const char* argv_word(const char* word);

// 1 when the word is "on" / "off" (case ignored).
int word_is_on(const char* word);
int word_is_off(const char* word);

// Window kinds printing commands accept; others are replaced by the Status window.
// 1 for Status, channel, query (and chat / file-server) and custom windows.
int window_is_printable(HWND window);

// The stub of a built-in command whose feature is not built yet: reports
// "* /%s: command not yet available" through script_error (left for the executor to show
// with its line) and returns 0.
int cmd_not_available(HWND window, char* const* argv);

// String-table id (res/strings_script.rc).
enum { STR_NUMBER_RANGE = 1032 };   // "* /%s: number out of range: %s"

// Reads a number given to a command: the integer part of `text` (an integer, or a number with
// a decimal point when `decimals` is set) into *out when it lies within low to high. 0 for a
// text that is no such number or a number outside the range, however many digits it has.
int number_in_range(const char* text, long long low, long long high, int decimals,
                    long long* out);
// The script error of a number a command cannot hold: "* /%s: number out of range: %s"
// (command, the number as given), left for the executor to show; returns 0.
int number_range_error(const char* command, const char* text);
// An integer word of a command that a 32-bit setting holds: 1 with *out set when the number
// lies within low to high; otherwise the error above is made and 0 returned, so that a number
// too large is refused rather than wrapped round.
int command_number(const char* command, const char* text, long low, long high, long* out);
