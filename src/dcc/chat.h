// DCC chat and file-server sessions.
#pragma once
#include <windows.h>

struct dcc_chat_rec;

// The current DCC chat of the event or command being run (context value).
extern dcc_chat_rec* dcc_chat_current;
dcc_chat_rec* dcc_chat_find(const char* name);
int dcc_chat_is_valid(const dcc_chat_rec* rec);
// 1 when the chat's connection is established.
int dcc_chat_connected(const dcc_chat_rec* rec);
// Sends one line of text over the chat (a line feed is added): 1 sent, 0 failed.
int dcc_chat_send_line(dcc_chat_rec* rec, const char* text);
void dcc_chat_free(dcc_chat_rec* rec);

// The chat whose socket this is, or NULL.
dcc_chat_rec* dcc_chat_find_by_socket(UINT_PTR socket);
// Socket notifications (lParam as the sockets layer gives it).
void dcc_chat_on_connect(dcc_chat_rec* rec, LPARAM lParam);
void dcc_chat_on_read(dcc_chat_rec* rec, LPARAM lParam);
void dcc_chat_on_accept(dcc_chat_rec* rec, LPARAM lParam);
// Any other notification: the chat is closed.
void dcc_chat_on_socket_closed(dcc_chat_rec* rec, LPARAM lParam);
// Continues the file-server output.
void fserve_output(dcc_chat_rec* rec);
// WM_USER+32: the incoming offers.
void dcc_chat_process_pending();
// Frame command 118.
void dcc_chat_pick();
// 1 when a chat is in state 3 (exit confirmation).
int dcc_chat_in_progress();
// Closes every chat (shut-down).
void dcc_chat_close_all();

// One second of the file-server sessions: the idle warning and the idle close (each
// session's action comes from fserve_idle_action, core/tick.h).
void fserve_idle_tick();

// 1 when a chat record in use holds this local port.
int dcc_chat_port_in_use(int port);

// A DCC Chat offer from nick (user@host address) to connect to ip (host order) and port;
// the chat policy decides. 1 when taken.
int dcc_chat_offer(const char* nick, const char* address, unsigned long ip, unsigned port);
