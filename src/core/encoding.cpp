/*
 * Encodes and decodes uuencoded and base64 data, with size helpers giving each encoder's exact
 * output length. The encoders check the buffer against that length plus a terminator before
 * writing, and leave only an empty string when it is too small. The decoders stop when the output
 * is full and return the bytes written so far, adding a terminator only when there is room.
 */
#include "core/encoding.h"

#include <cstring>

// A character's position in this text is its 6-bit value; the decoder finds it with strchr.
static const char BASE64_ALPHABET[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A 6-bit value as a uuencoded character: a 0 is written as a backquote.
static char uu_char(unsigned value) {
  value &= 63;
  // A 0 is written as a backquote so that no encoded character is a blank; the decoder's (c - 32)
  // & 63 maps the backquote (96) back to 0.
  return static_cast<char>(value ? value + 32 : '`');
}

size_t encoding_uu_size(size_t length) {
  // Each line is one count character plus 4 characters for every 3 bytes, rounded up, with no line
  // breaks between lines. For example, a 10-byte rest gives 1 + 12 / 3 * 4 = 17.
  size_t full = length / UU_LINE_BYTES, rest = length % UU_LINE_BYTES;
  size_t size = full * (1 + UU_LINE_BYTES / 3 * 4);
  if (rest) size += 1 + (rest + 2) / 3 * 4;
  return size;
}

// For example, 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
size_t encoding_base64_size(size_t length) { return (length + 2) / 3 * 4; }

long encoding_uu_encode(const unsigned char* data, size_t length, char* out, size_t size) {
  if (!size) return -1;
  out[0] = 0;
  size_t need = encoding_uu_size(length);
  if (need + 1 > size) return -1;
  size_t n = 0;
  for (size_t line = 0; line < length; line += UU_LINE_BYTES) {
    size_t count = length - line < UU_LINE_BYTES ? length - line : UU_LINE_BYTES;
    // The count character comes first; a short last group is padded with zero bytes but still
    // written as 4 characters, matching encoding_uu_size.
    out[n++] = uu_char(static_cast<unsigned>(count));
    for (size_t i = 0; i < count; i += 3) {
      unsigned b0 = data[line + i];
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
    // '=' stands for each missing byte of the last group, so a single byte encodes as two
    // characters followed by "==".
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
    // Encoded lines kept one to a line of a file are read with their line ends: those are
    // no uuencoded characters and stand between the lines.
    if (*p == '\r' || *p == '\n') {
      p++;
      continue;
    }
    // A count character of 0 (a backquote or a blank) ends the data.
    unsigned count = (*p++ - 32u) & 63u;
    if (!count) break;  // a line of no bytes ends the data
    for (unsigned done = 0; done < count; done += 3) {
      unsigned v[4];
      for (int k = 0; k < 4; k++) {
        // A text ending inside a group gives -1, although bytes already decoded stay in out.
        if (!*p) return -1;  // the line breaks off
        v[k] = (*p++ - 32u) & 63u;
      }
      unsigned bytes[3] = {(v[0] << 2) | (v[1] >> 4), ((v[1] << 4) | (v[2] >> 2)) & 255u,
                           ((v[2] << 6) | v[3]) & 255u};
      // Only `count` bytes of the line are kept, so the padding of the last group is dropped.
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
  // Decoding stops at the first '=', and characters outside the alphabet are skipped. Example:
  // "TWE=" gives T=19 and W=22, whose 12 bits yield 77 ('M'), then E=4 yields 97 ('a'), leaving 2
  // bits unused.
  for (const char* p = text; *p && *p != '='; p++) {
    const char* at = strchr(BASE64_ALPHABET, *p);
    if (!at) continue;  // line breaks and blanks between the characters
    bits = (bits << 6) | static_cast<unsigned>(at - BASE64_ALPHABET);
    held += 6;
    if (held >= 8) {
      held -= 8;
      if (!decode_put(out, size, &n, (bits >> held) & 255u)) return static_cast<long>(n);
    }
  }
  if (n < size) out[n] = 0;
  return static_cast<long>(n);
}
