/*
 * Socket helpers shared by the network services. service_listen opens a TCP listener on a local
 * port and sends its accept notifications to a window as a message. service_accept takes one
 * client and writes the peer's IPv4 address in dotted form. service_socket_close shuts down sends,
 * closes the socket and marks the handle invalid. service_options_load copies the ident and finger
 * switches from the options into their settings.
 */
#include <winsock2.h>

#include "irc/service_socket.h"

#include <cstdio>

#include "core/app.h"
#include "core/settings.h"
#include "irc/finger.h"
#include "irc/ident.h"
#include "irc/ports.h"
#include "irc/server.h"

HWND service_window() { return server_notify_window ? server_notify_window : main_window; }

UINT_PTR service_listen(int port, UINT message) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) return INVALID_SOCKET;
  if (!socket_bind_local(s, port) || listen(s, SOMAXCONN) == SOCKET_ERROR ||
      WSAAsyncSelect(s, service_window(), message, FD_ACCEPT) == SOCKET_ERROR) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

UINT_PTR service_accept(UINT_PTR listener, char* peer, size_t size) {
  if (peer && size) peer[0] = 0;
  sockaddr_in from = {};
  // 16 is the size of sockaddr_in; accept replaces it with the length of the address it actually
  // filled in.
  int length = 16;
  SOCKET s = accept(listener, reinterpret_cast<sockaddr*>(&from), &length);
  if (s == INVALID_SOCKET) return INVALID_SOCKET;
  // The dotted form is written only when accept reported at least 6 address bytes; otherwise peer
  // keeps the empty string set above.
  if (peer && size && length >= 6) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&from.sin_addr);
    snprintf(peer, size, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
  }
  return s;
}

void service_socket_close(UINT_PTR* socket) {
  if (*socket == INVALID_SOCKET) return;
  // Sends are shut down first, so the peer sees the end of the data before the handle closes. The
  // handle is then set to INVALID_SOCKET, so a second call returns at once.
  shutdown(*socket, SD_SEND);
  closesocket(*socket);
  *socket = INVALID_SOCKET;
}

void service_options_load() {
  ident_settings.only_while_connecting = option_get(OPT_IDENT_ONLY_CONNECTING) != 0;
  ident_settings.show_requests = option_get(OPT_IDENT_SHOW) != 0;
  finger_server_enabled = option_get(OPT_FINGER_SERVER) != 0;
  finger_server_show = option_get(OPT_FINGER_SHOW) != 0;
}
