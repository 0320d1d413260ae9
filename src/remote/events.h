// Remote events: raising an event for the loaded scripts.
#pragma once
#include <windows.h>

struct irc_message;

// Event codes used by the window system.
enum {
  EVENT_CLOSE = 11,
};

// Raises an event: context is the server line or NULL, pass 1 for the "^" lines and 0 for
// the others. Returns 1 when the default action may go on, 0 when a line halted it.
int event_trigger(irc_message* context, const char* name, int code, int pass);

// The window the event being raised concerns (the global event window).
extern HWND event_window;
