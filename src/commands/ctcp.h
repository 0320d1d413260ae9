// Incoming CTCP requests and their replies.
#pragma once
#include <windows.h>
#include <cstddef>

#include "core/line_list.h"
#include "irc/ctcp_throttle.h"

// The longest PING parameter echoed back (characters).
constexpr int CTCP_PING_ECHO_MAX = 24;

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
