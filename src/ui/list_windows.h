// Popup commands and list windows.
#pragma once
#include <windows.h>

// A chosen popup item; nonzero when the id belonged to a popup.
int list_window_command(HWND window, int id);
