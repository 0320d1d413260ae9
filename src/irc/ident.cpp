#include "irc/ident.h"

void identd_load_settings() {}

ident_settings_rec ident_settings = {0, 1};
void identd_listen() {}
void identd_accept() {}
void identd_on_read(LPARAM) {}
void identd_on_write(LPARAM) {}
void identd_close(int) {}

// Not yet available: the ident server comes with its own feature.
void identd_tick() {}

// Not yet available: the ident user id comes with the ident server.
const char* ident_user_id() { return ""; }
