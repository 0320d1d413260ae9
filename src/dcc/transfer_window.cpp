#include "dcc/transfer_window.h"

// Not yet available: transfer windows come with the DCC subsystem.
void dcc_window_create(HWND, void*, int) {}
void dcc_window_close(HWND) {}

void dcc_window_command(HWND, int) {}
