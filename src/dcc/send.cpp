#include "dcc/send.h"
#include "core/util.h"

dcc_send_rec* dcc_send_find_by_socket(UINT_PTR) { return nullptr; }
void dcc_send_on_connect(dcc_send_rec*, LPARAM) {}
void dcc_send_on_accept(dcc_send_rec*, LPARAM) {}
void dcc_send_read_ack(dcc_send_rec*, LPARAM) {}
void dcc_send_write(dcc_send_rec*, LPARAM) {}
void dcc_send_finish(dcc_send_rec*, LPARAM) {}
void dcc_send_pace_timer() {}
void dcc_send_kick() {}
void dcc_send_pick() { not_yet_available("DCC Send"); }
int dcc_send_in_progress() { return 0; }
void dcc_send_close_all() {}

void dcc_send_timeout_tick() {}

int dcc_port_first;
int dcc_port_last;
int dcc_send_port_in_use(int) { return 0; }

// Not yet available: no send record exists yet, so none waits for a resume.
int dcc_send_resume(const char*, unsigned, long, unsigned long) { return 0; }
