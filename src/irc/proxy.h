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
// Closes every proxy attempt of an owner (0: the server connection).
void firewall_close_owner(int owner);
// Connects to host:port through the proxy for an owner (0: the server connection).
void firewall_connect(const char* host, unsigned short port, int owner);
// The proxy client is on, and its method (0 SOCKS 4, 1 SOCKS 5, 2 HTTP).
extern int firewall_enabled;
extern int firewall_method;
