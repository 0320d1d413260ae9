// The one server connection: its socket, state, send queue and identity.
#pragma once
#include <windows.h>
#include "core/line_list.h"

// The connection's state. Only the fields the rest of the program reads so far are here;
// the connection module adds the others.
struct server_connection_rec {
  int connected;           // set when the first data arrived from the server
  int away;                // the client is marked away
  char server_name[256];   // the address or name used for the current attempt
  unsigned short server_port;
  char nick[2][100];       // first and alternative nickname
  int nick_index;          // 0 or 1: the nickname in use
  UINT_PTR socket;         // the server socket; INVALID_SOCKET when none
  int connecting;          // an attempt is under way
  int quitting;            // QUIT was sent
  int local_lookup_pending;  // the local host name is being found
  int attempts;            // retries made for the current connect
  int retry_pending;       // a retry or reconnect timer is armed
  line_list* send_queue;   // lines waiting to be sent
};
extern server_connection_rec server_connection;

// The network name the server gave (NETWORK token), empty when unknown.
extern char network_name[100];

// Sends (or queues) one complete IRC line ending in "\n"; tag is the flood class.
// Returns 1 when sent or queued, 0 when not sent.
int server_send_line(const char* text, int tag);
// The client's own user@host as the server reported it at the own JOIN ("" when unknown).
const char* server_own_address();

// WSAStartup for version 1.1; on failure a message box. 1 or 0.
int winsock_start();
// The text of a Winsock error number.
const char* winsock_error_text(int code);
// Sends QUIT with the quit message.
void server_send_quit(char* buffer, const char* message);
// Closes the connection or attempt; prints text in the Status window when not empty.
int server_disconnect(const char* text);
// WM_USER+10, +12, +13, +14: the lookups, the connect and the reads.
void server_on_local_host_lookup(LPARAM lParam);
void server_lookup();
void server_on_lookup(LPARAM lParam);
void server_on_connect(LPARAM lParam);
void server_on_read(LPARAM lParam);
// Closes the debug log of server lines.
void debug_log_close();
// Appends one received server line to the debug log when the log is on.
void debug_log_line(const char* line);

// Runs the pending lag check (nothing when none is pending).
void server_lag_check();
// One second of a connection attempt: the connect time-out and its retry.
void server_connect_tick();
// Re-arms the server socket for read, write and close when data was left unread.
void server_socket_rearm();
// Lines printed into windows during the current server read (the reader pumps messages
// after 20 of them); the one-second tick clears it.
extern int server_read_lines;
// 1 while the server socket is being read (lines printed meanwhile count in
// server_read_lines).
extern int in_read_loop;
