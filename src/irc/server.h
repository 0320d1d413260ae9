// The one server connection: its socket, state, send queue and identity.
#pragma once
#include <windows.h>
#include <time.h>
#include "core/line_list.h"
#include "core/server_state.h"

// The channel to join after the next end of the MOTD (command line or irc: link).
extern char connect_join_channel[100];

// Sends (or queues) one complete IRC line ending in "\n"; tag is the flood class. NULL or
// empty text only pushes the queue. The line is cut at its first CR, LF or NUL (a "\n" is
// put back), so that no text can smuggle a second line, and at SERVER_SEND_MAX bytes
// (server_line_cut), so that no server refuses it. Returns 1 when sent or queued, 0
// when not sent.
int server_send_line(const char* text, int tag);
// Cuts text in place to at most max bytes, never inside a multi-byte character (UTF-8, a
// double-byte character of the system code page, a two-byte run of ISO-2022-JP, which is
// closed again when cut). Returns the new length.
size_t server_line_cut(char* text, size_t max);
// WSAStartup for version 1.1; on failure a message box. 1 or 0.
int winsock_start();
// The text of a Winsock error number ("[%d] Unknown Error" when the table has none).
const char* winsock_error_text(int code);
// Evaluates the quit message, sends "QUIT :%s\n" and sets quitting.
void server_send_quit(char* buffer, const char* message);
// 1 when connected to a server (connected flag set and a socket); with mode 1 a 0 result
// also prints "*** Not connected to server" in the Status window.
int server_is_connected(int mode);
// Ends the connection or cancels the attempt: QUIT is sent to a server connected to, the
// retry and reconnect timers are stopped.
void server_close_connection();
// Stops the retry (125) and reconnect (124) timers.
void server_retry_timers_kill();
// What the end of a connection stops above the connection, each at its step of
// server_disconnect: /play's queue, the USERHOST requests waiting for replies, the script
// timers that are not offline timers (timer_stop mode 3), and the prompt after a failed
// connection. Their owners are set at start-up (app/hooks.cpp); a step left unset is skipped.
struct server_close_hooks_rec {
  void (*play_stop)();
  void (*userhost_cancel)();
  void (*timers_stop)(int mode);
  void (*failure_prompt)(int stage);
};
extern server_close_hooks_rec server_close_hooks;
// Closes the connection or attempt; prints text in the Status window when not empty.
// 1 when a connection or attempt was closed.
int server_disconnect(const char* text);
// Decides whether and when to try again and arms frame timer 124 or 125; next is 1 from
// the local-host stages.
void server_retry(int next);
// Starts finding the local host (then the frame calls server_lookup).
void server_connect();
// WM_SERVER_LOCAL_LOOKUP, WM_SERVER_LOOKUP, WM_SERVER_CONNECT, WM_SERVER_SOCKET: the lookups,
// the connect and the reads.
void server_on_local_host_lookup(LPARAM lParam);
void server_lookup();
void server_on_lookup(LPARAM lParam);
void server_on_connect(LPARAM lParam);
int server_on_read(LPARAM lParam);
// 1 when text is a dotted IPv4 address (its value in network order in *out when given).
int server_is_dotted(const char* text, unsigned long* out);
// Frees the host's further addresses and forgets the one a retry took.
void server_address_list_free();
// The Connect menu item's text: string 6001 "&Connect", 6002 "Dis&connect" or 6005
// "&Cancel Connect".
void server_connect_menu_set(int string_id);
// Makes the connection current at its first data.
void server_reset_state();
// Prints "Local host: name (address)" and saves them.
void server_set_local_host();
// SO_KEEPALIVE on.
void socket_set_keepalive(UINT_PTR socket);
// Fills irc_format_buffer[1] with "*** Unable to connect (%s)".
void server_report_socket_error(int code);
// Closes the debug log of server lines.
void debug_log_close();
// Appends one received server line to the debug log when the log is on.
void debug_log_line(const char* line);
// The text written to the debug log for a line: a PASS password and an OPER password
// become "****". out holds size bytes.
void debug_log_mask(const char* line, char* out, size_t size);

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

// The connection options ([options] n0).
int server_option_reconnect();
int server_option_retry();
int server_option_retry_count();
int server_option_timeout();

// Test seams: the frame window that receives the socket notifications (the main window
// when NULL) and the clock of the retry timers.
extern HWND server_notify_window;
