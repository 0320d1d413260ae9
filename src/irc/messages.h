// Message handlers: PRIVMSG, NOTICE and WALLOPS, CTCP replies, the echo format of messages
// and the query windows they open.
#pragma once
#include <windows.h>
#include <cstddef>
#include <ctime>

#include "core/line_list.h"

// Prints the opening line of a new query window through the message formatter.
void query_print_opening(HWND window);

struct irc_message;
struct window_rec;
// The status sign a PRIVMSG or NOTICE was sent under ("@" of "@#chan"), taken off its
// target by the handlers; 0 when none.
int message_status_sign(const irc_message* message);
// PRIVMSG, NOTICE and WALLOPS lines from the server.
void irc_on_privmsg(irc_message* message);
void irc_on_notice(irc_message* message);
void irc_on_wallops(irc_message* message);
// A NOTICE whose text begins with byte 1: raises CTCPREPLY and shows "[%s %s reply]".
void irc_on_ctcp_reply(irc_message* message);
// Answers, shows and raises the events of one CTCP request of a PRIVMSG (after the ignore
// tests; window: its channel or query window, or NULL). The answers belong to the commands
// (ctcp_incoming, commands/ctcp.cpp), which app/ sets here at start-up; while unset, the
// request is dropped.
extern void (*messages_ctcp_request)(irc_message* message, HWND window);

// Forms of message_format_line.
enum {
  MESSAGE_FORM_TEXT = 0,            // "<%s> %s"
  MESSAGE_FORM_ACTION = 1,          // "* %s %s"
  MESSAGE_FORM_SENT_PRIVATE = 2,    // "-> *%s* %s": a private message sent, shown elsewhere
  MESSAGE_FORM_PRIVATE = 3,         // "*%s* %s": a private message shown outside its query
  MESSAGE_FORM_PRIVATE_SPACED = 4,  // " *%s* %s"
  MESSAGE_FORM_PRIVATE_ACTION = 5,  // "* %s %s": a private action shown outside its query
  MESSAGE_FORM_PRIVATE_ACTION_SPACED = 6,  // " * %s %s"
};
// Builds the line of a message in `window` (at most size-1 characters): the nick through the
// nick colours, then the text. The caller prints it with print_timestamp set.
void message_format_line(HWND window, int form, const char* nick, const char* text, char* out,
                         size_t size);
// Sets a query window's title: "%s (%s)" (nick and address) for a query window,
// "Messages (%s!%s)" or "Messages" for the single message window. The address is the
// message's, else the address list's; an address found is kept in the record's
// query_address. `buffer` (TEXT_MAX bytes, may be NULL) receives the title. With flag 1 a
// title that did not change is not set again.
void query_set_title(irc_message* message, HWND window, const char* address, char* buffer,
                     int flag);
// The query window that shows the nick's private messages: the nick's own, else (with the
// single-message-window option) the "Message Window"; NULL when none is open.
window_rec* query_window_of(const char* nick);

// How query_open asks for the automatic WHOIS.
enum {
  QUERY_WHOIS_RECENT = 0,     // not for a nick and address in the recent-queries list;
                              // with CTCP protection also the throttle (kind 5)
  QUERY_WHOIS_THROTTLE = 1,   // the throttle (kind 5) only
};
// Opens the query window of a message's sender (or the single message window): the OPEN "^"
// pass first when pre_pass is set (a halt opens nothing), the title, the log's session ident,
// the automatic WHOIS, the OPEN normal pass. Returns the window, NULL when none was opened.
// With `own_window` the nick gets a window of its own even with the single message window.
HWND query_open(irc_message* message, int pre_pass, int whois_mode, int own_window = 0);

// The recent-queries list: text "nick!address", w2 the time the entry was last reset.
extern line_list* query_recent_list;
constexpr int QUERY_RECENT_SECONDS = 300;
// A query was opened by nick with address: 1 when the automatic WHOIS may go (the pair was not
// seen within 300 seconds). The entry is made or reset; an entry of the same nick with another
// address is replaced; entries older than 300 seconds are dropped.
int query_recent_check(const char* nick, const char* address);
void query_recent_free();
// The clock of the recent-queries list (time); tests replace it.
extern time_t (*query_recent_clock)(time_t* out);
