// Server message handlers: membership, nick, topic, invite, ping, error and wallops lines.
#pragma once

struct irc_message;
struct window_rec;

void irc_on_error(irc_message* message);
void irc_on_invite(irc_message* message);
void irc_on_join(irc_message* message);
void irc_on_kick(irc_message* message);
void irc_on_kill(irc_message* message);
void irc_on_nick(irc_message* message);
void irc_on_part(irc_message* message);
void irc_on_ping(irc_message* message);
void irc_on_pong(irc_message* message);
void irc_on_quit(irc_message* message);
void irc_on_topic(irc_message* message);

// Where the handlers send their automatic lines (JOIN, MODE, PART, KICK); server_send_line,
// replaced by tests.
extern int (*handlers_send_line)(const char* text, int tag);
// Called after another user's JOIN has been shown, with the channel's window and the user's
// nick!user@host: the auto-op and auto-voice lists act on it (set at start-up).
extern void (*handlers_member_joined)(window_rec* rec, const char* nick, const char* address);
