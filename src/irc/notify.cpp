#include "irc/notify.h"

void notify_settings_load() {}

void notify_window_open() {}
void notify_list_save() {}
void notify_list_free() {}

// Not yet available: the notify poll comes with the notify list.
void notify_tick() {}
// Not yet available: the notify list comes with its own feature.
void notify_reset() {}
void notify_update_address(const char*) {}
