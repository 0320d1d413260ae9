// Editbox input: what happens when a line typed in a window's editbox is submitted.
#pragma once
#include <windows.h>

// Submits the editbox text of a child window (mode 1 Enter, 0 a pasted block or internal
// call, 2 Alt+Enter). Returns 1 when the caller should go on with its own Enter handling.
int editbox_enter(HWND window, int mode);

// Seconds since the user last typed a line (the CTCP FINGER reply).
long input_idle_seconds();
