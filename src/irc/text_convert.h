// Conversions of server text: ANSI terminal escape sequences to the program's control codes,
// and Shift-JIS to and from the 7-bit JIS form (ISO-2022-JP).
// Each works in place: the text (NUL-terminated within `size` bytes) is converted into a
// work buffer and copied back, never more than size-1 bytes and a NUL. A result longer than
// the limit is cut at a whole code (a colour code and its digits, a JIS pair).
#pragma once
#include <cstddef>

constexpr int ANSI_OUTPUT_MAX = 899;   // bytes written by ansi_to_color_codes
constexpr int JIS_OUTPUT_MAX = 949;    // bytes written by sjis_to_jis and jis_to_sjis
constexpr int ANSI_PARAMS_MAX = 64;    // parameter bytes kept of one escape sequence

// ESC [ ... m becomes colour (3), plain (15), underline (31) and reverse (22) codes; the
// cursor and screen sequences are dropped. Returns at once when the text holds no ESC.
void ansi_to_color_codes(char* text, size_t size);
// Runs of Shift-JIS double-byte characters become ESC $ B, their JIS pairs, ESC ( B; CR LF
// becomes LF.
void sjis_to_jis(char* text, size_t size);
// ESC $ B ... ESC ( B runs become Shift-JIS; a lone LF becomes CR LF.
void jis_to_sjis(char* text, size_t size);
