// Finger client and server.
#pragma once
#include <windows.h>

#include "core/line_list.h"

extern line_list* finger_history;   // [finger] "n0", "n1", ...: past targets, newest first

// 1 while a finger session runs.
extern int finger_state;
// Ends the finger session; prints text in the Finger window when a session ran.
void finger_close(const char* text);

// The finger server option.
extern int finger_server_enabled;
// Client: WM_USER+34, +35, +36.
void finger_connect(HANDLE handle, LPARAM lParam);
void finger_send_query(LPARAM lParam);
void finger_on_read();
// Server: WM_USER+45 to +48.
void finger_server_listen();
void finger_server_accept();
void finger_server_reply(LPARAM lParam);
void finger_server_send(LPARAM lParam);
// 0 closes the listener too.
void finger_server_close(int mode);
