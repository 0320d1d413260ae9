#include "irc/flood.h"

line_list* flood_queue;
void flood_queue_flush() {}

// Not yet available: flood protection comes with its own feature.
void flood_tick() {}
// Not yet available: flood protection comes with its own feature and stays off, so no
// line is held back.
int flood_send(const char*, int) { return 0; }
void flood_count_sent(int) {}
// Not yet available: flood protection never sends its check, so no message is its echo.
int flood_on_notice(irc_message*) { return 0; }
