// Remote events: raising an event for the loaded scripts.
#pragma once
#include <windows.h>

struct irc_message;

// Event codes used by the window system.
enum {
  EVENT_CLOSE = 11,
};

// 1 when remote scripts are switched on (events are raised only then).
int remote_enabled();

// The raw events switch (/raw on|off): server lines raise raw events only while it is on.
extern int remote_raw_enabled;
// 1 when raw events are raised: remote scripts on and the raw switch on.
int remote_raw_active();

// Raises an event: context is the server line or NULL, pass 1 for the "^" lines and 0 for
// the others. Returns 1 when the default action may go on, 0 when a line halted it.
int event_trigger(irc_message* context, const char* name, int code, int pass);

// The window the event being raised concerns (the global event window).
extern HWND event_window;

struct event_frame_rec;
// Sets the halted flag of an event frame (/halt, /haltdef). Not yet available: no event runs
// with a frame until the event runner exists.
void event_frame_halt(event_frame_rec* frame);

// The identifiers of the event being run ($nick, $target, $site ...), name with its "$":
// 1 the value is in out (TEXT_MAX bytes), 0 one of them without a value here, 2 no event
// frame or not one of them, -1 failed (the identifier error is recorded).
int id_event_context(const char* name, char* out, event_frame_rec* frame);

// The user list (the first loaded file of the users kind).
// The default user level (/dlevel), at least 1.
extern int user_default_level;
// The level of a user: the number of the first matching user-list line's level list (the list
// itself into levels_out, up to 260 characters, and the line's address into mask_out, each
// when given); the default level when no line matches.
int user_level_of(const char* address, const char* userhost, char* levels_out, char* mask_out,
                  event_frame_rec* frame);
// Whether one user-list line matches an address (nick or mask) with an optional user@host:
// the line's address field (a pointer into line) or NULL. named_level, when given, must be
// one of the line's levels; strict refuses host parts of "*" alone.
const char* user_line_match(const char* line, const char* address, const char* userhost,
                            const char* named_level, int strict, event_frame_rec* frame);
