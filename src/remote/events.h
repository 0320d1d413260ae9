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
