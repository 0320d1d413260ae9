/*
 * Forwards a connection start to the hooks set at start-up; each call does nothing while its hook
 * is null.
 */
#include "core/connect_request.h"

connection_hooks_rec connection_hooks;

void server_connect_begin(const char* server, int kind) {
  if (connection_hooks.begin) connection_hooks.begin(server, kind);
}

void server_connect_target(const link_target* target) {
  if (connection_hooks.to_target) connection_hooks.to_target(target);
}
