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

// Not yet available: the notify list answers come with its own feature.
void notify_nick_seen(const char*) {}
void notify_nick_absent(const char*) {}
int notify_ison_reply(irc_message*) { return 0; }
void notify_watch_reply(irc_message*) {}
void notify_send_watch_list(int) {}
