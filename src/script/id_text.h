// Text, number and token identifiers: $len, $gettok and their kin.
#pragma once
#include "script/identifier.h"

// ---- helpers shared by the text, token and number handlers
// One step of a handler with parameters: the first call splits them (splitter maximum
// `max`) and checks that their count lies in min_count..max_count; a later call waits until
// they are values. Returns ID_STEP_COMPUTE when the handler should compute its result, else
// the value the handler returns (1 split or waiting, 0 error recorded).
enum { ID_STEP_COMPUTE = 3 };
int id_params_step(HWND window, line_list* first, line_list* word, char* work_a, char* work_b,
                   int max, int min_count, int max_count);
// Copies a text of `length` characters into the result buffer: 2 when it fits in
// IDENTIFIER_VALUE_MAX characters, else identifier error 9 (string too long) and 0.
int id_result_set(char* result, const char* text, size_t length, const line_list* word);
// Prints a long double with "%0.6Lf" into the result, trailing zeros trimmed. 2, or
// identifier error 9 when the printed number is longer than IDENTIFIER_VALUE_MAX.
int id_result_number(char* result, long double value, const line_list* word);
// 1 when the identifier's own text names its case-sensitive form ("cs(").
int id_is_case_sensitive(const line_list* word);
// Decimal readers: the number at the start of a text (blanks skipped, a sign allowed),
// 0 when there is none; values past the type's range are held at its ends.
long id_read_long(const char* text);
long double id_read_number(const char* text);

// Identifier handlers (convention: script/identifier.h).
// $abs $acos $asin $atan $cos $int $log $sin $sqrt $tan (the name selects the function)
int id_math(ID_HANDLER_ARGS);
// $addtok, $addtokcs
int id_addtok(ID_HANDLER_ARGS);
int id_and(ID_HANDLER_ARGS);
// ANSI escape sequences to control codes (irc/text_convert.h)
int id_ansi2varn(ID_HANDLER_ARGS);
int id_asc(ID_HANDLER_ARGS);
// $bits, $bitoff, $biton: bits of a whole number (script/id_number.cpp)
int id_bits(ID_HANDLER_ARGS);
int id_bitoff(ID_HANDLER_ARGS);
int id_biton(ID_HANDLER_ARGS);
int id_bytes(ID_HANDLER_ARGS);
int id_chr(ID_HANDLER_ARGS);
int id_count(ID_HANDLER_ARGS);
int id_deltok(ID_HANDLER_ARGS);
// $eval, and "$(...)"
int id_eval(ID_HANDLER_ARGS);
int id_evalnext(ID_HANDLER_ARGS);
// $findtok, $findtokcs, $istok, $istokcs
int id_findtok(ID_HANDLER_ARGS);
// $gettok, $token
int id_gettok(ID_HANDLER_ARGS);
int id_hash(ID_HANDLER_ARGS);
int id_iif(ID_HANDLER_ARGS);
int id_instok(ID_HANDLER_ARGS);
int id_isbit(ID_HANDLER_ARGS);
// $isupper, $islower
int id_isupper(ID_HANDLER_ARGS);
// $left, $right
int id_left(ID_HANDLER_ARGS);
int id_len(ID_HANDLER_ARGS);
int id_longip(ID_HANDLER_ARGS);
// $upper, $lower
int id_upper(ID_HANDLER_ARGS);
// $matchtok, $matchtokcs
int id_matchtok(ID_HANDLER_ARGS);
int id_mid(ID_HANDLER_ARGS);
int id_not(ID_HANDLER_ARGS);
// the text without the agent's speech tags
int id_notags(ID_HANDLER_ARGS);
int id_numtok(ID_HANDLER_ARGS);
int id_or(ID_HANDLER_ARGS);
int id_ord(ID_HANDLER_ARGS);
// $pos, $poscs
int id_pos(ID_HANDLER_ARGS);
int id_puttok(ID_HANDLER_ARGS);
// $rand, $r
int id_rand(ID_HANDLER_ARGS);
// $remove, $removecs
int id_remove(ID_HANDLER_ARGS);
// $remtok, $remtokcs
int id_remtok(ID_HANDLER_ARGS);
// $replace, $replacecs
int id_replace(ID_HANDLER_ARGS);
// $reptok, $reptokcs
int id_reptok(ID_HANDLER_ARGS);
int id_round(ID_HANDLER_ARGS);
// $sorttok, $sorttokcs
int id_sorttok(ID_HANDLER_ARGS);
int id_str(ID_HANDLER_ARGS);
int id_strip(ID_HANDLER_ARGS);
// $wildtok, $wildtokcs
int id_wildtok(ID_HANDLER_ARGS);
int id_xor(ID_HANDLER_ARGS);
// $+(...)
int id_plus(ID_HANDLER_ARGS);
