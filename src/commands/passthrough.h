// The server pass-through: commands that are neither aliases nor built in go to the server.
#pragma once
#include <windows.h>

// Sends the command line to the server; 1 after sending, 0 after an error (code 12 when
// not connected).
int cmd_server_passthrough(HWND window, char** argv, char* a, char* b, int send, int show);
