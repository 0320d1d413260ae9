// Ident server: answers "which user owns this connection" on its port, with one reply line
// built from the user's settings. Clients are served side by side, each with its own
// time-out, so that an idle one holds up nobody else.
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

// Clients served at once; when all are taken, the one waiting longest makes room for the
// newcomer.
constexpr int IDENT_CLIENTS_MAX = 128;

// One client being served.
struct ident_client_rec {
  UINT_PTR socket;        // INVALID_SOCKET when the place is free
  int close_countdown;    // seconds until the client is closed
  int reply_sent;
  unsigned long serial;   // the order of acceptance
  char reply[256];        // the reply line to send
  char peer_address[20];  // "%d.%d.%d.%d", "" when unknown
};

// The server's listener and its clients.
struct ident_server_rec {
  UINT_PTR listen_socket;
  ident_client_rec clients[IDENT_CLIENTS_MAX];
  unsigned long accepted;  // clients accepted so far (the serial of the next)
};
extern ident_server_rec ident_server;

// WM_IDENTD_START, WM_IDENTD_ACCEPT, WM_IDENTD_READ, WM_IDENTD_WRITE; `socket` is the
// client the notification is about (the message's wParam).
void identd_listen();
void identd_accept();
void identd_on_read(UINT_PTR socket, LPARAM lParam);
void identd_on_write(UINT_PTR socket, LPARAM lParam);
// 0 closes the listener and every client; 1 only the clients, and listens on.
void identd_close(int keep_listener);
// The clients being served.
int identd_client_count();

// One second of the ident server: every client's close countdown.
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
