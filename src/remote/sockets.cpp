#include "remote/sockets.h"

void sock_on_accept(UINT_PTR, LPARAM) {}
void sock_on_read(UINT_PTR, LPARAM) {}
void sock_on_write(UINT_PTR, LPARAM) {}
void sock_on_connect(UINT_PTR, LPARAM) {}
int sock_exists(const script_socket_rec*) { return 0; }
void sock_event(script_socket_rec*, const char*, int, int) {}
void sock_free_all() {}
