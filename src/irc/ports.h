// Local ports and binding.
#pragma once

#include "core/util.h"

extern int random_ports;                // [ports] "random": take ports from 1024..65000
extern int bind_local_ip;               // [ports] "bind": bind sockets to local_ip_text
extern char local_ip_text[TEXT_MAX];    // [ports] "address": the dotted address to bind to

// The DCC port range (DCC options, First and Last): a search for any port keeps out of it.
extern int dcc_port_first;
extern int dcc_port_last;

// The records that hold local ports (DCC chats, sends and gets, script sockets) answer
// whether they hold a port through the checks their owners add at start-up (app/hooks.cpp);
// a port one of them holds is skipped. A check already there is not added again.
void ports_holder_add(int (*holds)(int port));

// Socket kinds of socket_open_port.
enum {
  PORT_KIND_LISTEN = 0,   // TCP, put to listen (backlog 5)
  PORT_KIND_UDP = 1,      // UDP
  PORT_KIND_CONNECT = 2,  // TCP, for an outgoing connection
};
// Search modes of socket_open_port.
enum {
  PORT_MODE_ANY = 0,      // random range when random_ports is on, else the system's choice
  PORT_MODE_RANGE = 1,    // the caller's range, else the system's choice
  PORT_MODE_STRICT = 2,   // the caller's range only
};

// Binds the socket to the configured local address (when set; any address when that fails
// or none is set) and the port. Non-zero on success.
int socket_bind_local(UINT_PTR socket, int port);
// Makes a socket of the kind on a free port of first..last (see the modes above), skipping
// ports held by the records (ports_holder_add). Returns the socket or INVALID_SOCKET;
// out_port (may be NULL) receives the port bound, 0 when unknown.
UINT_PTR socket_open_port(int first, int last, unsigned short* out_port, int kind, int mode);
// 1 when the port can be bound both as a listening TCP socket and as a UDP socket.
int port_is_free(int port);
