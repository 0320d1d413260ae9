// Text and binary encoding identifiers ($encode, $decode): uuencoding and MIME base64.
#pragma once
#include <cstddef>
#include "script/identifier.h"

// Longest line of the encodings: 45 bytes in a uuencoded line (61 characters with its count
// character); 76 characters in a base64 line.
constexpr int UU_LINE_BYTES = 45;
constexpr int BASE64_LINE_CHARS = 76;
// The work buffer that holds the encoding of a binary variable (the text and its NUL).
constexpr int ENCODING_WORK_SIZE = 8192;

// The size of the encoded text of `length` bytes, without line breaks.
size_t encoding_uu_size(size_t length);
size_t encoding_base64_size(size_t length);
// Encodes length bytes into out (size bytes, the text and a NUL), the lines one after another
// without line breaks. The encoded length, or -1 (out "") when it would not fit.
long encoding_uu_encode(const unsigned char* data, size_t length, char* out, size_t size);
long encoding_base64_encode(const unsigned char* data, size_t length, char* out, size_t size);
// Decodes a text into out (size bytes; a NUL is added when room is left). The decoded byte
// count (never more than size), or -1 when the text is not whole.
long encoding_uu_decode(const char* text, unsigned char* out, size_t size);
long encoding_base64_decode(const char* text, unsigned char* out, size_t size);

// $encode(input[,flags[,N]]) and $decode(input[,flags[,N]]). With "b" the input names a binary
// variable: $encode gives line N of its encoding (0: the number of lines; no N: the whole
// encoding when it fits a value); $decode replaces its bytes with the decoded ones and gives
// their number.
int id_encode(ID_HANDLER_ARGS);
