// Flood protection.
#pragma once
#include "core/line_list.h"

// Lines held back by flood protection.
extern line_list* flood_queue;
// Sends held lines (WM_USER+77).
void flood_queue_flush();

// One second of flood protection: the flood window and the pending check.
void flood_tick();
