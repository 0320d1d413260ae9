// Keyboard hook: every shortcut key of the program passes through it.
#pragma once
#include <windows.h>

// The thread keyboard hook of the GUI thread.
LRESULT CALLBACK KeyboardProc(int code, WPARAM key, LPARAM flags);
