// DCC get.
#pragma once
#include <windows.h>

struct dcc_get_rec;
// The get whose socket this is, or NULL.
dcc_get_rec* dcc_get_find_by_socket(UINT_PTR socket);
// Socket notifications (lParam as the sockets layer gives it).
void dcc_get_on_connect(dcc_get_rec* rec, LPARAM lParam);
void dcc_get_on_accept(dcc_get_rec* rec, LPARAM lParam);
void dcc_get_on_read(dcc_get_rec* rec, LPARAM lParam);
void dcc_get_on_write(dcc_get_rec* rec, LPARAM lParam);
void dcc_get_finish(dcc_get_rec* rec, LPARAM lParam);
// WM_USER+16: runs the pending get work.
void dcc_get_process_pending();
// 1 when a get is in state 3 or 4 (exit confirmation).
int dcc_get_in_progress();
// Closes every get (shut-down).
void dcc_get_close_all();

// One second of the gets: time-outs of waiting gets, refresh of running ones.
void dcc_get_timeout_tick();

// 1 when a get record in use holds this local port.
int dcc_get_port_in_use(int port);

// A DCC Send offer: file (name and extension only), ip in host order, port (0 with a token:
// this side connects), size, token (0 for none). 1 when taken.
int dcc_get_offer(const char* nick, const char* address, const char* file, unsigned long ip,
                  unsigned port, unsigned long size, long token);
// A DCC ACCEPT answering a resume: the get that asked for it connects from position.
// 1 when a get matched.
int dcc_get_accept(const char* nick, const char* file, unsigned port, unsigned long position,
                   long token);
