// What the layers below the script event engine use of it: the remote switches, raising an
// event and its window, the event codes, raising an event around a default display, and the
// few entries the script executor and the user identifiers reach. The engine itself, its
// frame and its line matching, is remote/events.h. The switches, the event window and the
// default level live here (core/script_events.cpp); the functions here that need the engine
// call it through the hooks that it is given at start-up, so every floor's call is a call
// into core.
#pragma once
#include <windows.h>

struct irc_message;
struct event_frame_rec;

// Event codes used by the window system.
enum {
  EVENT_CLOSE = 11,
};

// The event codes: one list of the event index each (0 menu lines, 1 ctcp, 2 raw, 4 dialog
// tables, 5 to 74 the named events).
enum event_code {
  EVENT_CODE_MENU = 0, EVENT_CODE_CTCP = 1, EVENT_CODE_RAW = 2, EVENT_CODE_DIALOG_TABLE = 4,
  EVENT_CODE_ACTION = 5, EVENT_CODE_ACTIVE = 6, EVENT_CODE_APPACTIVE = 7, EVENT_CODE_AGENT = 8,
  EVENT_CODE_BAN = 9, EVENT_CODE_CHAT = 10, EVENT_CODE_CLOSE = 11, EVENT_CODE_CONNECT = 12,
  EVENT_CODE_CTCPREPLY = 13, EVENT_CODE_DCCSERVER = 14, EVENT_CODE_DEHELP = 15,
  EVENT_CODE_DEOP = 16, EVENT_CODE_DEOWNER = 17, EVENT_CODE_DEVOICE = 18, EVENT_CODE_DIALOG = 19,
  EVENT_CODE_DISCONNECT = 20, EVENT_CODE_DNS = 21, EVENT_CODE_ERROR = 22, EVENT_CODE_EXIT = 23,
  EVENT_CODE_FILERCVD = 24, EVENT_CODE_FILESENT = 25, EVENT_CODE_GETFAIL = 26,
  EVENT_CODE_HELP = 27, EVENT_CODE_HOTLINK = 28, EVENT_CODE_INPUT = 29, EVENT_CODE_INVITE = 30,
  EVENT_CODE_JOIN = 31, EVENT_CODE_KEYDOWN = 32, EVENT_CODE_KEYUP = 33, EVENT_CODE_KICK = 34,
  EVENT_CODE_LOAD = 35, EVENT_CODE_MIDIEND = 36, EVENT_CODE_MODE = 37, EVENT_CODE_MP3END = 38,
  EVENT_CODE_NICK = 39, EVENT_CODE_NOSOUND = 40, EVENT_CODE_NOTICE = 41, EVENT_CODE_NOTIFY = 42,
  EVENT_CODE_OP = 43, EVENT_CODE_OPEN = 44, EVENT_CODE_OWNER = 45, EVENT_CODE_PART = 46,
  EVENT_CODE_PING = 47, EVENT_CODE_PLAYEND = 48, EVENT_CODE_PONG = 49, EVENT_CODE_QUIT = 50,
  EVENT_CODE_RAWMODE = 51, EVENT_CODE_SENDFAIL = 52, EVENT_CODE_SERV = 53,
  EVENT_CODE_SERVERMODE = 54, EVENT_CODE_SERVEROP = 55, EVENT_CODE_SNOTICE = 56,
  EVENT_CODE_SOCKCLOSE = 57, EVENT_CODE_SOCKLISTEN = 58, EVENT_CODE_SOCKOPEN = 59,
  EVENT_CODE_SOCKREAD = 60, EVENT_CODE_SOCKWRITE = 61, EVENT_CODE_START = 62,
  EVENT_CODE_TEXT = 63, EVENT_CODE_TOPIC = 64, EVENT_CODE_UDPREAD = 65, EVENT_CODE_UDPWRITE = 66,
  EVENT_CODE_UNBAN = 67, EVENT_CODE_UNLOAD = 68, EVENT_CODE_UNOTIFY = 69,
  EVENT_CODE_USERMODE = 70, EVENT_CODE_VCMD = 71, EVENT_CODE_VOICE = 72,
  EVENT_CODE_WALLOPS = 73, EVENT_CODE_WAVEEND = 74,
};
constexpr int EVENT_CODE_LAST = 74;

// The hooks of the engine (remote/events.h), set at start-up. Before they are set no event
// is raised (the default action goes on), no frame or identifier is known, and every user
// has the default level.
struct script_event_hooks_rec {
  int (*trigger)(irc_message* context, const char* name, int code, int pass);
  void (*frame_halt)(event_frame_rec* frame);
  int (*event_context)(const char* name, char* out, event_frame_rec* frame);
  int (*user_level_of)(const char* address, const char* userhost, char* levels_out,
                       char* mask_out, event_frame_rec* frame);
  const char* (*user_line_match)(const char* line, const char* address, const char* userhost,
                                 const char* named_level, int strict, event_frame_rec* frame);
};
extern script_event_hooks_rec script_event_hooks;

// The remote switches (/remote, /events, /ctcps, /raw on|off); the events switch is the
// remote option of the settings.
// The raw events switch (/raw on|off): server lines raise raw events only while it is on.
extern int remote_raw_enabled;
// The ctcp section switch (/ctcps): incoming CTCP requests raise ctcp events only while on.
extern int remote_ctcps_enabled;

// 1 when the events section is on (events other than ctcp and raw are raised only then).
int remote_enabled();
// 1 when raw events are raised (/raw on|off).
int remote_raw_active();
// 1 when ctcp events are raised (/ctcps on|off).
int remote_ctcps_active();

// Raises an event: context is the server line or NULL, pass 1 for the "^" lines and 0 for
// the others. Returns 1 when the default action may go on, 0 when a line halted it.
int event_trigger(irc_message* context, const char* name, int code, int pass);

// The window the event being raised concerns (the global event window). Raising an event
// gives it back as it found it (NULL when that window went away meanwhile).
extern HWND event_window;

// An event raised around a default display: event_before runs the "^" lines, which may
// suppress the display, and returns 1 when the display may go on; the caller shows the line,
// then event_after runs the other lines. Nothing is raised when `enabled` is 0 (the display
// goes on): by default it is the events switch read at each call, a caller that decides once
// for both passes gives its own flag. `raise` is the function that raises the event.
using event_raise_fn = int (*)(irc_message* context, const char* name, int code, int pass);
int event_before(irc_message* context, const char* name, int code, int enabled = remote_enabled(),
                 event_raise_fn raise = event_trigger);
void event_after(irc_message* context, const char* name, int code, int enabled = remote_enabled(),
                 event_raise_fn raise = event_trigger);

// Sets the halted flag of an event frame (/halt, /haltdef).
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
