#include "irc/channel.h"

// Not yet available: the channel state comes with the channel handlers.
window_rec* channel_find(const char*) { return nullptr; }
void channel_update_title(window_rec*) {}
int channel_any_has_nick(const char*) { return 0; }
line_list* channel_nick_find(window_rec*, const char*) { return nullptr; }
line_list* channel_nick_add(window_rec*, const char*) { return nullptr; }
int channel_nick_remove(window_rec*, const char*) { return 0; }
int channel_nick_rename(window_rec*, const char*, const char*) { return 0; }
int channel_nick_mode(window_rec*, const char*, int, int) { return 0; }
uint32_t channel_nick_rank(window_rec*, const char*) { return 0; }
void channel_nicks_clear(window_rec*) {}
