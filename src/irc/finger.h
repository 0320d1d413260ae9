// Finger client and server: the client asks a host about a user (or the host itself) and
// prints the answer in the Finger window; the server answers other people's queries from
// the finger file, one section per user name with a default section.
#pragma once
#include <windows.h>

#include <cstdio>

#include "core/line_list.h"

extern line_list* finger_history;   // [finger] "n0", "n1", ...: past targets, newest first
constexpr int FINGER_HISTORY_MAX = 20;
constexpr int FINGER_LINE_MAX = 1018;
constexpr int FINGER_USER_MAX = 90;
constexpr int FINGER_HOST_MAX = 95;
constexpr char FINGER_WINDOW_NAME[] = "Finger Window";

// The TCP port of the finger protocol, for the client and the server: 79, unless [ports]
// "finger" names another (the test suite runs its peers on unprivileged ports).
int finger_port();

// The client's one session.
struct finger_client_rec {
  HANDLE lookup_handle;          // the running host lookup, or 0
  UINT_PTR socket;               // the connection, or INVALID_SOCKET
  char target_user[FINGER_USER_MAX + 1];  // "" for a query about the host
  char target_host[FINGER_HOST_MAX + 1];
  unsigned long numeric_address; // the host as a dotted address, INADDR_NONE for a lookup
  char lookup_buffer[1025];
  char line[FINGER_LINE_MAX + 1];  // the answer line being assembled
  int line_length;
};
extern finger_client_rec finger_client;

// 1 while a finger session runs.
extern int finger_state;
// The worker of /finger: an address (with a ".") is fingered at once, a nick through its
// address in the internal address list. 1 when a session started, 0 on an empty target,
// -1 when the nick's address is not known.
int finger_request(const char* target, HWND window);
// Parses finger_client.target_host ("user@host" or "host"), opens the Finger window and
// starts the lookup.
void finger_start();
// Ends the finger session; prints text in the Finger window when a session ran.
void finger_close(const char* text);
// The user ends a running session: "Finger Cancelled" in the CTCP colour, then the close.
void finger_cancel();
// Feeds received bytes to the line assembler of the Finger window (CR dropped, LF ends a
// line, TAB to the next multiple of 8 columns, a line of 1018 characters is printed whole).
void finger_assemble(const char* data, int length);

// Client: WM_FINGER_LOOKUP, WM_FINGER_CONNECT, WM_FINGER_READ.
void finger_connect(HANDLE handle, LPARAM lParam);
void finger_send_query(LPARAM lParam);
void finger_on_read();

// The finger server switches (options lines).
extern int finger_server_enabled;
extern int finger_server_show;

// Clients served at once; when all are taken, the one waiting longest makes room for the
// newcomer.
constexpr int FINGER_SERVER_CLIENTS_MAX = 128;
// Seconds a client has to ask and be answered before it is closed.
constexpr int FINGER_SERVER_SECONDS = 30;

// One client of the server.
struct finger_server_client {
  UINT_PTR socket;            // INVALID_SOCKET when the place is free
  int close_countdown;        // seconds until the client is closed
  unsigned long serial;       // the order of acceptance
  char peer_address[20];
  char header[130];           // the section header looked for, "[default]" or "[user]"
  FILE* file;                 // the finger file while a reply is sent
  char pending_line[1000];    // the next line to send, "" when sent
};

// The listener and its clients, served side by side so that an idle client holds up nobody.
struct finger_server_rec {
  UINT_PTR listen_socket;
  finger_server_client clients[FINGER_SERVER_CLIENTS_MAX];
  unsigned long accepted;     // clients accepted so far (the serial of the next)
};
extern finger_server_rec finger_server;

// Server: WM_FINGER_SERVER_START, _ACCEPT, _READ and _WRITE; `socket` is the client the
// notification is about (the message's wParam).
void finger_server_listen();
void finger_server_accept();
void finger_server_reply(UINT_PTR socket, LPARAM lParam);
void finger_server_send(UINT_PTR socket, LPARAM lParam);
// 0 closes the listener too; any other mode closes the clients and listens on.
void finger_server_close(int mode);
// The clients being served.
int finger_server_client_count();
// One second of the server: every client's countdown.
void finger_server_tick();
