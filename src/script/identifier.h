// The identifier evaluator.
#pragma once
#include <windows.h>
#include <cstddef>

// Evaluates the identifiers and variables of a text in place; `size` is the size of the
// caller's buffer. 1 when the words were evaluated, 0 on failure.
int identifier_evaluate_text(HWND window, char* text, size_t size, const char* parameters,
                             const char* second);
