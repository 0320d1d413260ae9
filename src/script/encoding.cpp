/*
 * Converts bytes to and from uuencoded and MIME base64 text for $encode and $decode. The size
 * functions give the exact encoded length, so the encoders can refuse an output buffer that is too
 * small before writing anything. The decoders write at most `size` bytes and skip nothing but what
 * their format allows. id_encode splits and waits for its parameters across passes, then encodes
 * or decodes the first parameter as text. With the "b" flag, encoding_binary works on a binary
 * variable's bytes instead.
 */
#include "script/encoding.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/util.h"
#include "script/binvar.h"

static const char BASE64_ALPHABET[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A 6-bit value as a uuencoded character: a 0 is written as a backquote.
static char uu_char(unsigned value) {
  value &= 63;
  // A value of 33 becomes 'A' (33 + 32). The backquote stands in for 0, so no encoded character is
  // a blank.
  return static_cast<char>(value ? value + 32 : '`');
}

size_t encoding_uu_size(size_t length) {
  size_t full = length / UU_LINE_BYTES, rest = length % UU_LINE_BYTES;
  // A full line is one count character and 15 groups of 4 characters, 61 in all. For 100 bytes: 2
  // full lines (122), and the 10 left over take 1 + 4 * 4 = 17, giving 139.
  size_t size = full * (1 + UU_LINE_BYTES / 3 * 4);
  if (rest) size += 1 + (rest + 2) / 3 * 4;
  return size;
}

size_t encoding_base64_size(size_t length) { return (length + 2) / 3 * 4; }

long encoding_uu_encode(const unsigned char* data, size_t length, char* out, size_t size) {
  if (!size) return -1;
  out[0] = 0;
  size_t need = encoding_uu_size(length);
  // One more byte than the text is needed for the NUL; out stays "" on refusal.
  if (need + 1 > size) return -1;
  size_t n = 0;
  for (size_t line = 0; line < length; line += UU_LINE_BYTES) {
    size_t count = length - line < UU_LINE_BYTES ? length - line : UU_LINE_BYTES;
    // The line starts with its byte count; the decoder keeps only that many bytes of the last
    // group.
    out[n++] = uu_char(static_cast<unsigned>(count));
    for (size_t i = 0; i < count; i += 3) {
      unsigned b0 = data[line + i];
      // Bytes past the line's end read as 0, so a short last group still fills four characters.
      unsigned b1 = i + 1 < count ? data[line + i + 1] : 0;
      unsigned b2 = i + 2 < count ? data[line + i + 2] : 0;
      out[n++] = uu_char(b0 >> 2);
      out[n++] = uu_char((b0 << 4) | (b1 >> 4));
      out[n++] = uu_char((b1 << 2) | (b2 >> 6));
      out[n++] = uu_char(b2);
    }
  }
  out[n] = 0;
  return static_cast<long>(n);
}

long encoding_base64_encode(const unsigned char* data, size_t length, char* out, size_t size) {
  if (!size) return -1;
  out[0] = 0;
  size_t need = encoding_base64_size(length);
  if (need + 1 > size) return -1;
  size_t n = 0;
  for (size_t i = 0; i < length; i += 3) {
    unsigned b0 = data[i];
    unsigned b1 = i + 1 < length ? data[i + 1] : 0;
    unsigned b2 = i + 2 < length ? data[i + 2] : 0;
    out[n++] = BASE64_ALPHABET[b0 >> 2];
    out[n++] = BASE64_ALPHABET[((b0 << 4) | (b1 >> 4)) & 63];
    // A group of one byte ends in "==" and a group of two in "=", so 4 bytes give "xxxxxx==".
    out[n++] = i + 1 < length ? BASE64_ALPHABET[((b1 << 2) | (b2 >> 6)) & 63] : '=';
    out[n++] = i + 2 < length ? BASE64_ALPHABET[b2 & 63] : '=';
  }
  out[n] = 0;
  return static_cast<long>(n);
}

// Adds a decoded byte while there is room. 0 when the output is full.
static int decode_put(unsigned char* out, size_t size, size_t* n, unsigned value) {
  if (*n >= size) return 0;
  out[(*n)++] = static_cast<unsigned char>(value);
  return 1;
}

long encoding_uu_decode(const char* text, unsigned char* out, size_t size) {
  size_t n = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    // A backquote (96) gives (96 - 32) & 63 = 0, the same as a blank, so either one ends the data.
    unsigned count = (*p++ - 32u) & 63u;
    if (!count) break;  // a line of no bytes ends the data
    for (unsigned done = 0; done < count; done += 3) {
      unsigned v[4];
      for (int k = 0; k < 4; k++) {
        if (!*p) return -1;  // the line breaks off
        v[k] = (*p++ - 32u) & 63u;
      }
      unsigned bytes[3] = {(v[0] << 2) | (v[1] >> 4), ((v[1] << 4) | (v[2] >> 2)) & 255u,
                           ((v[2] << 6) | v[3]) & 255u};
      // The zero padding of the line's last group is dropped here.
      for (unsigned k = 0; k < 3 && done + k < count; k++)
        if (!decode_put(out, size, &n, bytes[k] & 255u)) return static_cast<long>(n);
    }
  }
  if (n < size) out[n] = 0;
  return static_cast<long>(n);
}

