// Starting a connection, as every floor asks for it. The start belongs to the commands
// (commands/connection.cpp): it resets the state of the interpreter, /play and incoming CTCP
// as well as the connection's. The floors call the functions here, which go through the hooks
// that app/ sets at start-up (app/hooks.cpp). The connected test and the end of a connection
// are the server connection's (irc/server.h).
#pragma once

struct link_target;

// How a connection starts: by the user (menu, /server, the start-up), by the reconnect
// timer (124) or by the retry timer (125).
enum { CONNECT_NEW = 0, CONNECT_RECONNECT = 1, CONNECT_RETRY = 2 };

struct connection_hooks_rec {
  void (*begin)(const char* server, int kind);
  void (*to_target)(const link_target* target);
};
extern connection_hooks_rec connection_hooks;

// Starts connecting to `server` ("host", "host:port" or a server group; NULL or empty: the
// current server). Nothing happens while its hook is unset.
void server_connect_begin(const char* server, int kind);
// Connects to an irc: link, chat file or command-line target: its server, port and
// password; its channel is joined after the message of the day. The values are data: they
// are never run as a command. Nothing happens while its hook is unset.
void server_connect_target(const link_target* target);
