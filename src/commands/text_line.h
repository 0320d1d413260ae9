// Plain text lines: a line typed without the command character.
#pragma once
#include <windows.h>

// Says the text in the window (channel, query, chat, file server). 1 when the line was
// handled, 0 for an empty text.
int text_line_send(HWND window, char* a, char* b, const char* text, int send);
