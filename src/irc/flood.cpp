#include "irc/flood.h"

line_list* flood_queue;
void flood_queue_flush() {}
