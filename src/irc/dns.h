// DNS request queue.
#pragma once
#include <windows.h>

// WM_USER+11: the answer of the running lookup.
void dns_on_lookup(HANDLE handle, LPARAM lParam);
// Frees every request (disconnect and shut-down).
void dns_cancel_all();
// Resolves the client's own host name as the server reported it and reports it as the
// local host.
void dns_lookup_local_host(const char* name);
