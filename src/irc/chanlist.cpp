#include "irc/chanlist.h"

void chanlist_load_settings() {}

HWND channels_list_window;
int chanlist_receiving;

void chanlist_dialog_open() {}

int chanlist_sort_key;
// Not yet available: the channel list comes with its own feature.
void chanlist_file_close() {}
