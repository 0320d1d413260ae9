// Control codes, in-place string operations, the text hash and number printing.
#include <windows.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/util.h"

#include "core/window_text.h"

// Used by text_strip_codes only when it is given a negative mask.
int strip_enabled;
int strip_flags;
int strip_threshold;
int multibyte_enabled;

namespace {

bool is_code(unsigned char c) {
  return c == CODE_BOLD || c == CODE_COLOUR || c == CODE_PLAIN || c == CODE_REVERSE ||
         c == CODE_UNDERLINE;
}

// A lead byte of a double-byte character that has its trail byte.
bool is_double_byte(const char* p) {
  // A lead byte just before the terminator counts as a single byte, so the walk never steps past
  // the end.
  return multibyte_enabled && p[1] != 0 && IsDBCSLeadByte(static_cast<BYTE>(p[0]));
}

// Counts code bytes only; the digits after a colour code are not counted.
int count_codes(const char* text) {
  int count = 0;
  for (const char* p = text; *p; p++) {
    if (is_double_byte(p)) {
      p++;
      continue;
    }
    if (is_code(static_cast<unsigned char>(*p))) count++;
  }
  return count;
}

}  // namespace

void text_strip_codes(char* text, int mask) {
  if (!text || !*text) return;
  // A negative mask means the global settings apply. Stripping then happens only when it is
  // enabled and the text holds more codes than the threshold. For example, with a threshold of 2,
  // three codes are stripped and two are kept.
  if (mask < 0) {
    if (!strip_enabled) return;
    mask = strip_flags;
    if (count_codes(text) <= strip_threshold) return;
  }
  // The plain code is removed only for masks 15 and 31.
  const bool strip_plain = mask == 15 || mask == 31;
  char* out = text;
  const char* p = text;
  while (*p) {
    // The pair is copied whole, so a trail byte is never taken for a code.
    if (is_double_byte(p)) {
      *out++ = *p++;
      *out++ = *p++;
      continue;
    }
    const char c = *p;
    // The colour code goes together with its digits. For "\x03" followed by "4,12",
    // text_measure_codes returns 4, so 5 bytes are skipped.
    if (c == CODE_COLOUR && (mask & STRIP_COLOUR)) {
      p += 1 + text_measure_codes(p, nullptr, nullptr, 0, 0);
      continue;
    }
    if ((c == CODE_BOLD && (mask & STRIP_BOLD)) || (c == CODE_UNDERLINE && (mask & STRIP_UNDERLINE)) ||
        (c == CODE_REVERSE && (mask & STRIP_REVERSE)) || (c == CODE_TAB && (mask & STRIP_TAB)) ||
        (c == CODE_PLAIN && strip_plain)) {
      p++;
      continue;
    }
    *out++ = *p++;
  }
  *out = 0;
}

int text_has_codes(const char* text) {
  if (!text) return 0;
  for (const char* p = text; *p; p++) {
    if (is_double_byte(p)) {
      p++;
      continue;
    }
    if (is_code(static_cast<unsigned char>(*p))) return 1;
  }
  return 0;
}

// ---------------------------------------------------------------- in-place string operations

void str_remove_chars(char* text, const char* set) {
  if (!text || !set || !*set) return;
  char* out = text;
  for (const char* p = text; *p; p++)
    if (!strchr(set, *p)) *out++ = *p;
  *out = 0;
}

void str_unquote(char* text) {
  // Removes the opening quote and any blanks after it, then cuts at the next quote. Input `" abc"
  // d` becomes `abc`; with no closing quote, the rest stays.
  if (!text || text[0] != '"') return;
  const char* p = text + 1;
  while (*p == ' ') p++;
  memmove(text, p, strlen(p) + 1);
  char* end = strchr(text, '"');
  if (end) *end = 0;
}

void str_drop_first_word(char* text) {
  if (!text) return;
  const char* p = text;
  while (*p == ' ') p++;
  const char* word_end = p;
  while (*word_end && *word_end != ' ') word_end++;
  const char* next = word_end;
  while (*next == ' ') next++;
  // "  one  two three" becomes "two three"; "  one  " becomes "one".
  if (*next) {
    memmove(text, next, strlen(next) + 1);
  } else {
    // A single word (or none) stays, without the blanks around it.
    size_t length = static_cast<size_t>(word_end - p);
    memmove(text, p, length);
    text[length] = 0;
  }
}

