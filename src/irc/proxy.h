// Proxy client (SOCKS 4, SOCKS 5, HTTP CONNECT).
#pragma once
#include <windows.h>

// Reads section [socks] at start-up.
void firewall_load_settings();

// WM_USER+49 and +50: the proxy socket (socket, event as the sockets layer gives it).
void firewall_on_connect(UINT_PTR socket, LPARAM event);
void firewall_on_read(UINT_PTR socket, LPARAM event);
// Closes every proxy record (shut-down).
void firewall_free_all();

// One second of the proxy records: each counts down and fails at 0.
void firewall_tick();
