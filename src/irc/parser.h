// The server line parser: splits a server line into an irc_message and dispatches it.
#pragma once

// Parses and dispatches one line (without CR or LF); an empty line is ignored.
void irc_parse_server_line(const char* line);
