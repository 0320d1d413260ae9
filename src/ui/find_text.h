// Find text in a window, and the script editor's find dialog.
#pragma once
#include <windows.h>

// Opens the Find Text dialog (dialog 420) for a window.
void find_text_open(HWND window);
