#include "irc/finger.h"

line_list* finger_history;

int finger_state;
// Not yet available: the finger client comes with the IRC subsystem.
void finger_close(const char*) {}

int finger_server_enabled;
void finger_connect(HANDLE, LPARAM) {}
void finger_send_query(LPARAM) {}
void finger_on_read() {}
void finger_server_listen() {}
void finger_server_accept() {}
void finger_server_reply(LPARAM) {}
void finger_server_send(LPARAM) {}
void finger_server_close(int) {}
