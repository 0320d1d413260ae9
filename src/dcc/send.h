// DCC send.
#pragma once
#include <windows.h>

struct dcc_send_rec;
// The send whose socket this is, or NULL.
dcc_send_rec* dcc_send_find_by_socket(UINT_PTR socket);
// Socket notifications (lParam as the sockets layer gives it).
void dcc_send_on_connect(dcc_send_rec* rec, LPARAM lParam);
void dcc_send_on_accept(dcc_send_rec* rec, LPARAM lParam);
void dcc_send_read_ack(dcc_send_rec* rec, LPARAM lParam);
void dcc_send_write(dcc_send_rec* rec, LPARAM lParam);
void dcc_send_finish(dcc_send_rec* rec, LPARAM lParam);
// Timer 128: writes again every send that waits.
void dcc_send_pace_timer();
// Timer 133: starts the next waiting send.
void dcc_send_kick();
// Frame command 117: pick a file and a nick.
void dcc_send_pick();
// 1 when a send is in state 1 or 2 (exit confirmation).
int dcc_send_in_progress();
// Closes every send (shut-down).
void dcc_send_close_all();

// One second of the sends: time-outs of waiting sends, refresh of running ones.
void dcc_send_timeout_tick();

// The DCC port range (DCC options, First and Last).
extern int dcc_port_first;
extern int dcc_port_last;
// 1 when a send record in use holds this local port.
int dcc_send_port_in_use(int port);

// A DCC RESUME: the send waiting for its connection with that nick, port and token (0 for
// none) takes the resume position. 1 when one matched.
int dcc_send_resume(const char* nick, unsigned port, long token, unsigned long position);