long encoding_base64_decode(const char* text, unsigned char* out, size_t size) {
  size_t n = 0;
  unsigned bits = 0, held = 0;
  // The first '=' ends the data, and characters outside the alphabet are skipped.
  for (const char* p = text; *p && *p != '='; p++) {
    const char* at = strchr(BASE64_ALPHABET, *p);
    if (!at) continue;  // line breaks and blanks between the characters
    bits = (bits << 6) | static_cast<unsigned>(at - BASE64_ALPHABET);
    held += 6;
    // Every 6 bits are added to the register, and a byte is taken once 8 are held, so four
    // characters give three bytes.
    if (held >= 8) {
      held -= 8;
      if (!decode_put(out, size, &n, (bits >> held) & 255u)) return static_cast<long>(n);
    }
  }
  if (n < size) out[n] = 0;
  return static_cast<long>(n);
}

// The characters of one full line of an encoded text.
static size_t encoded_line_chars(int mime) {
  return mime ? BASE64_LINE_CHARS : 1 + UU_LINE_BYTES / 3 * 4;
}

// A line number parameter: digits (leading blanks skipped), held at a million; -1 for
// anything else.
static long line_number(const char* text) {
  while (*text == ' ') text++;
  if (*text < '0' || *text > '9') return -1;
  long n = 0;
  for (; *text >= '0' && *text <= '9'; text++)
    if (n < 1000000) n = n * 10 + (*text - '0');
  return *text ? -1 : n;
}

