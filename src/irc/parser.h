// The server line parser: splits a server line into an irc_message and dispatches it.
#pragma once
#include <windows.h>

// One parsed server line.
struct irc_message {
  char** tokens;      // the words; three NULL entries follow the last one
  int last;           // index of the last word
  int trailing;       // index of the word introduced by ":", 0 when none
  int numeric;        // the command as a number, 0 for a word command
  char work[999];     // copy of the line, cut into words in place
  char* user_host;    // the prefix after "!", NULL when the prefix has none
  char* extra;        // text a handler allocated for this message (malloc); freed with it
  int scratch[4];     // handler scratch, zero at the start
  int capacity;       // entries of tokens
  int raw_raised;     // the line's raw event has been raised (its lines ran once)
  int raw_result;     // ... and its result: 0 when a raw line halted the default action
};

// Parses and dispatches one line (without CR or LF); an empty line is ignored.
void irc_parse_server_line(const char* line);
// The message being dispatched (NULL outside a dispatch): flood protection reads whom a
// line being sent answers.
extern irc_message* irc_current_message;
// Cuts line into the words of message; returns the number of words. With message NULL it
// only counts. At most 998 bytes of the line are used.
int irc_message_tokenize(irc_message* message, const char* line);
// A line without a prefix: ERROR and PING go to their handlers (0 is returned); NOTICE,
// PONG, CREATE (extended servers) and the others get the server host as their prefix and
// 1 is returned (the line goes on to the dispatch).
int irc_message_add_prefix(irc_message* message);
typedef void (*irc_handler)(irc_message* message);
// The handler of a command word, NULL when none (the raw fallback).
irc_handler irc_handler_for(const char* command, int extended);
// The words of a message from `first` on, joined with single blanks into out (size bytes,
// always terminated; a longer text is cut).
void irc_words_join(const irc_message* message, int first, char* out, size_t size);
// The default display: the words from `first` joined with blanks (with `first` negative,
// the first formatting buffer as it stands) added to event_target_window.
void irc_show_params(irc_message* message, int first);
// Non-zero when the prefix's nick!user@host is ignored for the message type ("private",
// "channel", "notice", "ctcp", "invite", "codes", "dcc"); 0 without a user part.
int irc_is_ignored(irc_message* message, const char* type);

// Per-line display state, reset before every dispatch.
extern HWND event_target_window;   // where the handler's output goes (the Status window)
extern int event_colour;           // its colour (the colour of other text)
extern int event_flush_before;     // flush the Status window's pending line before the output
extern int event_flush_after;      // ... and after it
extern char irc_format_buffer[2][999];   // the handlers' formatting buffers
