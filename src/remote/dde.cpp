#include "remote/dde.h"

void dde_server_start() {}
void dde_request_timer() {}
void dde_settings_save() {}
void dde_shutdown() {}
