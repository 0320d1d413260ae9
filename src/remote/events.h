// Remote events: raising an event for the loaded scripts, the event frame with the context
// the commands of a matched line read, the user list and its levels.
#pragma once
#include <windows.h>

struct irc_message;
struct script_file_rec;
struct line_list;
struct dcc_send_rec;
struct dcc_get_rec;
struct dcc_chat_rec;
struct script_socket_rec;
struct script_dialog_rec;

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

// The code of an event name as script lines write it (CHATOPEN, QUERYOPEN and SERVOPEN share
// OPEN's code, CHATCLOSE, QUERYCLOSE and SERVCLOSE CLOSE's), ignoring case; -1 when unknown.
// Only the named events (5 to 74) have names.
int event_code_of(const char* name);

// The remote switches (/remote, /events, /ctcps, /raw on|off). The events switch is the
// remote option of the settings.
// 1 when the events section is on (events other than ctcp and raw are raised only then).
int remote_enabled();
// The raw events switch (/raw on|off): server lines raise raw events only while it is on.
extern int remote_raw_enabled;
// 1 when raw events are raised.
int remote_raw_active();
// The ctcp section switch (/ctcps): incoming CTCP requests raise ctcp events only while on.
extern int remote_ctcps_enabled;
// 1 when ctcp events are raised.
int remote_ctcps_active();

// Raises an event: context is the server line or NULL, pass 1 for the "^" lines and 0 for
// the others. Returns 1 when the default action may go on, 0 when a line halted it.
int event_trigger(irc_message* context, const char* name, int code, int pass);

// The window the event being raised concerns (the global event window).
extern HWND event_window;

// Text sizes of the event frame.
constexpr int EVENT_NAME_SIZE = 1000;
constexpr int EVENT_NICK_SIZE = 100;
constexpr int EVENT_CHANNEL_SIZE = 260;
constexpr int EVENT_USERHOST_SIZE = 96;
constexpr int EVENT_LEVELS_SIZE = 270;
constexpr int EVENT_LEVEL_SIZE = 40;
constexpr int EVENT_MASK_SIZE = 111;
constexpr int EVENT_TEXT_SIZE = 999;
constexpr int EVENT_COMMAND_SIZE = 1009;

// Mode positions of one change of a split MODE line.
enum { MODE_POSITION_NONE = 0, MODE_POSITION_FIRST = 1, MODE_POSITION_ONLY = 2,
       MODE_POSITION_MIDDLE = 3, MODE_POSITION_LAST = 4 };

// The context of one raised event. Every frame owns its work buffers, so an event raised by
// the commands of another never overwrites what the frame below it holds.
struct event_frame_rec {
  int halted;                           // set by /halt and /haltdef
  int result;                           // 1 the caller's default action may go on
  char name[EVENT_NAME_SIZE];           // the raised name (raw: the command or numeric)
  int code;
  int numeric;                          // the numeric of a raw event, -1 when none
  script_file_rec* file;                // the file whose line is tried or run
  int keep_scanning;                    // cleared by a "!" command line
  int not_me;                           // "!" level prefix of the line being tried
  int op_flag;                          // "@" level prefix of the line being tried
  char nick[EVENT_NICK_SIZE];
  char second_party[EVENT_NICK_SIZE];   // kicked nick, ban mask, mode parameter, new nick
  char channel[EVENT_CHANNEL_SIZE];
  char* user_host_pointer;              // user_host, or NULL when the event has none
  char user_host[EVENT_USERHOST_SIZE];
  char user_levels[EVENT_LEVELS_SIZE];  // the level list of the user-list line that matched
  char level_item[EVENT_LEVEL_SIZE];    // the user's level number as text
  char line_level[EVENT_LEVEL_SIZE];    // the level of the event line being tried
  char ulevel[EVENT_LEVEL_SIZE];        // $ulevel
  char clevel[EVENT_LEVEL_SIZE];        // $clevel
  char matchkey[EVENT_TEXT_SIZE];       // $matchkey
  char matched_mask[EVENT_MASK_SIZE];   // $maddress
  int key_code, key_char, key_repeat;   // $keyval, $keychar, $keyrpt
  script_dialog_rec* dialog;
  int mode_position;                    // MODE_POSITION_*
  irc_message* message;                 // the server line, or NULL
  dcc_send_rec* dcc_send;
  dcc_get_rec* dcc_get;
  dcc_chat_rec* dcc_chat;
  int lookup;                           // the DNS request number, 0 when none
  script_socket_rec* socket;
  char filename[EVENT_TEXT_SIZE];       // $filename
  HWND window;                          // the window the event concerns
  // The work buffers of the walk.
  char command[EVENT_COMMAND_SIZE];     // the command text of the line to run
  char rest[EVENT_COMMAND_SIZE];        // the rest of the line after its event name
  char match_text[EVENT_TEXT_SIZE];     // the evaluated match text
  char line_copy[EVENT_TEXT_SIZE];      // the copy of the line being tried
  char target[EVENT_TEXT_SIZE];         // the evaluated target field
  char parameters[EVENT_TEXT_SIZE];     // $1- of the matched line
  int ctcp_line;                        // the line that matched is a ctcp line ($event)
  int is_static;
};

