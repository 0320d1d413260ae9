#include "remote/dde.h"

void dde_server_start() {}
void dde_request_timer() {}
void dde_settings_save() {}
void dde_shutdown() {}

// Not yet available: the DDE client comes with its own feature.
void dde_client_tick() {}
