#include "irc/chanlist.h"
#include "core/util.h"

void chanlist_load_settings() {}

HWND channels_list_window;
int chanlist_receiving;

void chanlist_dialog_open() { not_yet_available("Channels List"); }

int chanlist_sort_key;
// Not yet available: the channel list comes with its own feature.
void chanlist_file_close() {}

// Not yet available: the Channels List window comes with its own feature.
void chanlist_list_start(irc_message*) {}
void chanlist_add_reply(irc_message*) {}
void chanlist_list_end(irc_message*) {}
