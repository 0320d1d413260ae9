// Script sockets.
#pragma once
#include <windows.h>

struct script_socket_rec;
// Socket notifications (WM_USER+55, +56, +57).
void sock_on_accept(UINT_PTR socket, LPARAM lParam);
void sock_on_read(UINT_PTR socket, LPARAM lParam);
void sock_on_write(UINT_PTR socket, LPARAM lParam);
void sock_on_connect(UINT_PTR socket, LPARAM lParam);
// 1 when the pointer is a socket record of the list.
int sock_exists(const script_socket_rec* rec);
void sock_event(script_socket_rec* rec, const char* name, int code, int error);
// Frees every socket (shut-down).
void sock_free_all();

struct line_list;
// Commands (handler convention: commands/handlers.h). Not yet available.
int cmd_sockread(char** argv, char* a, char* b, line_list* locals);
int cmd_sockwrite(char** argv, char* a, char* b);
int cmd_sockudp(char** argv, char* a, char* b);
int cmd_sockopen(char** argv);
int cmd_sockclose(char** argv);
int cmd_socklisten(char** argv);
int cmd_sockaccept(char** argv);
int cmd_sockrename(char** argv);
int cmd_socklist(HWND window, char** argv, char* a);
int cmd_sockmark(char** argv, char* b);

#include "script/identifier.h"
// Identifier handlers (convention: script/identifier.h). Not yet available.
int id_sock(ID_HANDLER_ARGS);

// 1 when a script socket record in use holds this local port.
int sock_port_in_use(int port);
