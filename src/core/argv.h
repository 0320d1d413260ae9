// The words of a command line as cmd_argv holds them: joining, quoted parameters, switch
// groups and the number tests commands and identifiers share.
#pragma once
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

// A whole number short enough to be held exactly as a long long and as a long double: an
// optional sign and decimal digits, at most 18 of them after leading zeros. 1 with its value
// in *value, else 0. Sums and differences of two such numbers stay exact in both, so a
// whole-number path gives the digits that strtold and "%0.6Lf" give.
int whole_number_read(const char* text, long long* value);
// Writes a long long in decimal ("-" for a negative one) into out (at least 21 bytes);
// returns the length.
int whole_number_text(long long value, char* out);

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

// Reads a number given to a command: the integer part of `text` (an integer, or a number with
// a decimal point when `decimals` is set) into *out when it lies within low to high. 0 for a
// text that is no such number or a number outside the range, however many digits it has.
int number_in_range(const char* text, long long low, long long high, int decimals,
                    long long* out);
