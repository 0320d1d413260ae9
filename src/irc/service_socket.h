// What the ident server, the finger client and server, the DNS queue and the proxy client
// share: the window their asynchronous notifications go to, a listener on a port, the
// accept with the peer's dotted address, and the orderly close of a socket.
#pragma once
#include <windows.h>

#include <cstddef>

// The window that receives the services' socket and lookup notifications: the server
// connection's notification window (a test seam), else the frame.
HWND service_window();
// A TCP socket bound to the port on the local address, listening with the system's full
// backlog (a burst of clients waits there, not refused, while they are taken in turn), its
// FD_ACCEPT selected to `message`. INVALID_SOCKET on any failure (nothing is left open).
UINT_PTR service_listen(int port, UINT message);
// Accepts one client of the listener; the peer's address as "%d.%d.%d.%d" goes to peer
// (size bytes; "" when the address is not known). INVALID_SOCKET on failure.
UINT_PTR service_accept(UINT_PTR listener, char* peer, size_t size);
// Shuts down the sends of an open socket, closes it and marks it invalid.
void service_socket_close(UINT_PTR* socket);
// Reads the services' switches of the options lines (the ident server's "only while
// connecting" and "show requests", the finger server's switch); after options_load and
// whenever those switches change.
void service_options_load();
