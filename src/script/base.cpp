/*
 * Converts a number written in one base (2 to 36) into its text in another. base_convert sums the
 * digits into a long double, then base_format_int and base_format_frac write the whole and
 * fraction parts through base_append, which stops at IDENTIFIER_VALUE_MAX characters. On its first
 * call id_base splits and counts the $base parameters; on later calls it converts, cuts the
 * fraction to the precision and zero-pads the integer part.
 */
#include "script/base.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/util.h"

char base_digit_char(long double value) {
  // The negated test also rejects NaN, and a fraction is cut: 35.7 gives 'Z'.
  if (!(value >= 0) || value >= 36) return 0;
  int digit = static_cast<int>(value);
  return static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
}

// Appends one character while the result is shorter than the limit.
static void base_append(char* result, char c) {
  size_t length = strlen(result);
  // Once the result is full, further characters are dropped; this bounds every formatter here.
  if (length < IDENTIFIER_VALUE_MAX) {
    result[length] = c;
    result[length + 1] = 0;
  }
}

void base_format_int(long double value, int base, char* result) {
  // The digits come least significant first; they are appended most significant first,
  // as far as the result has room. (A loop, not recursion: the largest long double has
  // thousands of digits in base 2.)
  if (!std::isfinite(value) || value < 0 || base < 2) return;
  std::string digits;
  for (;;) {
    // Example: 255 in base 16 gives remainder 15 and quotient 15, then 15 and 0, so "FF". A value
    // of 0 still gives one "0", because the push comes before the stop test.
    long double r = fmodl(value, base);
    long double q = floorl(value / base);
    digits.push_back(base_digit_char(r));
    if (!(q > 0)) break;
    value = q;
  }
  for (size_t i = digits.size(); i > 0; i--) {
    if (strlen(result) >= IDENTIFIER_VALUE_MAX) break;
    base_append(result, digits[i - 1]);
  }
}

void base_format_frac(long double fraction, int base, int count, char* result) {
  for (int i = 0; i < count; i++) {
    if (strlen(result) >= IDENTIFIER_VALUE_MAX) break;
    // Example: 0.75 in base 2 gives digit 1 (t 1.5), then digit 1 (t 1), then zeros.
    long double t = fraction * base;
    long double whole = truncl(t);
    base_append(result, base_digit_char(whole));
    fraction = t - whole;
  }
}

static int base_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return -1;
}

int base_convert(char* text, int from_base, char* result, int to_base) {
  result[0] = 0;
  if (from_base < 2 || from_base > 36 || to_base < 2 || to_base > 36) return 0;
  for (char* u = text; *u; u++)
    if (*u >= 'a' && *u <= 'z') *u = static_cast<char>(*u - 32);
  const char* p = text;
  while (*p == ' ') p++;
  int negative = 0;
  for (; *p == '-' || *p == '+'; p++)
    if (*p == '-') negative = !negative;
  // In base 36 'X' is a digit, so a "0X" prefix is kept there.
  if (from_base <= 35 && p[0] == '0' && p[1] == 'X') p += 2;
  if (!*p) return 0;
  const char* point = strchr(p, '.');
  // n, the count of digits before the point, fixes the place values: "1A.8" in base 16 sums 1*16 +
  // 10 + 8/16 = 26.5.
  long n = static_cast<long>(point ? point - p : static_cast<long>(strlen(p)));
  long double value = 0;
  long k = 0;
  for (const char* c = p; *c; c++) {
    if (*c == '.') continue;
    int d = base_digit_value(*c);
    if (d < 0) return 0;
    value += d * powl(static_cast<long double>(from_base), static_cast<long double>(n - 1 - k));
    k++;
  }
  if (!std::isfinite(value)) return 0;  // more digits than a long double holds
  long double whole = truncl(value);
  long double fraction = value - whole;
  if (negative) base_append(result, '-');
  base_format_int(whole, to_base, result);
  if (fraction != 0) {
    base_append(result, '.');
    // Base 10 gives (40 - 10) / 2 = 15 fraction digits, base 2 gives 19 and base 36 gives 2.
    base_format_frac(fraction, to_base, (40 - to_base) / 2, result);
  }
  return 1;
}

// Reads a whole-number parameter; 0 when it is not one.
static int base_read_int(const char* text, long* out) {
  char* end = nullptr;
  while (*text == ' ') text++;
  // An empty or all-blank word is rejected, and so is one with anything after the digits: "12 "
  // fails.
  if (!*text) return 0;
  long v = strtol(text, &end, 10);
  if (end == text || *end) return 0;
  *out = v;
  return 1;
}

int id_base(HWND window, line_list* first, line_list* word, char* result, char* work_a,
                    char* work_b, identifier_run*) {
  result[0] = 0;
  // w2 0 means the parameters are not split yet; three to five are accepted.
  if (word->w2 == 0) {
    if (!identifier_params_split(window, first, word, work_a, work_b, 99)) return 0;
    if (word->w2 < 3 || word->w2 > 5) return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
    return 1;
  }
  if (!identifier_params_ready(word)) return 1;
  long from = 0, to = 0, pad = 0, precision = -1;
  int count = static_cast<int>(word->w2);
  // An empty fourth parameter leaves pad at 0, so $base(N,10,16,,2) sets only a precision.
  if (!base_read_int(identifier_param_text(word, 2), &from) ||
      !base_read_int(identifier_param_text(word, 3), &to) ||
      (count >= 4 && *identifier_param_text(word, 4) && !base_read_int(identifier_param_text(word, 4), &pad)) ||
      (count >= 5 && !base_read_int(identifier_param_text(word, 5), &precision)))
    return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  if (pad > IDENTIFIER_VALUE_MAX) return identifier_error(IDERR_TOO_LONG, word->text);

  // This is a copy, since base_convert upper-cases its text in place.
  str_copy(work_b, identifier_param_text(word, 1), IDENTIFIER_BUFFER_SIZE);
  char converted[IDENTIFIER_VALUE_MAX + 1];
  if (!base_convert(work_b, static_cast<int>(from), converted, static_cast<int>(to)))
    return identifier_error(IDERR_INVALID_PARAMETERS, word->text);

  // Precision: at most that many fraction digits (0: none, and no point).
  char* point = strchr(converted, '.');
  // Digits are cut, not rounded: "0.3333" at precision 2 gives "0.33".
  if (point && precision >= 0) {
    if (precision == 0)
      *point = 0;
    else if (static_cast<long>(strlen(point + 1)) > precision)
      point[1 + precision] = 0;
  }
  // Zero padding of the integer part, after the sign.
  const char* digits = converted[0] == '-' ? converted + 1 : converted;
  size_t sign = static_cast<size_t>(digits - converted);
  size_t whole = strcspn(digits, ".");
  // Example: "-1F" with pad 4 gets two zeros after the sign, giving "-001F".
  size_t zeros = pad > 0 && static_cast<size_t>(pad) > whole ? static_cast<size_t>(pad) - whole : 0;
  size_t length = strlen(converted) + zeros;
  if (length > IDENTIFIER_VALUE_MAX) return identifier_error(IDERR_TOO_LONG, word->text);
  memcpy(result, converted, sign);
  memset(result + sign, '0', zeros);
  strcpy(result + sign + zeros, digits);
  identifier_params_drop(first, word);
  return 2;
}
