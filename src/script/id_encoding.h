// Text and binary encoding identifiers ($encode, $decode): uuencoding and MIME base64.
#pragma once
#include <cstddef>
#include "core/encoding.h"
#include "script/identifier.h"

// 76 characters in a base64 line.
constexpr int BASE64_LINE_CHARS = 76;
// The work buffer that holds the encoding of a binary variable (the text and its NUL).
constexpr int ENCODING_WORK_SIZE = 8192;

// $encode(input[,flags[,N]]) and $decode(input[,flags[,N]]). With "b" the input names a binary
// variable: $encode gives line N of its encoding (0: the number of lines; no N: the whole
// encoding when it fits a value); $decode replaces its bytes with the decoded ones and gives
// their number.
int id_encode(ID_HANDLER_ARGS);
