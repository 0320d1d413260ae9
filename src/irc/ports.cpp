/*
 * Gives sockets a local port and address. socket_open_port searches a port range from a random
 * start, stepping past ports that registered holder checks claim, and binds each candidate through
 * socket_bind_local. That binds to the configured local address and falls back to any address.
 * When the search fails, every mode except strict lets the system choose the port (port 0).
 */
#include <winsock2.h>
#include <windows.h>

#include "irc/ports.h"

int random_ports;
int bind_local_ip;
char local_ip_text[TEXT_MAX];
int dcc_port_first;
int dcc_port_last;

static constexpr int port_holders_max = 8;
// Filled in order; a ninth distinct check finds no empty slot and is not kept.
static int (*port_holders[port_holders_max])(int port);

void ports_holder_add(int (*holds)(int port)) {
  if (!holds) return;
  for (auto& holder : port_holders) {
    if (holder == holds) return;
    if (!holder) {
      holder = holds;
      return;
    }
  }
}

static const int random_port_first = 1024;
static const int random_port_last = 65000;
static const int port_attempts_max = 50;

static int ports_local_address_set() {
  return bind_local_ip && local_ip_text[0];
}

static int socket_bind_address(SOCKET s, unsigned long address, int port) {
  sockaddr_in sa = {};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = address;
  sa.sin_port = htons((unsigned short)port);
  return bind(s, (sockaddr*)&sa, sizeof sa) == 0;
}

int socket_bind_local(UINT_PTR socket, int port) {
  SOCKET s = (SOCKET)socket;
  // A number outside 0..65535 is no port (it would wrap to another one).
  if (port < 0 || port > 65535) return 0;
  if (ports_local_address_set()) {
    unsigned long address = inet_addr(local_ip_text);
    // An unparsable address or a failed bind here falls through to binding on any address.
    if (address != INADDR_NONE && socket_bind_address(s, address, port)) return 1;
  }
  return socket_bind_address(s, htonl(INADDR_ANY), port);
}

static SOCKET socket_make(int kind) {
  if (kind == PORT_KIND_UDP) return socket(AF_INET, SOCK_DGRAM, 0);
  return socket(AF_INET, SOCK_STREAM, 0);
}

// The port the system bound the socket to, 0 when unknown.
static unsigned short socket_bound_port(SOCKET s) {
  sockaddr_in sa = {};
  int size = sizeof sa;
  if (getsockname(s, (sockaddr*)&sa, &size) != 0) return 0;
  return ntohs(sa.sin_port);
}

static int ports_held_by_records(int port) {
  for (auto holder : port_holders)
    if (holder && holder(port)) return 1;
  return 0;
}

static int ports_random_in(int first, int last) {
  // Counted in long long so a wide range cannot overflow. For example, 1024..65000 gives 63977
  // ports; an empty or one-port range returns first.
  long long count = (long long)last - first + 1;
  if (count <= 1) return first;
  return first + (int)((unsigned long long)random_next() % (unsigned long long)count);
}

static int ports_next(int port, int first, int last) {
  // Wraps past the end: with 1024..65000, port 65000 is followed by 1024.
  return port >= last ? first : port + 1;
}

// Binds (and for a listening kind, listens) the socket on the port; 1 on success.
static int socket_take_port(SOCKET s, int kind, int port) {
  if (!socket_bind_local((UINT_PTR)s, port)) return 0;
  if (kind == PORT_KIND_LISTEN && listen(s, 5) != 0) return 0;
  return 1;
}

UINT_PTR socket_open_port(int first, int last, unsigned short* out_port, int kind, int mode) {
  if (kind < PORT_KIND_LISTEN || kind > PORT_KIND_CONNECT) return (UINT_PTR)INVALID_SOCKET;
  if (out_port) *out_port = 0;

  int search = 1;
  if (mode == PORT_MODE_ANY) {
    if (!random_ports) {
      search = 0;
    } else {
      first = random_port_first;
      last = random_port_last;
    }
  }
  if (search) {
    int start = ports_random_in(first, last);
    int port = start;
    for (int attempt = 0; attempt < port_attempts_max; attempt++) {
      // In PORT_MODE_ANY a port inside the DCC range is redrawn at random, and this uses up one of
      // the 50 attempts.
      if (mode == PORT_MODE_ANY && port >= dcc_port_first && port <= dcc_port_last) {
        port = ports_random_in(first, last);
        continue;
      }
      int wrapped = 0;
      // If stepping past held ports comes back to start, every port in the range is held and the
      // search stops.
      while (ports_held_by_records(port)) {
        port = ports_next(port, first, last);
        if (port == start) {
          wrapped = 1;
          break;
        }
      }
      if (wrapped) break;
      SOCKET s = socket_make(kind);
      if (s == INVALID_SOCKET) break;
      if (socket_take_port(s, kind, port)) {
        if (out_port) *out_port = (unsigned short)port;
        return (UINT_PTR)s;
      }
      closesocket(s);
      port = ports_next(port, first, last);
      if (port == start) break;
    }
    // Strict mode never falls back to the system's choice.
    if (mode == PORT_MODE_STRICT) return (UINT_PTR)INVALID_SOCKET;
  }

  SOCKET s = socket_make(kind);
  if (s == INVALID_SOCKET) return (UINT_PTR)INVALID_SOCKET;
  // An unlisted TCP or UDP socket needs no bind when no local address is set and no port is asked
  // for, so it is returned unbound.
  if (kind != PORT_KIND_LISTEN && !ports_local_address_set() && !out_port) return (UINT_PTR)s;
  if (!socket_take_port(s, kind, 0)) {
    closesocket(s);
    return (UINT_PTR)INVALID_SOCKET;
  }
  // The socket was bound to port 0, so the port the system picked is read back.
  if (out_port) *out_port = socket_bound_port(s);
  return (UINT_PTR)s;
}

int port_is_free(int port) {
  // first and last are equal and the mode is strict, so only this port is tried.
  UINT_PTR s = socket_open_port(port, port, nullptr, PORT_KIND_LISTEN, PORT_MODE_STRICT);
  if (s == (UINT_PTR)INVALID_SOCKET) return 0;
  closesocket((SOCKET)s);
  s = socket_open_port(port, port, nullptr, PORT_KIND_UDP, PORT_MODE_STRICT);
  if (s == (UINT_PTR)INVALID_SOCKET) return 0;
  closesocket((SOCKET)s);
  return 1;
}
