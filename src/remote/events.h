// Remote events: raising an event for the loaded scripts, the event frame with the context
// the commands of a matched line read, the user list and its levels.
#pragma once
#include <windows.h>

#include "core/script_events.h"

struct script_file_rec;
struct line_list;
struct dcc_send_rec;
struct dcc_get_rec;
struct dcc_chat_rec;
struct script_socket_rec;
struct script_dialog_rec;

// The code of an event name as script lines write it (CHATOPEN, QUERYOPEN and SERVOPEN share
// OPEN's code, CHATCLOSE, QUERYCLOSE and SERVCLOSE CLOSE's), ignoring case; -1 when unknown.
// Only the named events (5 to 74) have names.
int event_code_of(const char* name);

// The remote switches (/remote, /events, /ctcps, /raw on|off) and their tests are in the
// core header.

// The engine's bodies of the functions of core/script_events.h that go through its hooks
// (set at start-up): event_trigger, event_frame_halt, id_event_context, user_level_of and
// user_line_match.
int event_engine_trigger(irc_message* context, const char* name, int code, int pass);
void event_engine_frame_halt(event_frame_rec* frame);
int event_engine_context(const char* name, char* out, event_frame_rec* frame);
int users_level_of(const char* address, const char* userhost, char* levels_out, char* mask_out,
                   event_frame_rec* frame);
const char* users_line_match(const char* line, const char* address, const char* userhost,
                             const char* named_level, int strict, event_frame_rec* frame);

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

// The rest of the user list (its level lookups are in the core header).
// The next item of a comma-separated list at *cursor, the blanks around it taken off, into
// out (size bytes, cut to fit); 0 when the list has no more items. *cursor moves past the
// item and its comma.
int list_item_next(const char** cursor, char* out, size_t size);
// The length of the address field that user_line_match returned (it ends at a blank).
size_t user_line_address_length(const char* address);
// Whether two nick!user@host masks overlap part by part (strict: a host of "*" alone never
// overlaps).
int user_masks_overlap(const char* first, const char* second, int strict);
