#include "remote/sockets.h"

void sock_on_accept(UINT_PTR, LPARAM) {}
void sock_on_read(UINT_PTR, LPARAM) {}
void sock_on_write(UINT_PTR, LPARAM) {}
void sock_on_connect(UINT_PTR, LPARAM) {}
int sock_exists(const script_socket_rec*) { return 0; }
void sock_event(script_socket_rec*, const char*, int, int) {}
void sock_free_all() {}

// Commands: not yet available; each reports itself through script_error and fails.
#include "commands/handlers.h"
int cmd_sockread(char** argv, char*, char*, line_list*) { return cmd_not_available(nullptr, argv); }
int cmd_sockwrite(char** argv, char*, char*) { return cmd_not_available(nullptr, argv); }
int cmd_sockudp(char** argv, char*, char*) { return cmd_not_available(nullptr, argv); }
int cmd_sockopen(char** argv) { return cmd_not_available(nullptr, argv); }
int cmd_sockclose(char** argv) { return cmd_not_available(nullptr, argv); }
int cmd_socklisten(char** argv) { return cmd_not_available(nullptr, argv); }
int cmd_sockaccept(char** argv) { return cmd_not_available(nullptr, argv); }
int cmd_sockrename(char** argv) { return cmd_not_available(nullptr, argv); }
int cmd_socklist(HWND window, char** argv, char*) { return cmd_not_available(window, argv); }
int cmd_sockmark(char** argv, char*) { return cmd_not_available(nullptr, argv); }

ID_HANDLER_STUB(id_sock)

int sock_port_in_use(int) { return 0; }
