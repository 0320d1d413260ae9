// Uuencoding and MIME base64 of bytes: the codecs of $encode and $decode and of the proxy's
// login.
#pragma once
#include <cstddef>

// The bytes of a uuencoded line (61 characters with its count character).
constexpr int UU_LINE_BYTES = 45;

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
