/*
 * Both script-watch hooks here are empty and do nothing when called.
 */
#include "dcc/watcher.h"

void script_watch_stop() {}
void script_changed_check() {}