// $encode(&name,b[,N]) and $decode(&name,b): the bytes of a binary variable.
static int encoding_binary(line_list* first, line_list* word, char* result, int decode, int mime) {
  result[0] = 0;
  line_list* node = binvar_find(identifier_param_text(word, 1), nullptr);
  if (!node) {
    // A name that is no binary variable still consumes the identifier, with an empty result.
    identifier_params_drop(first, word);
    return 2;
  }
  const unsigned char* data = binvar_data(node);
  size_t length = binvar_length(node);
  if (decode) {
    // The variable's bytes are the encoded text; the decoded bytes replace them.
    std::vector<char> text(data, data + length);
    text.push_back(0);
    // Decoding never yields more bytes than the encoded text holds, so `length` bytes are enough.
    std::vector<unsigned char> out(length + 1);
    long n = mime ? encoding_base64_decode(text.data(), out.data(), length)
                  : encoding_uu_decode(text.data(), out.data(), length);
    if (n < 0) n = 0;
    // binvar_set is given the first word of the node's text, with leading blanks skipped.
    std::string name(node->text + strspn(node->text, " "));
    name.resize(name.find(' '));
    if (!binvar_set(name.c_str(), out.data(), static_cast<size_t>(n)))
      return identifier_error(IDERR_MEMORY, word->text);
    snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%ld", n);
    identifier_params_drop(first, word);
    return 2;
  }
  char* out = static_cast<char*>(malloc(ENCODING_WORK_SIZE));
  if (!out) return identifier_error(IDERR_MEMORY, word->text);
  long n = mime ? encoding_base64_encode(data, length, out, ENCODING_WORK_SIZE)
                : encoding_uu_encode(data, length, out, ENCODING_WORK_SIZE);
  if (n < 0) {
    free(out);
    return identifier_error(IDERR_TOO_LONG, word->text);
  }
  // For uuencoded 100 bytes: 139 characters in lines of 61 give (139 + 60) / 61 = 3 lines.
  size_t chars = static_cast<size_t>(n), line = encoded_line_chars(mime);
  size_t lines = (chars + line - 1) / line;
  int r = 2;
  // Fewer than three parameters means no N was given.
  if (word->w2 < 3) {
    // No line asked for: the whole text, when it fits a value.
    if (chars > static_cast<size_t>(IDENTIFIER_VALUE_MAX))
      r = identifier_error(IDERR_TOO_LONG, word->text);
    else
      str_copy(result, out, IDENTIFIER_VALUE_MAX + 1);
  } else {
    long wanted = line_number(identifier_param_text(word, 3));
    if (wanted == 0) {
      snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%u", static_cast<unsigned>(lines));
    } else if (wanted > 0 && static_cast<size_t>(wanted) <= lines) {
      size_t start = (static_cast<size_t>(wanted) - 1) * line;
      size_t count = chars - start < line ? chars - start : line;
      memcpy(result, out + start, count);
      result[count] = 0;
    }
  }
  free(out);
  // The parameters are dropped only on success; on error the identifier's words stay.
  if (r == 2) identifier_params_drop(first, word);
  return r;
}

int id_encode(HWND window, line_list* first, line_list* word, char* result, char* work_a,
              char* work_b, identifier_run*) {
  result[0] = 0;
  // On the first pass, the parameters are split and their count checked; the identifier is then
  // decided on a later pass.
  if (word->w2 == 0) {
    if (!identifier_params_split(window, first, word, work_a, work_b, 99)) return 0;
    if (word->w2 < 1 || word->w2 > 3) return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
    return 1;
  }
  if (!identifier_params_ready(word)) return 1;
  int decode = _strnicmp(word->text, "$decode", 7) == 0;
  int mime = 0, binary = 0;
  // The flag letters are matched ignoring case, and any other letters are passed over.
  for (const char* f = identifier_param_text(word, 2); *f; f++) {
    char c = static_cast<char>(*f >= 'A' && *f <= 'Z' ? *f + 32 : *f);
    if (c == 'm') mime = 1;
    if (c == 'b') binary = 1;
  }
  if (binary) return encoding_binary(first, word, result, decode, mime);

  const char* input = identifier_param_text(word, 1);
  // Only the part of the input that a value can hold is encoded.
  size_t length = strnlen(input, IDENTIFIER_VALUE_MAX);
  char out[TEXT_MAX];
  long n;
  if (decode) {
    // One byte of out is held back, so the NUL always fits after the decoded bytes.
    n = mime ? encoding_base64_decode(input, reinterpret_cast<unsigned char*>(out), sizeof out - 1)
             : encoding_uu_decode(input, reinterpret_cast<unsigned char*>(out), sizeof out - 1);
    if (n < 0) n = 0;
    out[n] = 0;
  } else {
    size_t need = mime ? encoding_base64_size(length) : encoding_uu_size(length);
    // The size is checked before encoding, so a text too long for a value is refused even when out
    // could hold it.
    if (need > IDENTIFIER_VALUE_MAX) return identifier_error(IDERR_TOO_LONG, word->text);
    const unsigned char* data = reinterpret_cast<const unsigned char*>(input);
    n = mime ? encoding_base64_encode(data, length, out, sizeof out)
             : encoding_uu_encode(data, length, out, sizeof out);
    if (n < 0) return identifier_error(IDERR_TOO_LONG, word->text);
  }
  // The decoded bytes are taken as text, so a zero byte among them cuts the result there.
  if (strlen(out) > IDENTIFIER_VALUE_MAX) return identifier_error(IDERR_TOO_LONG, word->text);
  str_copy(result, out, IDENTIFIER_VALUE_MAX + 1);
  identifier_params_drop(first, word);
  return 2;
}
