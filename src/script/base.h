// Number base conversion: a number written in one base (2 to 36) turned into its text in
// another, with a sign and a fraction, on long double.
#pragma once
#include "script/identifier.h"

// Converts text (digits 0-9 and A-Z in either case, optional "-"/"+" signs, "0x" prefix below
// base 36, "." fraction) from from_base to to_base into result (at least
// IDENTIFIER_VALUE_MAX + 1 bytes; the text never grows past IDENTIFIER_VALUE_MAX
// characters). The text is upper-cased in place. 1 done; 0 on a base outside 2 to 36, an
// empty number, a character that is not a digit, a letter or ".", or a value too large.
int base_convert(char* text, int from_base, char* result, int to_base);
// The digit of a value 0 to 35 ("0"-"9", "A"-"Z"); any other value gives the character 0.
char base_digit_char(long double value);
// Appends the integer digits of a finite non-negative value (up to IDENTIFIER_VALUE_MAX).
void base_format_int(long double value, int base, char* result);
// Appends count fraction digits of a fraction 0 <= f < 1 (up to IDENTIFIER_VALUE_MAX).
void base_format_frac(long double fraction, int base, int count, char* result);

// $base(number,from,to[,zeropad[,precision]])
int id_base(ID_HANDLER_ARGS);
