// Flood protection.
#pragma once
#include "core/line_list.h"

// Lines held back by flood protection.
extern line_list* flood_queue;
// Sends held lines (WM_USER+77).
void flood_queue_flush();

// One second of flood protection: the flood window and the pending check.
void flood_tick();
// Flood protection's say on a line about to be sent: 1 when it holds the line back (it
// sends it later itself), 0 to send it now.
int flood_send(const char* line, int tag);
// Counts bytes sent to the server.
void flood_count_sent(int length);

struct irc_message;
// 1 when the message is the client's own FLOODCHECK notice coming back (the PRIVMSG and
// NOTICE handlers drop it).
int flood_on_notice(irc_message* message);
