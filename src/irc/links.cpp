#include "irc/links.h"

// Not yet available: the Links List window comes with its own feature.
void links_reply_add(const char*, const char*, const char*) {}
void links_window_show() {}