// Sets the halted flag of an event frame (/halt, /haltdef).
void event_frame_halt(event_frame_rec* frame);

// One walk of the lines of one code with the frame filled; the frame's result.
int event_run_lines(event_frame_rec* frame, const char* name, int code, int pass);
// The per-event test of the fields after the event name of a line. `rest` is the text
// after the name; on a match the commands go to `command` (EVENT_COMMAND_SIZE bytes), the
// line after the event line to *body_out (when given), and $matchkey, $clevel, $chan and the
// $1- text are filled. 0 no match; 1 a match with commands to run; 2 the commands are "="
// (nothing runs); 3 they are "!" (nothing runs, the default action is stopped and the rest
// of the file is not tried).
int event_line_match(const char* rest, char* command, line_list** body_out, line_list* body_line,
                     event_frame_rec* frame);
// Runs the command text of a matched line (frame->command) with its body lines.
void event_line_execute(int code, line_list* first_body_line, event_frame_rec* frame, int pass);
// Runs the command text of an event line in a window: a text beginning "{" runs its block
// (the text after "{" and the body lines from body_line on), any other text runs as one
// line. parameters is $1- (or NULL), frame the event frame (or NULL), file the line's file.
// The executor's result.
int event_commands_run(HWND window, const char* command, line_list* body_line,
                       const char* parameters, event_frame_rec* frame, script_file_rec* file);
// The target of the event's server line: the channel invited to for INVITE, else the third
// word; for messages a "@" or "+" in front when they were sent to a channel's operators or
// voiced users only. "" without a line.
void event_message_target(const event_frame_rec* frame, char* out, size_t size);
// The target test of a W field against a message target (channel or nick). 1 matched.
int event_target_match(const char* field, const char* target, event_frame_rec* frame);
// Cuts the first field off `text`: it ends at the first ":" or "{" ("$(" runs to its
// matching ")"). The field goes to field_out (size bytes); the result is the text after the
// ":" and its blanks, or the "{" itself; NULL when the field has nothing after it.
const char* event_field_split(const char* text, char* field_out, size_t size);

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
// The next item of a comma-separated list at *cursor, the blanks around it taken off, into
// out (size bytes, cut to fit); 0 when the list has no more items. *cursor moves past the
// item and its comma.
int list_item_next(const char** cursor, char* out, size_t size);
// The length of the address field that user_line_match returned (it ends at a blank).
size_t user_line_address_length(const char* address);
// Whether two nick!user@host masks overlap part by part (strict: a host of "*" alone never
// overlaps).
int user_masks_overlap(const char* first, const char* second, int strict);
