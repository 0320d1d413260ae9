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