void str_first_word(char* text) {
  if (!text) return;
  const char* p = text;
  while (*p == ' ') p++;
  size_t length = 0;
  while (p[length] && p[length] != ' ') length++;
  memmove(text, p, length);
  text[length] = 0;
}

void str_trim_right(char* text) {
  if (!text) return;
  size_t length = strlen(text);
  while (length > 0 && text[length - 1] == ' ') length--;
  text[length] = 0;
}

// Compares byte by byte through tolower and returns the first match; an empty needle finds
// nothing.
char* str_find_nocase(const char* text, const char* needle) {
  if (!text || !needle || !*needle) return nullptr;
  for (const char* p = text; *p; p++) {
    size_t i = 0;
    while (needle[i] && p[i] &&
           tolower(static_cast<unsigned char>(p[i])) == tolower(static_cast<unsigned char>(needle[i])))
      i++;
    if (!needle[i]) return const_cast<char*>(p);
  }
  return nullptr;
}

unsigned int text_hash(const char* text, int bits) {
  if (bits < 1) bits = 1;
  if (bits > 32) bits = 32;
  uint32_t h = 0;
  if (text) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
      // The top byte is added back in before the shift pushes it out, so early characters still
      // weigh on the result.
      uint32_t top = h >> 24;
      h = h + *p + top;
      h <<= 8;
    }
  }
  // Each step halves h and adds back its low bit, then the result is masked to `bits`. For
  // example, "A" hashes to 0x4100, and with 24 bits the eight steps give 0x41.
  for (int i = 0; i < 32 - bits; i++) h = (h >> 1) + (h & 1);
  if (bits < 32) h &= (uint32_t{1} << bits) - 1;
  return h;
}

void str_copy(char* out, const char* text, size_t size) {
  if (!out || size == 0) return;
  if (!text) text = "";
  size_t length = strlen(text);
  if (length >= size) length = size - 1;
  memcpy(out, text, length);
  out[length] = 0;
}

void str_join(char* out, size_t size, std::initializer_list<const char*> texts) {
  if (!out || size == 0) return;
  size_t at = 0;
  for (const char* text : texts) {
    if (!text) continue;
    size_t length = strlen(text);
    // The output stops at size-1 bytes; once full, later texts add nothing, and null entries are
    // skipped.
    if (length > size - 1 - at) length = size - 1 - at;
    memcpy(out + at, text, length);
    at += length;
  }
  out[at] = 0;
}

// ---------------------------------------------------------------- numbers

namespace {

// True when `format` holds exactly one conversion, and that one takes a long double
// ("%[flags][width][.precision]L[fFeEgGaA]"); "%%" is allowed anywhere.
bool is_long_double_format(const char* format) {
  // "%0.02Lf" and "100%% %Lf" pass. "%lf", "%d", "%*Lf" and "%Lf %Lf" fail, so snprintf always
  // gets exactly one long double to match.
  int conversions = 0;
  for (const char* p = format; *p; p++) {
    if (*p != '%') continue;
    p++;
    if (*p == '%') continue;
    while (*p && strchr("-+ #0", *p)) p++;
    while (*p >= '0' && *p <= '9') p++;
    if (*p == '.') {
      p++;
      while (*p >= '0' && *p <= '9') p++;
    }
    if (*p != 'L') return false;
    p++;
    if (!*p || !strchr("fFeEgGaA", *p)) return false;
    conversions++;
  }
  return conversions == 1;
}

}  // namespace

int number_print(char* out, size_t size, const char* format, long double value) {
  if (!out || size == 0) return -1;
  out[0] = 0;
  if (!format || !is_long_double_format(format)) return -1;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  int length = snprintf(out, size, format, value);
#pragma GCC diagnostic pop
  // Output that would not fit counts as a failure and is cleared, never left truncated.
  if (length < 0 || static_cast<size_t>(length) >= size) {
    out[0] = 0;
    return -1;
  }
  return length;
}

