#include "irc/flood.h"

line_list* flood_queue;
void flood_queue_flush() {}

// Not yet available: flood protection comes with its own feature.
void flood_tick() {}
