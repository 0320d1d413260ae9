#include "irc/parser.h"

// Not yet available: the server message handlers come with the IRC subsystem.
void irc_parse_server_line(const char*) {}
