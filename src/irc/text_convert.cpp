// ANSI colour sequences to control codes; Shift-JIS to and from JIS.
#include "irc/text_convert.h"

#include <cstring>

#include "core/util.h"

namespace {

constexpr unsigned char ESC = 0x1B;

// Output of one conversion: a work buffer that never takes more than `limit` bytes.
struct convert_out {
  char buffer[TEXT_MAX];
  size_t length;
  size_t limit;
  int full;  // once something did not fit, nothing more is written
};

// The limit is the smallest of three values: size-1, which leaves room for the NUL, `most`, and
// the work buffer less one. For example, size 1000 and most 899 give a limit of 899. A size of 0
// gives a limit of 0, so nothing is ever written.
void convert_out_init(convert_out* out, size_t size, size_t most) {
  out->length = 0;
  out->full = 0;
  out->limit = size ? size - 1 : 0;
  if (out->limit > most) out->limit = most;
  if (out->limit > sizeof out->buffer - 1) out->limit = sizeof out->buffer - 1;
}

// Appends `count` bytes only when all of them fit; returns 0 (and writes nothing) otherwise.
int convert_out_put(convert_out* out, const char* bytes, size_t count) {
  // Once full is set, later pieces are refused even when they are small. This keeps the output
  // from having a gap where a longer piece was dropped.
  if (out->full || out->length + count > out->limit) {
    out->full = 1;
    return 0;
  }
  memcpy(out->buffer + out->length, bytes, count);
  out->length += count;
  return 1;
}

int convert_out_byte(convert_out* out, char c) { return convert_out_put(out, &c, 1); }

void convert_out_finish(convert_out* out, char* text, size_t size) {
  // A size of 0 leaves the caller's text untouched. Otherwise length is at most size-1, so the NUL
  // always lands inside the buffer.
  if (!size) return;
  memcpy(text, out->buffer, out->length);
  text[out->length] = 0;
}

// ---------------------------------------------------------------- ANSI

// Colour numbers by ANSI colour 0-7: foreground, bright foreground, background.
const int ansi_foreground[8] = {1, 4, 3, 8, 2, 13, 10, 15};
const int ansi_bright[8] = {14, 13, 9, 8, 12, 13, 11, 0};
const int ansi_background[8] = {1, 4, 3, 8, 2, 13, 10, 15};

void ansi_put_digits(char* at, int number) {
  at[0] = static_cast<char>('0' + number / 10);
  at[1] = static_cast<char>('0' + number % 10);
}

// Writes the codes of one graphics sequence (the parameters of ESC [ ... m).
void ansi_graphics(convert_out* out, const char* params) {
  int bright = 0;
  long foreground_at = -1;  // position of the current foreground digits in the output
  long background_at = -1;
  const char* p = params;
  while (*p) {
    while (*p == ';') p++;
    if (!*p) break;
    int number = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
      // Only the first six digits add to the number, which keeps it from overflowing; longer runs
      // of digits still advance p. Anything after the digits, up to the next ';', is then skipped,
      // so a parameter such as "3x" is read as 3.
      if (digits < 6) number = number * 10 + (*p - '0');
      digits++;
    }
    while (*p && *p != ';') p++;
    if (number == 0) {
      convert_out_byte(out, CODE_PLAIN);
    } else if (number == 1) {
      // Bright changes only the foreground colours of 30-37 that come after it in the same
      // sequence. The background table has no bright form.
      bright = 1;
    } else if (number == 2) {
      bright = 0;
    } else if (number == 4) {
      convert_out_byte(out, CODE_UNDERLINE);
    } else if (number == 7) {
      convert_out_byte(out, CODE_REVERSE);
    } else if (number >= 30 && number <= 37) {
      int colour = bright ? ansi_bright[number - 30] : ansi_foreground[number - 30];
      // A second foreground number in one sequence rewrites the two digits already written instead
      // of adding another code. For example, ESC[31;32m writes a single colour code that ends with
      // the digits for 32.
      if (foreground_at >= 0) {
        ansi_put_digits(out->buffer + foreground_at, colour);
      } else {
        char code[3] = {CODE_COLOUR, 0, 0};
        ansi_put_digits(code + 1, colour);
        // The position is kept only when the code fit. If it did not fit, the output is full, and
        // later numbers are refused as well.
        if (convert_out_put(out, code, sizeof code))
          foreground_at = static_cast<long>(out->length) - 2;
      }
    } else if (number >= 40 && number <= 47) {
      int colour = ansi_background[number - 40];
      if (background_at >= 0) {
        ansi_put_digits(out->buffer + background_at, colour);
      } else {
        // A background written alone becomes the colour code, "99", a comma and its own digits.
        // The "99" digits are recorded as the foreground position, so a later 30-37 in the same
        // sequence overwrites them instead of writing a new code.
        char code[6] = {CODE_COLOUR, '9', '9', ',', 0, 0};
        ansi_put_digits(code + 4, colour);
        if (convert_out_put(out, code, sizeof code)) {
          foreground_at = static_cast<long>(out->length) - 5;
          background_at = static_cast<long>(out->length) - 2;
        }
      }
    }
  }
}

}  // namespace

