#include "irc/ignore.h"

line_list* ignore_list;

void ignore_remove_temporary() {}
void ignore_list_save() {}

// Not yet available: timed ignores come with the ignore list.
void ignore_timed_tick() {}
void ignore_temporary_expire() {}

// Not yet available: matching against the ignore list.
int ignore_match(const char*, const char*) { return 0; }
