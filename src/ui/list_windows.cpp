#include "ui/list_windows.h"

int list_window_command(HWND, int) { return 0; }
