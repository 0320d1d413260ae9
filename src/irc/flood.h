// Flood protection: automatic lines (tag non-zero) are held back once the client has sent
// a configured number of bytes; a notice to itself ("FLOODCHECK") proves the server has
// caught up and releases them.
#pragma once
#include "core/line_list.h"

// Lines held back: text the line as it will be sent; text2 the mask of the person it
// answers ("*!*@host"), NULL for none; tag the line's flood tag; w2 the order number; w3 1
// for PRIVMSG and NOTICE lines.
extern line_list* flood_queue;

// The counters of flood protection.
struct flood_state_rec {
  int bytes_sent;      // bytes sent since the last completed check, at most the trigger
  int line_average;    // running average of the sent line lengths
  int check_pending;   // a FLOODCHECK notice is on its way: every tagged line is held
  int check_seconds;   // seconds the pending check has waited
  int sequence;        // the order number of the last held line
};
extern flood_state_rec flood_state;

// The settings (options lines), with their bounds applied.
int flood_enabled();
int flood_trigger();
int flood_max_lines();
int flood_max_per_user();

// Sends held lines (WM_SEND_QUEUE and the end of a check): one a call; the next follows
// through WM_SEND_QUEUE unless a new check starts.
void flood_queue_flush();
// Empties the queue and clears every counter (the connection opens or closes).
void flood_reset();

// One second of flood protection: the pending check times out at 60 seconds, which clears
// the byte count and flushes the queue.
void flood_tick();
// Flood protection's say on a line about to be sent: 1 when it holds the line back (it
// sends it later itself) or dropped it, 0 to send it now.
int flood_send(const char* line, int tag);
// Holds a line back: 1 when held or dropped, 0 when it must be sent now.
int flood_queue_add(const char* line, int tag);
// Starts a check: "NOTICE own-nick :FLOODCHECK".
void flood_send_check();
// Counts a line sent to the server (its length).
void flood_count_sent(int length);

struct irc_message;
// 1 when the message is the client's own FLOODCHECK notice coming back (the PRIVMSG and
// NOTICE handlers drop it); a pending check is then complete and the queue flushed.
int flood_on_notice(irc_message* message);
