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

// Not yet available: DCC gets come with the DCC subsystem; the offer is reported.
#include "core/app.h"
#include "core/window_text.h"
#include "ui/colours.h"
int dcc_get_offer(const char*, const char*, const char*, unsigned long, unsigned, unsigned long,
                  long) {
  if (status_window) window_print(status_window, "* DCC Get: not yet available", colour_info);
  return 0;
}
// No get record exists yet, so none asked for a resume.
int dcc_get_accept(const char*, const char*, unsigned, unsigned long, long) { return 0; }
