// Incoming CTCP requests and their replies.
#pragma once
#include <windows.h>
#include <cstddef>

#include "core/line_list.h"

// The CTCP throttle list: text the sender's address; w2 the count (5 when made), tag the
// lifetime in seconds (10 when made), w3 the request kind.
extern line_list* ctcp_throttle_list;
// A step of the one-second tick: the count (w2) of each throttle entry falls while above 0;
// an entry goes when its lifetime (tag) runs out.
void ctcp_throttle_tick();

// Kinds of automatic replies in the throttle list.
enum {
  CTCP_KIND_VERSION = 1,
  CTCP_KIND_PING = 2,
  CTCP_KIND_FINGER = 3,
  CTCP_KIND_TIME = 4,
  CTCP_KIND_WHOIS = 5,   // the WHOIS sent when a query window opens
};
constexpr int CTCP_THROTTLE_COUNT = 5;
constexpr int CTCP_THROTTLE_LIFETIME = 10;
// The longest PING parameter echoed back (characters).
constexpr int CTCP_PING_ECHO_MAX = 24;

// 1 when an automatic reply of this kind may go to the address (a node is then added), 0 when
// not: one reply of a kind to anyone per 5 seconds, and to the same address per 10 seconds.
// An empty address is always allowed.
int ctcp_throttle_check(const char* address, int kind);
// Empties the throttle list (connect and shut-down).
void ctcp_throttle_free();

struct irc_message;
// One CTCP request of a PRIVMSG (word 3 the text with its opening byte 1), after the ignore
// tests; window is the channel or query window it belongs to, or NULL. Answers, shows and
// raises its events.
void ctcp_incoming(irc_message* message, HWND window);
// 1 when an incoming sound request is to be ignored: the option to ignore requests while a
// sound plays is on and a wave, MIDI or MP3 file plays.
int ctcp_sound_request_ignored();
// Raises the CTCP event with the request (its framing bytes removed). 1 when the default
// reply and display may go on.
int ctcp_event_raise(irc_message* message);
// Writes "[%s:%s %s]" (nick, channel, word) into out (TEXT_MAX bytes) when the target is a
// channel with an open window, else "[%s %s]"; returns the window requests are shown in.
HWND ctcp_request_format(irc_message* message, const char* word, char* out);
// Shows an ACTION.
void ctcp_action_show(irc_message* message, HWND window);
// A SOUND request (text: the request after "SOUND ", closing byte removed): plays the file
// when sound requests are accepted and prepares the display line in out (TEXT_MAX bytes).
// Returns its colour, -1 when nothing is to be shown.
int ctcp_sound_request(irc_message* message, HWND window, const char* nick, const char* text,
                       char* out);
