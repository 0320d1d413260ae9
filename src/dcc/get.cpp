#include "dcc/get.h"

dcc_get_rec* dcc_get_find_by_socket(UINT_PTR) { return nullptr; }
void dcc_get_on_connect(dcc_get_rec*, LPARAM) {}
void dcc_get_on_accept(dcc_get_rec*, LPARAM) {}
void dcc_get_on_read(dcc_get_rec*, LPARAM) {}
void dcc_get_on_write(dcc_get_rec*, LPARAM) {}
void dcc_get_finish(dcc_get_rec*, LPARAM) {}
void dcc_get_process_pending() {}
int dcc_get_in_progress() { return 0; }
void dcc_get_close_all() {}

void dcc_get_timeout_tick() {}

int dcc_get_port_in_use(int) { return 0; }