void ansi_to_color_codes(char* text, size_t size) {
  if (!text || !size) return;
  // Text without any ESC is left exactly as it is and is not copied through the work buffer.
  if (!memchr(text, ESC, strnlen(text, size))) return;
  convert_out out;
  convert_out_init(&out, size, ANSI_OUTPUT_MAX);
  char params[ANSI_PARAMS_MAX + 1];
  size_t param_length = 0;
  // State 0 is plain text, state 1 follows an ESC, and state 2 is inside ESC [ while the parameter
  // bytes are collected.
  int state = 0;
  for (size_t i = 0; i < size && text[i]; i++) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (state == 0) {
      if (c == ESC) state = 1;
      else convert_out_byte(&out, static_cast<char>(c));
    } else if (state == 1) {
      if (c == '[') {
        state = 2;
        param_length = 0;
      } else {
        // An ESC that is not followed by '[' is dropped, and the byte after it is kept as plain
        // text.
        state = 0;
        convert_out_byte(&out, static_cast<char>(c));
      }
    } else if (strchr("HFABCDnsuJKhp", c)) {
      state = 0;
    } else if (c == 'm') {
      params[param_length] = 0;
      ansi_graphics(&out, params);
      state = 0;
    } else if (param_length < ANSI_PARAMS_MAX) {
      params[param_length++] = static_cast<char>(c);
    }
  }
  convert_out_finish(&out, text, size);
}

// ---------------------------------------------------------------- JIS

