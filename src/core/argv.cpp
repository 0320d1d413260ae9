/*
 * Helpers for command words: joining words, rebuilding a quoted argument across words, checking
 * and converting whole and decimal numbers, and reading switch groups and on/off words. argv
 * arrays end at a null entry, and words may keep leading blanks, which argv_word skips.
 */
#include "core/argv.h"
#include <cctype>
#include <cstdlib>
#include <cstring>

// Appends argv[first] and the words after it to the text already in out, with blanks only between
// the appended words; out "x" plus words "b", "c" gives "xb c". The result is cut to size-1
// characters, and the loop stops at a null word or index 512.
void argv_join(int first, char* out, char* const* argv, size_t size) {
  if (!out || size == 0) return;
  size_t length = std::strlen(out);
  for (int i = first; i < 512 && argv[i]; i++) {
    if (i > first && length + 1 < size) out[length++] = ' ';
    size_t part = std::strlen(argv[i]);
    if (length + part >= size) part = size - 1 - length;
    std::memcpy(out + length, argv[i], part);
    length += part;
    out[length] = 0;
  }
  out[length] = 0;
}

// Without a quote, the word is copied, or with flag only the text after its '='; its index is
// returned. With a quote, text runs from after that quote to the next quote, possibly across up to
// 50 later words. Words are joined with one blank unless a word already starts with one. For
// example, {"\"a", "b\""} gives "a b" and returns 1. The result is -1, with out emptied, on
// overflow or when no closing quote is found.
int argv_quoted_token(char* const* argv, int index, char* out, size_t size, int flag) {
  if (size == 0) return -1;
  out[0] = 0;
  if (index < 0 || !argv[index]) return -1;
  const char* quote = std::strchr(argv[index], '"');
  if (!quote) {
    const char* text = argv[index];
    if (flag) {
      const char* equals = std::strchr(text, '=');
      if (!equals) return -1;
      text = equals + 1;
    }
    if (std::strlen(text) >= size) return -1;
    std::strcpy(out, text);
    return index;
  }
  size_t length = 0;
  const char* part = quote + 1;
  for (int i = index; i <= index + 50; i++) {
    if (i > index) {
      if (!argv[i]) break;
      part = argv[i];
      if (part[0] != ' ') {
        if (length + 1 >= size) break;
        out[length++] = ' ';
      }
    }
    const char* close = std::strchr(part, '"');
    size_t n = close ? static_cast<size_t>(close - part) : std::strlen(part);
    if (length + n >= size) break;
    std::memcpy(out + length, part, n);
    length += n;
    out[length] = 0;
    if (close) return i;
  }
  out[0] = 0;
  return -1;
}

// Accepts an optional sign followed by at least one digit, so "-" alone and "" are rejected.
int is_integer(const char* text) {
  if (!text) return 0;
  if (*text == '-' || *text == '+') text++;
  if (!*text) return 0;
  for (; *text; text++)
    if (!std::isdigit(static_cast<unsigned char>(*text))) return 0;
  return 1;
}

// Accepts at most one point and needs at least one digit: ".5" passes, while "." and "1.2.3" fail.
int is_number(const char* text) {
  if (!text) return 0;
  if (*text == '-' || *text == '+') text++;
  int digits = 0, points = 0;
  for (; *text; text++) {
    if (std::isdigit(static_cast<unsigned char>(*text))) digits++;
    else if (*text == '.' && ++points == 1) continue;
    else return 0;
  }
  return digits > 0;
}

int whole_number_read(const char* text, long long* value) {
  if (!text) return 0;
  int negative = *text == '-';
  if (*text == '-' || *text == '+') text++;
  if (!*text) return 0;
  while (*text == '0' && text[1]) text++;
  long long number = 0;
  int digits = 0;
  for (; *text; text++) {
    // A limit of 18 significant digits keeps number * 10 within long long.
    if (*text < '0' || *text > '9' || ++digits > 18) return 0;
    number = number * 10 + (*text - '0');
  }
  *value = negative ? -number : number;
  return 1;
}

// Digits are collected least significant first, then copied out in reverse. Negating in unsigned
// arithmetic also handles the most negative value. out needs room for 20 characters plus the NUL.
int whole_number_text(long long value, char* out) {
  char digits[24];
  int count = 0;
  unsigned long long magnitude =
      value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  int length = 0;
  if (value < 0) out[length++] = '-';
  while (count) out[length++] = digits[--count];
  out[length] = 0;
  return length;
}

const char* argv_word(const char* word) {
  if (!word) return "";
  while (*word == ' ') word++;
  return word;
}

int argv_is_switch(const char* word) { return word && argv_word(word)[0] == '-'; }

// The letter may sit anywhere after the dash, so "-ab" has 'b'.
int argv_switch_has(const char* group, char letter) {
  if (!argv_is_switch(group)) return 0;
  return std::strchr(argv_word(group) + 1, letter) != nullptr;
}

// Gives -1 when group is not a switch or lacks the letter, and fallback when no digit follows the
// letter. Otherwise it gives the number after the letter: "-t8" with 't' gives 8.
long argv_switch_number(const char* group, char letter, long fallback) {
  if (!argv_is_switch(group)) return -1;
  const char* at = std::strchr(argv_word(group) + 1, letter);
  if (!at) return -1;
  if (!std::isdigit(static_cast<unsigned char>(at[1]))) return fallback;
  return std::strtol(at + 1, nullptr, 10);
}

int word_is_on(const char* word) { return word && _stricmp(argv_word(word), "on") == 0; }
int word_is_off(const char* word) { return word && _stricmp(argv_word(word), "off") == 0; }

// With decimals set, any fraction is dropped before the range test, so "-2.9" is checked and
// stored as -2.
int number_in_range(const char* text, long long low, long long high, int decimals,
                    long long* out) {
  if (!text || !(decimals ? is_number(text) : is_integer(text))) return 0;
  const char* p = text;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') p++;
  // The digits before any point; a value past what 64 bits hold is past every range.
  long long magnitude = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); p++) {
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > 1000000000000000000LL) return 0;
  }
  long long value = negative ? -magnitude : magnitude;
  if (value < low || value > high) return 0;
  *out = value;
  return 1;
}
