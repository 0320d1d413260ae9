#include "commands/connection.h"

// Not yet available: there is no server connection yet.
int server_is_connected(int) { return 0; }

void server_connect_begin(int) {}
void server_close_connection() {}
