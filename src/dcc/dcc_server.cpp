#include "dcc/dcc_server.h"

void dcc_server_settings_load() {}

int dcc_server_enabled;
void dcc_server_listen(int) {}
void dcc_server_accept(LPARAM) {}
void dcc_server_read(LPARAM) {}

int dcc_server_restart_countdown;

void dcc_server_countdown_tick() {
  if (dcc_server_restart_countdown > 0 && --dcc_server_restart_countdown == 0) dcc_server_listen(1);
}
