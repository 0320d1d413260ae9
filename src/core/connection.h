// The connection state and its start and end, as every floor asks for them: the connected
// test, the start of a (re)connection and the orderly end of a connection or attempt. The
// functions belong to the commands (commands/connection.cpp).
#pragma once

struct link_target;

// 1 when connected to a server (connected flag set and a socket); with mode 1 a 0 result
// also prints "*** Not connected to server" in the Status window.
int server_is_connected(int mode);

// How a connection starts: by the user (menu, /server, the start-up), by the reconnect
// timer (124) or by the retry timer (125).
enum { CONNECT_NEW = 0, CONNECT_RECONNECT = 1, CONNECT_RETRY = 2 };

// Starts connecting to `server` ("host", "host:port" or a server group; NULL or empty: the
// current server).
void server_connect_begin(const char* server, int kind);
// Ends the connection or cancels the attempt.
void server_close_connection();
// Connects to an irc: link, chat file or command-line target: its server, port and
// password; its channel is joined after the message of the day. The values are data: they
// are never run as a command.
void server_connect_target(const link_target* target);
