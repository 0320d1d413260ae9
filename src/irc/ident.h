// Ident server: answers "which user owns this connection" on its port, with one reply line
// built from the user's settings, one client at a time.
#pragma once
#include <windows.h>

// Reads section [ident] at start-up.
void identd_load_settings();
// Writes section [ident].
void identd_save_settings();

constexpr int IDENT_USERID_MAX = 100;
constexpr int IDENT_SYSTEM_MAX = 50;

// The ident settings: [ident] "active", "userid", "system", "port"; the two switches of the
// options lines are mirrored here (service_options_load).
struct ident_settings_rec {
  int active;                 // the ident server is on
  int only_while_connecting;  // listen only while a connection is set up
  int show_requests;          // print requests and replies in the Status window
  char userid[IDENT_USERID_MAX];        // first word only
  char system[IDENT_SYSTEM_MAX + 1];    // the operating-system word of the reply
  unsigned short port;                  // the listening port
};
extern ident_settings_rec ident_settings;

// The server's sockets and the one client's state.
struct ident_server_rec {
  UINT_PTR listen_socket;
  UINT_PTR client_socket;
  int close_countdown;   // seconds until the client is closed
  int reply_sent;
  char reply[256];       // the reply line to send
  char peer_address[20]; // "%d.%d.%d.%d", "" when unknown
};
extern ident_server_rec ident_server;

// WM_IDENTD_START, WM_IDENTD_ACCEPT, WM_IDENTD_READ, WM_IDENTD_WRITE.
void identd_listen();
void identd_accept();
void identd_on_read(LPARAM lParam);
void identd_on_write(LPARAM lParam);
// 0 closes both sockets; 1 only the client, and listens again.
void identd_close(int keep_listener);

// One second of the ident server: its close countdown.
void identd_tick();

// The user id the ident server answers with ("" when none).
const char* ident_user_id();

// Parses a request "server-port , client-port" (blanks around the numbers, an optional CR
// LF at the end, nothing else). 1 with both ports (1 to 65535) in *server_port and
// *client_port, 0 for anything else.
int identd_parse_request(const char* text, int* server_port, int* client_port);
// 1 when the ports name the program's own server connection: server_port is the
// connection's local port and client_port the port it connects to.
int identd_is_own_connection(int server_port, int client_port);
