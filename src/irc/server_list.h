// Server list: entry format, parsing and group rotation.
#pragma once

// Fills the connection fields (host, port, password, description, group) from one entry.
void server_entry_parse(const char* entry);
