// The start of a connection: the bodies of server_connect_begin and server_connect_target
// (core/connect_request.h), set as their hooks at start-up.
#pragma once

struct link_target;

// Starts connecting to `server` ("host", "host:port" or a server group; NULL or empty: the
// current server); kind is CONNECT_NEW, CONNECT_RECONNECT or CONNECT_RETRY.
void connection_begin(const char* server, int kind);
// Connects to the server, port and password of a link target and joins its channel after
// the message of the day.
void connection_to_target(const link_target* target);
