// Evaluating a text outside a command line, as the program's other callers do
// (identifier_evaluate_text), for tests that read identifiers.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/command.h"
#include "script/identifier.h"

// The value of a text evaluated in a window (the Status window for NULL), or "FAILED: "
// followed by the error it reported.
inline std::string text_value(const std::string& text, HWND window = nullptr) {
  char buffer[IDENTIFIER_BUFFER_SIZE];
  str_copy(buffer, text.c_str(), sizeof buffer);
  error_text[0] = 0;
  if (identifier_evaluate_text(window, buffer, sizeof buffer, nullptr, nullptr) != 1)
    return std::string("FAILED: ") + error_text;
  return buffer;
}

// A text and the value it must have.
struct text_value_row {
  std::string text;
  std::string expected;
};
inline void check_text_values(const std::vector<text_value_row>& rows) {
  for (const text_value_row& row : rows) EXPECT_EQ(text_value(row.text), row.expected) << row.text;
}