void number_trim_zeros(char* text) {
  // Text with a '+' (an exponent) or with no point is left alone. "2.500" becomes "2.5" and
  // "3.000" becomes "3".
  if (!text || strchr(text, '+') || !strchr(text, '.')) return;
  size_t length = strlen(text);
  while (length > 0 && text[length - 1] == '0') length--;
  if (length > 0 && text[length - 1] == '.') length--;
  text[length] = 0;
}

const char* size_text(long double number, int unit, int flags) {
  // Static buffer, overwritten by every call.
  static char result[TEXT_MAX];
  static const char* const suffixes[] = {"", "B", "KB", "MB", "G", "T"};
  result[0] = 0;
  // A unit outside 1..5 prints the number rounded to a whole, with no suffix.
  if (unit < 1 || unit > 5) {
    number_print(result, sizeof result, "%0.0Lf", number);
    return result;
  }
  // Unit n divides by 1024 n-1 times. For example, 3145728 with unit 3 gives 3.000000, which is
  // trimmed to "3", padded to "3.00", and given the suffix "3.00 MB".
  for (int i = 1; i < unit; i++) number /= 1024.0L;
  // 16 bytes are held back for the padding and the suffix that strcat appends.
  if (number_print(result, sizeof result - 16, (flags & SIZE_DECIMALS) ? "%0.02Lf" : "%Lf", number) < 0)
    return result;
  number_trim_zeros(result);
  if ((flags & SIZE_PAD) && std::isfinite(number)) {
    // Pad a short value to three digits: 3 -> 3.00, 12 -> 12.0, 2.5 -> 2.50.
    const char* digits = result[0] == '-' ? result + 1 : result;
    const char* point = strchr(digits, '.');
    int whole = static_cast<int>(point ? point - digits : strlen(digits));
    int decimals = point ? static_cast<int>(strlen(point + 1)) : 0;
    int wanted = 3 - whole;
    if (wanted > decimals) {
      if (!point) strcat(result, ".");
      for (int i = decimals; i < wanted; i++) strcat(result, "0");
    }
  }
  if (flags & SIZE_SUFFIX) {
    strcat(result, " ");
    strcat(result, suffixes[unit]);
  }
  return result;
}

// ---------------------------------------------------------------- colour codes

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads one or two digits at `text` into a colour; returns the digits used.
int read_colour(const char* text, int* colour, int default_colour) {
  int used = 0;
  int number = 0;
  // At most two digits are read, so "123" reads 12 and leaves the '3' as text.
  while (used < 2 && is_digit(text[used])) {
    number = number * 10 + (text[used] - '0');
    used++;
  }
  // COLOUR_DEFAULT maps to the caller's default; any other number wraps by the palette size.
  if (used > 0 && colour) *colour = number == COLOUR_DEFAULT ? default_colour : number % COLOUR_PALETTE_SIZE;
  return used;
}

}  // namespace

// Returns the bytes after the code byte, comma included; "4,12" gives 4. A comma with no digit
// after it is not taken: "4," gives 1. With no digit at all, both colours are set to the defaults
// and 0 is returned.
int text_measure_codes(const char* code, int* foreground, int* background,
                       int default_foreground, int default_background) {
  if (!code) return 0;
  const char* p = code + 1;
  if (!is_digit(*p)) {
    if (foreground) *foreground = default_foreground;
    if (background) *background = default_background;
    return 0;
  }
  int length = read_colour(p, foreground, default_foreground);
  if (p[length] == ',' && is_digit(p[length + 1]))
    length += 1 + read_colour(p + length + 1, background, default_background);
  return length;
}

size_t text_character_start(const char* text, size_t cut) {
  // Walks characters from the start and returns cut when it falls on a boundary. Otherwise it
  // returns the start of the pair that cut splits; a pair at 4 with a cut of 5 gives 4.
  if (multibyte_enabled) {
    size_t start = 0;
    for (size_t i = 0; i < cut;) {
      start = i;
      i += (IsDBCSLeadByte(static_cast<BYTE>(text[i])) && text[i + 1]) ? 2 : 1;
      if (i == cut) return cut;
    }
    return start;
  }
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) cut--;
  return cut;
}
