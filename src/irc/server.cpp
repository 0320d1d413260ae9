#include <winsock2.h>

#include "irc/server.h"

server_connection_rec server_connection;
char network_name[100];

// Not yet available: there is no server connection, so nothing is sent.
int server_send_line(const char*, int) { return 0; }
const char* server_own_address() { return ""; }

const char* winsock_error_text(int) { return ""; }

int winsock_start() {
  WSADATA data;
  int error = WSAStartup(MAKEWORD(1, 1), &data);
  if (error == 0) return 1;
  MessageBoxA(nullptr, winsock_error_text(error), "Varn32", MB_OK | MB_ICONSTOP);
  return 0;
}
void server_send_quit(char*, const char*) {}
int server_disconnect(const char*) { return 0; }
void server_on_local_host_lookup(LPARAM) {}
void server_lookup() {}
void server_on_lookup(LPARAM) {}
void server_on_connect(LPARAM) {}
void server_on_read(LPARAM) {}
void debug_log_close() {}
// Not yet available: the debug log comes with the connection.
void debug_log_line(const char*) {}

// Not yet available: these come with the server connection.
void server_lag_check() {}
void server_connect_tick() {}
void server_socket_rearm() {}
int server_read_lines;

// Not yet available: the read loop comes with the server connection.
int in_read_loop;
