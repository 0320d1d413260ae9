#include "irc/server_list.h"

void server_entry_parse(const char*) {}
