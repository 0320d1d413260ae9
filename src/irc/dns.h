// DNS request queue.
#pragma once
#include <windows.h>

// WM_USER+11: the answer of the running lookup.
void dns_on_lookup(HANDLE handle, LPARAM lParam);
// Frees every request (disconnect and shut-down).
void dns_cancel_all();
