// Saving a window's text buffer to a file.
#pragma once
#include <windows.h>

struct window_rec;

// Saves the window's buffer to a file chosen by the user.
void window_buffer_save(HWND window);
// Appends the buffer with its header and footer to `path`; 1 on success.
int window_buffer_write(window_rec* rec, const char* path);
