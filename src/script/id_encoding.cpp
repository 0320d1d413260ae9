/*
 * Carries out $encode and $decode. id_encode splits and checks the parameters, reads the flag
 * letters of the second one, and then either converts the first parameter's text in a stack buffer
 * or hands a binary variable to encoding_binary. The flag "m" picks base64; without it, uuencoding
 * is used. encoding_binary encodes into a heap work buffer and cuts out one line, or decodes by
 * replacing the variable's bytes. Each successful path drops the parameters and returns 2, while
 * identifier_error results keep them.
 */
#include "script/id_encoding.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/encoding.h"
#include "core/util.h"
#include "script/binvar.h"

// The characters of one full line of an encoded text.
static size_t encoded_line_chars(int mime) {
  // A uu line is one length character plus four characters for every three bytes of UU_LINE_BYTES.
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
  // A trailing non-digit, as in "3x", makes the whole parameter invalid.
  return *text ? -1 : n;
}

// $encode(&name,b[,N]) and $decode(&name,b): the bytes of a binary variable.
static int encoding_binary(line_list* first, line_list* word, char* result, int decode, int mime) {
  result[0] = 0;
  line_list* node = binvar_find(identifier_param_text(word, 1), nullptr);
  // An unknown variable is not an error: the result stays empty and the identifier completes.
  if (!node) {
    identifier_params_drop(first, word);
    return 2;
  }
  const unsigned char* data = binvar_data(node);
  size_t length = binvar_length(node);
  if (decode) {
    // The variable's bytes are the encoded text; the decoded bytes replace them.
    std::vector<char> text(data, data + length);
    // The NUL lets the decoders read the variable's bytes as a string.
    text.push_back(0);
    std::vector<unsigned char> out(length + 1);
    long n = mime ? encoding_base64_decode(text.data(), out.data(), length)
                  : encoding_uu_decode(text.data(), out.data(), length);
    // A failed decode leaves the variable empty rather than failing the identifier.
    if (n < 0) n = 0;
    // The variable's name is the first word of its node text, with leading blanks skipped.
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
  size_t chars = static_cast<size_t>(n), line = encoded_line_chars(mime);
  size_t lines = (chars + line - 1) / line;
  int r = 2;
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
  if (r == 2) identifier_params_drop(first, word);
  return r;
}

int id_encode(HWND window, line_list* first, line_list* word, char* result, char* work_a,
              char* work_b, identifier_run*) {
  result[0] = 0;
  if (word->w2 == 0) {
    // On the first call, up to 99 parameters are split, then one to three are required.
    if (!identifier_params_split(window, first, word, work_a, work_b, 99)) return 0;
    if (word->w2 < 1 || word->w2 > 3) return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
    return 1;
  }
  if (!identifier_params_ready(word)) return 1;
  // One handler serves both identifiers, and the name at the start of word->text decides the
  // direction.
  int decode = _strnicmp(word->text, "$decode", 7) == 0;
  int mime = 0, binary = 0;
  for (const char* f = identifier_param_text(word, 2); *f; f++) {
    // Folding ASCII capitals makes "MB" and "mb" alike.
    char c = static_cast<char>(*f >= 'A' && *f <= 'Z' ? *f + 32 : *f);
    if (c == 'm') mime = 1;
    if (c == 'b') binary = 1;
  }
  if (binary) return encoding_binary(first, word, result, decode, mime);

  const char* input = identifier_param_text(word, 1);
  size_t length = strnlen(input, IDENTIFIER_VALUE_MAX);
  char out[TEXT_MAX];
  long n;
  if (decode) {
    // One byte of out is held back for the NUL written after the decoded bytes.
    n = mime ? encoding_base64_decode(input, reinterpret_cast<unsigned char*>(out), sizeof out - 1)
             : encoding_uu_decode(input, reinterpret_cast<unsigned char*>(out), sizeof out - 1);
    if (n < 0) n = 0;
    out[n] = 0;
  } else {
    size_t need = mime ? encoding_base64_size(length) : encoding_uu_size(length);
    // The encoded size is checked first, so an over-long result is refused before any encoding.
    if (need > IDENTIFIER_VALUE_MAX) return identifier_error(IDERR_TOO_LONG, word->text);
    const unsigned char* data = reinterpret_cast<const unsigned char*>(input);
    n = mime ? encoding_base64_encode(data, length, out, sizeof out)
             : encoding_uu_encode(data, length, out, sizeof out);
    if (n < 0) return identifier_error(IDERR_TOO_LONG, word->text);
  }
  // The result ends at the first NUL, so decoded bytes after an embedded zero are not returned.
  if (strlen(out) > IDENTIFIER_VALUE_MAX) return identifier_error(IDERR_TOO_LONG, word->text);
  str_copy(result, out, IDENTIFIER_VALUE_MAX + 1);
  identifier_params_drop(first, word);
  return 2;
}
