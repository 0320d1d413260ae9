#include "dcc/chat.h"
#include "core/util.h"

dcc_chat_rec* dcc_chat_current;

// Not yet available: DCC chats come with the DCC subsystem, so no chat record exists.
dcc_chat_rec* dcc_chat_find(const char*) { return nullptr; }
int dcc_chat_is_valid(const dcc_chat_rec*) { return 0; }
int dcc_chat_connected(const dcc_chat_rec*) { return 0; }
int dcc_chat_send_line(dcc_chat_rec*, const char*) { return 0; }
void dcc_chat_free(dcc_chat_rec*) {}

dcc_chat_rec* dcc_chat_find_by_socket(UINT_PTR) { return nullptr; }
void dcc_chat_on_connect(dcc_chat_rec*, LPARAM) {}
void dcc_chat_on_read(dcc_chat_rec*, LPARAM) {}
void dcc_chat_on_accept(dcc_chat_rec*, LPARAM) {}
void dcc_chat_on_socket_closed(dcc_chat_rec*, LPARAM) {}
void fserve_output(dcc_chat_rec*) {}
void dcc_chat_process_pending() {}
void dcc_chat_pick() { not_yet_available("DCC Chat"); }
int dcc_chat_in_progress() { return 0; }
void dcc_chat_close_all() {}

void fserve_idle_tick() {}

int dcc_chat_port_in_use(int) { return 0; }

// Not yet available: DCC chats come with the DCC subsystem; the offer is reported.
#include "core/app.h"
#include "core/window_text.h"
#include "ui/colours.h"
int dcc_chat_offer(const char*, const char*, unsigned long, unsigned) {
  if (status_window) window_print(status_window, "* DCC Chat: not yet available", colour_info);
  return 0;
}
