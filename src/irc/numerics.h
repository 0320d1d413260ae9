// Numeric replies of the server.
#pragma once

#include <windows.h>
#include <cstddef>
#include "core/line_list.h"
#include "core/util.h"

struct irc_message;

// A numeric reply goes through the row of its number (numeric_row_find): the row's handler
// runs, then its first word shown and its flushes are applied; the reply is then shown
// (common display, with the raw event). A number without a row is shown by default.
void irc_on_numeric(irc_message* message);
// 1 for the replies of a WHOIS or WHOWAS (the user, server, idle, channels ... lines and their
// end), which go to the active window with the option to show WHOIS replies there.
int irc_numeric_is_whois(int numeric);

struct numeric_row;
// One reply while its row's handler decides how it is shown.
struct numeric_reply {
  irc_message* message;
  const numeric_row* row;     // NULL for a number without a row
  int prompt;                 // 1: the Status edit box offers "/nick " after the display
  int show;                   // 0: nothing is shown (the raw event is raised all the same)
  const char* text;           // shown in place of the words; NULL: the words
  char text_buffer[TEXT_MAX]; // room for `text`
  int trailing_word;          // the message's trailing word as it came
  int from;                   // 1 once the first word shown was chosen
};
// 1 when the reply has word `index` (0 the prefix, 1 the number, 2 the own nick ...).
int numeric_reply_has(const numeric_reply& reply, int index);
// The words are shown from word `index`.
void numeric_reply_show_from(numeric_reply& reply, int index);
// The words are shown from the trailing word; without one, as by default.
void numeric_reply_show_from_trailing(numeric_reply& reply);

enum {
  NUMERIC_WHOIS = 1,         // a reply of a WHOIS or WHOWAS
  NUMERIC_FLUSH_BEFORE = 2,  // the Status window's pending line is flushed before the reply
  NUMERIC_FLUSH_AFTER = 4,   // ... and after it
};
// A row's first word shown: the trailing word (as numeric_reply_show_from_trailing).
enum { NUMERIC_FROM_TRAILING = -1 };

struct numeric_row {
  int number;
  void (*handler)(numeric_reply& reply);   // NULL: the other columns alone
  int flags;                               // NUMERIC_WHOIS, NUMERIC_FLUSH_*
  int from;    // the first word shown, NUMERIC_FROM_TRAILING, or 0: as the handler chose
  int abook;   // ABOOK_WHOIS_*: what the reply gives the address book's Info page
};
// The row of a number, NULL when the table has none.
const numeric_row* numeric_row_find(int number);
// The table, sorted by number with no number twice.
const numeric_row* numeric_rows(size_t* count);

// ---- what the user asked the server for, matched against the replies (the server
// pass-through notes the requests).
// Channels of WHO requests not yet completed by their end reply (315); freed by 901, at
// connect and at shut-down.
extern line_list* who_pending_list;
void who_pending_add(const char* channel);
void who_pending_free();
// The window a /whois or /whowas ran in, until its end reply (318, 369); NULL when none.
extern HWND whois_window;
// The nick of a one-nick /ison ("" otherwise): an empty answer to it shows
// "ison: nick: no such user".
extern char ison_single_nick[100];
// "%s on %s" (nick, channels) of a WHOIS channels reply into out; channels that do not fit
// are cut at a blank and " ... (too many)" follows.
void whois_channels_text(const char* nick, const char* channels, char* out, size_t size);
