#include "dcc/script_watcher.h"

void script_watch_stop() {}
void script_changed_check() {}

// Not yet available: the watcher thread comes with its own feature.
void script_watch_check() {}
