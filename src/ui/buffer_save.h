// Saving a window's text buffer to a file.
#pragma once
#include <windows.h>

struct window_rec;

// Saves the window's buffer to a file chosen by the user; 1 when it was saved, with the file's
// path in `saved` when one is given.
int window_buffer_save(HWND window, char* saved = nullptr, size_t size = 0);
// Appends the buffer with its header and footer to `path`; 1 on success.
int window_buffer_write(window_rec* rec, const char* path);