namespace {

int sjis_is_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

int sjis_is_trail(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

// Example: lead 0x88 and trail 0x9F give adjust 0, row 0x70 and cell 0x7E. The pair is therefore
// ((0x88-0x70)<<1)-0 = 0x30 and 0x9F-0x7E = 0x21.
void sjis_pair_to_jis(unsigned char lead, unsigned char trail, char* jis) {
  int adjust = trail < 0x9F;
  int row = lead < 0xA0 ? 0x70 : 0xB0;
  int cell = adjust ? (trail > 0x7F ? 0x20 : 0x1F) : 0x7E;
  jis[0] = static_cast<char>(((lead - row) << 1) - adjust);
  jis[1] = static_cast<char>(trail - cell);
}

// Reverses sjis_pair_to_jis. Example: 0x30 and 0x21 give row 0x70 and, since 0x30 is even, cell
// 0x7E. The result is (0x31>>1)+0x70 = 0x88 and 0x21+0x7E = 0x9F.
void jis_pair_to_sjis(unsigned char first, unsigned char second, char* sjis) {
  int row = first < 0x5F ? 0x70 : 0xB0;
  int cell = (first & 1) ? (second > 0x5F ? 0x20 : 0x1F) : 0x7E;
  sjis[0] = static_cast<char>(((first + 1) >> 1) + row);
  sjis[1] = static_cast<char>(second + cell);
}

// The escape that switches to the double-byte set, and the escape that switches back to ASCII.
const char jis_kanji_in[3] = {0x1B, '$', 'B'};
const char jis_kanji_out[3] = {0x1B, '(', 'B'};

}  // namespace

void sjis_to_jis(char* text, size_t size) {
  if (!text || !size) return;
  convert_out out;
  convert_out_init(&out, size, JIS_OUTPUT_MAX);
  size_t length = strnlen(text, size);
  const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < length) {
    unsigned char c = in[i];
    // A lead byte starts a run only when a valid trail byte follows it inside the text. A lead
    // byte at the end, or one before an invalid byte, is copied as a single byte.
    if (sjis_is_lead(c) && i + 1 < length && sjis_is_trail(in[i + 1])) {
      // A run of double-byte characters, always closed: a pair is written only when the
      // closing ESC ( B still fits after it.
      if (out.length + sizeof jis_kanji_in + 2 + sizeof jis_kanji_out > out.limit) break;
      // The check above guarantees room for this escape, one pair and the closing escape, so these
      // puts cannot be refused.
      convert_out_put(&out, jis_kanji_in, sizeof jis_kanji_in);
      // The run goes on while pairs follow and there is room for another pair plus ESC ( B. Once
      // room runs out the run is closed, and the outer check then stops the conversion at the next
      // pair.
      while (i + 1 < length && sjis_is_lead(in[i]) && sjis_is_trail(in[i + 1]) &&
             out.length + 2 + sizeof jis_kanji_out <= out.limit) {
        char pair[2];
        sjis_pair_to_jis(in[i], in[i + 1], pair);
        convert_out_put(&out, pair, 2);
        i += 2;
      }
      convert_out_put(&out, jis_kanji_out, sizeof jis_kanji_out);
      continue;
    }
    // A CR directly before a LF is dropped, so CR LF becomes LF; a CR on its own is kept.
    if (c == '\r' && i + 1 < length && in[i + 1] == '\n') {
      i++;
      continue;
    }
    // A byte that does not fit ends the conversion, and the text is cut at that point.
    if (!convert_out_byte(&out, static_cast<char>(c))) break;
    i++;
  }
  convert_out_finish(&out, text, size);
}

void jis_to_sjis(char* text, size_t size) {
  if (!text || !size) return;
  convert_out out;
  convert_out_init(&out, size, JIS_OUTPUT_MAX);
  size_t length = strnlen(text, size);
  const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
  // Whether the last escape seen switched to the double-byte set. The text starts in ASCII.
  int kanji = 0;
  size_t i = 0;
  while (i < length) {
    unsigned char c = in[i];
    // Both escapes are consumed and not copied. An escape cut off at the end of the text is copied
    // as plain bytes.
    if (c == ESC && i + 2 < length && in[i + 1] == '$' && in[i + 2] == 'B') {
      kanji = 1;
      i += 3;
      continue;
    }
    if (c == ESC && i + 2 < length && in[i + 1] == '(' && in[i + 2] == 'B') {
      kanji = 0;
      i += 3;
      continue;
    }
    if (kanji && c >= 0x21 && c <= 0x7E) {
      // A pair whose second byte is missing or out of range is not a character: its first
      // byte is copied as it stands.
      if (i + 1 < length && in[i + 1] >= 0x21 && in[i + 1] <= 0x7E) {
        char pair[2];
        jis_pair_to_sjis(c, in[i + 1], pair);
        // A pair that does not fit ends the conversion, so half a character is never written.
        if (!convert_out_put(&out, pair, 2)) break;
        i += 2;
        continue;
      }
    }
    // The check looks at the input, so a LF that already follows a CR is copied unchanged.
    if (c == '\n' && (i == 0 || in[i - 1] != '\r')) {
      if (!convert_out_put(&out, "\r\n", 2)) break;
      i++;
      continue;
    }
    if (!convert_out_byte(&out, static_cast<char>(c))) break;
    i++;
  }
  convert_out_finish(&out, text, size);
}
