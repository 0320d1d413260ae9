// DCC transfer windows: the progress bar, fields and buttons of a send or get window.
#pragma once
#include <windows.h>

// Builds the controls of a transfer window; transfer is the send or get record (NULL while
// the transfer code has not attached it yet).
void dcc_window_create(HWND window, void* transfer, int is_send);
// The transfer window is being closed: end the transfer it shows.
void dcc_window_close(HWND window);

// The buttons of a transfer window (ids 119 to 121).
void dcc_window_command(HWND window, int id);
