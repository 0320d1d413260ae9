// Numeric replies of the server.
#pragma once

#include <windows.h>
#include <cstddef>
#include "core/line_list.h"

struct irc_message;

void irc_on_numeric(irc_message* message);
// 1 for the replies of a WHOIS or WHOWAS (the user, server, idle, channels ... lines and their
// end), which go to the active window with the option to show WHOIS replies there.
int irc_numeric_is_whois(int numeric);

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
