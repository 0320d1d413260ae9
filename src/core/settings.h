// The settings file: where it is, how values are written, numbered lists, the packed
// [options] lines, and the values every floor reads with their savers.
#pragma once
#include <windows.h>
#include <cstddef>
#include "core/line_list.h"
#include "core/util.h"

extern char program_folder[MAX_PATH];  // the executable's folder, with a trailing backslash
extern char program_file[MAX_PATH];    // the executable's path ("" before it is known)
extern char ini_path[MAX_PATH];        // the configuration file

// ---- [options] n0..n7: comma-separated integer fields.
constexpr int OPTION_LINES = 8;
constexpr int OPTION_FIELDS_MAX = 33;
extern const int option_field_count[OPTION_LINES];   // 32,33,31,33,31,32,32,16
extern int option_values[OPTION_LINES][OPTION_FIELDS_MAX];
extern const int option_defaults[OPTION_LINES][OPTION_FIELDS_MAX];

// A field's place: line * 100 + position.
enum option_field {
  OPT_CONNECT_ON_START = 0 * 100 + 0,
  OPT_RECONNECT = 0 * 100 + 1,          // reconnect on disconnection
  OPT_MOVE_SERVER_TO_TOP = 0 * 100 + 2, // move the server to the top of the list on connect
  OPT_CONNECT_TIMEOUT_ON = 0 * 100 + 3, // give up an attempt after the time-out
  OPT_CONNECT_TIMEOUT = 0 * 100 + 4,    // seconds; below 10 means 60
  OPT_RETRY = 0 * 100 + 5,              // retry connection
  OPT_RETRY_COUNT = 0 * 100 + 6,
  OPT_TRY_NEXT_SERVER = 0 * 100 + 7,    // retries go on with the next server of the group
  OPT_INVISIBLE = 0 * 100 + 8,          // "MODE nick +i" after connecting
  OPT_LOCAL_ALWAYS_HOST = 0 * 100 + 9,  // on connect, always get the local host name
  OPT_LOCAL_ALWAYS_IP = 0 * 100 + 10,   // on connect, always get the IP address
  OPT_LOCAL_BY_SERVER = 0 * 100 + 11,   // lookup method: 0 normal, 1 the server's view
  OPT_KEEP_CHANNELS = 0 * 100 + 12,     // keep channel windows open after a disconnect
  OPT_SHOW_PING = 0 * 100 + 13,         // show "PING? PONG!"
  OPT_PERFORM = 0 * 100 + 14,           // run the Perform list on connect
  OPT_SHOW_ADDRESSES = 1 * 100 + 0,     // show user@host in join, part, quit and invite lines
  OPT_SHORT_JOINS_PARTS = 1 * 100 + 1,  // the short "Joins:" and "Parts:" forms
  OPT_REJOIN_ON_KICK = 1 * 100 + 2,     // rejoin a channel when kicked
  OPT_AUTOJOIN_INVITE = 1 * 100 + 3,    // join a channel on invitation
  OPT_INVITE_ACTIVE = 1 * 100 + 4,      // show invitations in the active channel or query
  OPT_IGNORE_OFF = 1 * 100 + 5,         // ignoring is switched off: no ignore test matches
  OPT_DEFAULT_LEVEL = 1 * 100 + 6,      // the default user level of remote users (/dlevel)
  OPT_RANDOM_MODE_DELAY = 1 * 100 + 13,  // auto-op and auto-voice wait a few seconds, at random
  OPT_AUTOVOICE = 1 * 100 + 18,         // the auto-voice list is in use
  OPT_PROTECT = 1 * 100 + 19,           // the protect list is in use
  OPT_OWN_NICK = 1 * 100 + 20,          // own messages echoed with the nick ("<nick> text")
  OPT_AUTO_UNAWAY = 1 * 100 + 21,       // saying something ends the away state
  OPT_MASK_TYPE = 1 * 100 + 22,         // address mask type of /ban, /ignore, /guser, /aop...
  OPT_AUTOOP = 1 * 100 + 23,            // the auto-op list is in use
  OPT_NOTIFY_ON = 1 * 100 + 24,         // the notify list is watched (/notify on|off)
  OPT_NOTIFY_IN_ACTIVE = 1 * 100 + 25,  // notify reports in the active window (else Status)
  OPT_IAL_OFF = 1 * 100 + 26,           // the internal address list is switched off (/ial off)
  OPT_IDENT_SHOW = 1 * 100 + 27,        // show ident requests in the Status window
  OPT_IDENT_ONLY_CONNECTING = 1 * 100 + 28,  // the ident server listens only while connecting
  OPT_FINGER_SERVER = 1 * 100 + 29,     // the finger server is on
  OPT_FINGER_SHOW = 1 * 100 + 30,       // show finger server queries in the Status window
  OPT_OPTIONS_AT_START = 2 * 100 + 1,
  OPT_REMOTE_ENABLED = 2 * 100 + 13,
  // n2: DCC switches of /fsend, /pdcc, /creq and /sreq
  OPT_DCC_FAST_SEND = 2 * 100 + 20,       // fast DCC send
  OPT_DCC_PUMP = 2 * 100 + 21,            // DCC send pump amount, 0 to 500000
  OPT_DCC_CHAT_REQUEST = 2 * 100 + 22,    // incoming chat: 0 ask, 1 accept, 2 ignore
  OPT_DCC_CHAT_MINIMISE = 2 * 100 + 23,   // an accepted chat opens minimised
  OPT_DCC_SEND_REQUEST = 2 * 100 + 24,    // incoming send: 0 ask, 1 accept, 2 ignore
  OPT_DCC_SEND_MINIMISE = 2 * 100 + 25,   // an accepted send opens minimised
  OPT_BUFFER_SIZE = 3 * 100 + 0,
  OPT_ESC_MINIMISES = 3 * 100 + 1,
  OPT_TITLEBAR_NEEDS_SHIFT = 3 * 100 + 5, // a right-click on a title bar shows the window's
                                          // menu only with Shift held
  OPT_DDE_DELAY = 3 * 100 + 6,            // ms between queued DDE requests (/dde, /speak)
  // n3 [2..4]: control codes stripped from incoming messages (the /strip settings)
  OPT_STRIP_FLAGS = 3 * 100 + 2,          // STRIP_ bits of the codes removed; 0 none
  OPT_STRIP_ONLY_OVER = 3 * 100 + 3,      // only when a text holds more codes than ...
  OPT_STRIP_THRESHOLD = 3 * 100 + 4,      // ... this many
  // n3 [19..32]: mode prefixes in messages, logging, highlight, the colour-index popup and
  // the font chooser
  OPT_SHOW_MODE_PREFIX = 3 * 100 + 19,    // message lines show the nick's mode prefix
  OPT_LOG_AUTO = 3 * 100 + 20,            // automatic logging: 0 none, 1 channels, 2 chats, 3 both
  OPT_LOG_STRIP = 3 * 100 + 21,           // strip control codes from logged lines
  OPT_LOG_LOCK = 3 * 100 + 22,            // keep log files open while logging
  OPT_LOG_TRIM = 3 * 100 + 23,            // trim log files ...
  OPT_LOG_TRIM_KB = 3 * 100 + 24,         // ... to this many kb
  OPT_LOG_TIMESTAMP = 3 * 100 + 25,       // logged lines and banners carry the time
  OPT_LOG_NETWORK = 3 * 100 + 26,         // the network name in channel and query log names
  OPT_LOG_DATED = 3 * 100 + 27,           // date file names ...
  OPT_LOG_DATE_MODE = 3 * 100 + 28,       // ... 0 by day, 1 by week, 2 by month
  OPT_LOG_EXCEPT_STATUS = 3 * 100 + 29,   // ... except for the Status window
  OPT_HIGHLIGHT_ON = 3 * 100 + 30,        // highlighting enabled
  OPT_COLOUR_POPUP = 3 * 100 + 31,        // Ctrl+K pops up the colour index
  OPT_FONT_ALT_TEMPLATE = 3 * 100 + 32,   // the font chooser uses its alternate template
  OPT_BEEP_COUNT = 4 * 100 + 0,
  OPT_BEEP_INTERVAL = 4 * 100 + 1,
  OPT_BEEP_SOUND = 4 * 100 + 2,
  OPT_BEEP_SPEAKER = 4 * 100 + 3,
  OPT_EVENT_BEEPS = 4 * 100 + 4,          // beeps on events (/ebeeps)
  // n4: the mouse in text windows, the URL catcher and sound requests
  OPT_SOUND_GET_REQUESTS = 4 * 100 + 10,  // listen for "!nick file" get requests
  OPT_HOTLINKS_ALWAYS = 4 * 100 + 11,     // hotlinks also while Shift is up
  OPT_LISTBOX_RCLICK_SELECTS = 4 * 100 + 12,  // a right-click in a list box selects its line
  OPT_URL_CATCH = 4 * 100 + 13,           // catch web addresses
  OPT_URL_CATCH_MAIL = 4 * 100 + 14,      // catch mail addresses
  OPT_URL_NEW_BROWSER = 4 * 100 + 15,     // view in a new browser window
  OPT_URL_ACTIVATE_BROWSER = 4 * 100 + 16,  // bring the browser window to the front
  OPT_URL_MARKED_TOP = 4 * 100 + 17,      // "?" marked entries go to the top of the list
  OPT_URL_DELETE_MARKED = 4 * 100 + 18,   // "?" marked entries are deleted on exit
  OPT_URL_SEND_FLAGS = 4 * 100 + 19,      // "Send to" sends: bit 1 the address, bit 2 the description
  OPT_URL_DOUBLE_CLICK_EDITS = 4 * 100 + 20,  // a double-click edits an entry (else views it)
  OPT_FRAME_REMEMBER = 5 * 100 + 0,
  OPT_FRAME_ON_TOP = 5 * 100 + 1,
  OPT_VIEW_TILE = 5 * 100 + 2,
  OPT_VIEW_CASCADE = 5 * 100 + 3,
  OPT_VIEW_ARRANGE = 5 * 100 + 4,
  OPT_HIDE_MINIMISED_DESKTOP = 5 * 100 + 5,  // a minimised desktop window is hidden
  OPT_MULTILINE_EDITBOX = 5 * 100 + 6,    // channel, query and chat windows get a two-line,
                                          // wrapping editbox
  OPT_DUAL_MONITOR = 5 * 100 + 7,         // work areas are those of each monitor (else the
                                          // primary desktop's)
  OPT_LINE_SPACING = 5 * 100 + 8,         // 0 single, 1 double, 2 paragraph
  OPT_EDITOR_DESKTOP = 5 * 100 + 9,       // the script editor is a desktop window of its own
  // n5: the Display and Tray pages: toolbar, switchbar and tray icon
  OPT_SHOW_TOOLBAR = 5 * 100 + 10,
  OPT_TOOLBAR_TIPS = 5 * 100 + 11,
  OPT_SHOW_SWITCHBAR = 5 * 100 + 12,
  OPT_SWITCHBAR_FILL = 5 * 100 + 13,       // buttons share the whole bar
  OPT_SWITCHBAR_DCCS = 5 * 100 + 14,       // DCC transfer windows get buttons
  OPT_SWITCHBAR_SORT = 5 * 100 + 15,       // buttons sorted by kind and name
  OPT_SWITCHBAR_ALWAYS_HIGHLIGHT = 5 * 100 + 16,   // activity colour on the active button too
  OPT_SWITCHBAR_MULTILINE = 5 * 100 + 17,  // more rows when the buttons do not fit
  OPT_SWITCHBAR_BLINK = 5 * 100 + 18,      // buttons of windows with new activity flash
  OPT_SWITCHBAR_POSITION = 5 * 100 + 19,   // 0 bottom, 1 top, 2 left, 3 right
  OPT_SWITCHBAR_HEIGHT = 5 * 100 + 20,     // pixels of one row of a top or bottom bar
  OPT_SWITCHBAR_WIDTH = 5 * 100 + 21,      // pixels of a left or right bar
  OPT_SWITCHBAR_EVENT_COLOUR = 5 * 100 + 22,      // 1 to 16: palette colour k-1; else none
  OPT_SWITCHBAR_MESSAGE_COLOUR = 5 * 100 + 23,
  OPT_SWITCHBAR_HIGHLIGHT_COLOUR = 5 * 100 + 24,
  OPT_TRAY_ALWAYS = 5 * 100 + 25,          // always show the tray icon
  OPT_TRAY_AT_START = 5 * 100 + 26,        // on start-up minimise to the tray
  OPT_TRAY_WHEN_MINIMISED = 5 * 100 + 27,  // place the frame in the tray when minimised
  OPT_TRAY_ANIMATE = 5 * 100 + 28,         // animate the icon when there is activity
  // n6: messages, queries and CTCP
  OPT_QUERY_OPEN = 6 * 100 + 0,           // open a query window for a new private message
  OPT_QUERY_MINIMISED = 6 * 100 + 1,      // ... and open it minimised
  OPT_SINGLE_MESSAGE_WINDOW = 6 * 100 + 2, // private messages share the "Message Window"
  OPT_QUERY_WHOIS = 6 * 100 + 3,          // send WHOIS when a query window opens
  OPT_CTCP_PROTECTION = 6 * 100 + 4,      // CTCP flood protection (/flood)
  OPT_CTCP_IN_ACTIVE = 6 * 100 + 5,       // show CTCP requests in the active window
  OPT_SOUND_REQUESTS = 6 * 100 + 6,       // accept sound requests (/sound)
  OPT_SOUND_REPORT_MISSING = 6 * 100 + 7, // report requested sounds that cannot be found
  OPT_ANSI_CONVERT = 6 * 100 + 8,         // ANSI escapes in messages become colour codes
  OPT_NOTICE_IN_ACTIVE = 6 * 100 + 9,     // private notices and CTCP replies in the active
                                          // window (else the Status window)
  OPT_SOUND_PRIVATE = 6 * 100 + 20,       // "!nick file" lines go to the nick privately
  OPT_FLOOD_ON = 6 * 100 + 24,            // flood protection (/flood on|off)
  OPT_FLOOD_TRIGGER = 6 * 100 + 25,       // bytes sent before a flood check (100..999)
  OPT_FLOOD_LINES = 6 * 100 + 26,         // most held PRIVMSG and NOTICE lines (10 and up)
  OPT_FLOOD_PER_USER = 6 * 100 + 27,      // most held lines for one person (3 and up)
  OPT_FLOOD_IGNORE = 6 * 100 + 28,        // seconds a person who fills the queue is ignored
  OPT_FLOOD_QUEUE_OPS = 6 * 100 + 29,     // MODE and KICK lines may be held too
  OPT_FLOOD_WHOIS = 6 * 100 + 30,         // the WHOIS sent when a query opens may be held
  OPT_FLOOD_CTCP = 6 * 100 + 31,          // CTCP replies may be held
  OPT_CONFIRM_CHANNELS = 7 * 100 + 0,
  OPT_CONFIRM_QUERIES = 7 * 100 + 1,
  OPT_CONFIRM_CONNECTED = 7 * 100 + 2,
  OPT_CONFIRM_ALWAYS = 7 * 100 + 3,
  OPT_CONFIRM_DCC_SENDS = 7 * 100 + 7,
  OPT_CONFIRM_DCC_CHATS = 7 * 100 + 8,
  OPT_CONFIRM_MP3 = 7 * 100 + 15,
};
int option_get(int field);
void option_set(int field, int value);

// ---- primitives
// Finds the program's folder and file in a form the file functions take (both "" when the
// path is too long for them and has no short form).
void program_paths_find();
void ini_path_default();
void ini_path_from_arg();
void ini_write(const char* section, const char* key, const char* value, const char* file);
// Makes a key from a name that comes from outside (a channel or nick): control characters,
// "=" and a leading "[" or ";" are replaced by "_", so the key can never start a section or a
// comment, end early or forge another key. Always terminates `out`.
void ini_key_safe(char* out, size_t size, const char* name);
int ini_is_section_header(const char* line);
enum { INI_LIST_PLAIN = 0, INI_LIST_SERVERS = 1, INI_LIST_URLS = 2, INI_LIST_SPACED_COLON = 3 };
line_list* ini_read_list(const char* section, const char* prefix, line_list* old_list,
                         const char* file, int kind);
void ini_write_list(const char* section, const char* prefix, const line_list* list,
                    const char* file);
// Reads a folder of ini_path into `buffer` (MAX_PATH bytes) with a trailing backslash; a
// relative folder is taken in the program folder; an empty, missing or overlong one gives
// `default_dir`.
void ini_read_dir(const char* section, const char* key, const char* default_dir, char* buffer);
int options_next_field(int default_value);
// Starts parsing an option line: the text is copied (at most TEXT_MAX - 1 characters) and the
// cursor set to its start, for options_next_field.
void options_cursor_set(const char* text);
void options_load();
// Writes [options] n0..n7: each line's fields in decimal, joined by commas.
void options_save();

// ---- savers of the values below (core/settings_values.cpp); the start-up load that reads
// them is app/settings_load.h.
void settings_save();
void settings_save_part1();
void settings_save_part2();
void settings_save_local_address();
// Writes a folder to [dirs] `key`, relative when it lies in the program folder.
void settings_save_dir(const char* key, const char* folder);

// Creates `folder` (when missing) and moves into it every file of `from_folder` that matches
// one of the `count` patterns ("*.log"). Returns 1 when the folder exists afterwards.
int settings_folder_create_and_move(const char* folder, const char* from_folder,
                                    const char* const* patterns, int count);
// The [windows] "main" value: left, width, top, height, state, then the last two numbers
// of the existing value (0 when it has none).
void settings_placement_text(char* out, size_t size, const RECT& rect, int state,
                             const char* existing);

// ---- values read by the start-up load (settings_load)
extern int settings_first_run;   // 1 when the configuration file did not exist at load

// [varn]: the identity and the server entry
extern char identity_full_name[TEXT_MAX];   // "user"
extern char identity_email[TEXT_MAX];       // "email"
extern char identity_nick[TEXT_MAX];        // "nick"
extern char identity_alt_nick[TEXT_MAX];    // "anick"
extern char identity_server[TEXT_MAX];      // "host": the server entry of the server list

// [local]
extern char local_host_setting[TEXT_MAX];     // "local": the local host name
extern char local_address_setting[TEXT_MAX];  // "localip": the local address, dotted
extern unsigned long local_address_number;    // "longip"

// [files]
extern char servers_file[MAX_PATH];    // "servers", default "servers.ini"
extern char urls_file[MAX_PATH];       // "urls", default "urls.ini"
extern char addrbk_file[MAX_PATH];     // "addrbk", default "addrbk.ini" in the program folder
extern char tray_icon_file[MAX_PATH];  // "trayicon"
extern char finger_file[MAX_PATH];     // "finger", default "finger.txt" in the program folder
extern char browser_path[MAX_PATH];        // "browser", kept lower case
extern char mail_program_path[MAX_PATH];   // "emailer", kept lower case

// [text] (the title text "aptitle" is util's title_text)
extern char last_reset_text[TEXT_MAX];   // "lastreset": date of the last online timer reset
extern char command_char[TEXT_MAX];      // "commandchar", default "/"
extern line_list* accepted_files;        // "accept", split at commas
extern line_list* ignored_files;         // "ignore", split at commas
extern char line_separator[TEXT_MAX];    // "linesep": "-" by default, "" for none, " " for space
extern char finger_reply_text[TEXT_MAX]; // "finger"
extern char quit_message[TEXT_MAX];      // "quit"
// "timestamp" (default "[HH:nn]") is util's timestamp_format.

// [fileserver], [warn], [wizard]; a warning is on unless its key is "off"
extern char fserve_home_dir[MAX_PATH];      // [fileserver] "homedir"
extern char fserve_welcome_file[MAX_PATH];  // [fileserver] "welcome"
extern int warn_fserve;                     // [warn] "fserve"
extern int warn_dcc;                        // [warn] "dcc"
extern int wizard_warning;                  // [wizard] "warning"

// [dirs], each with a trailing backslash
extern char send_dir[MAX_PATH];    // "senddir"
extern char log_dir[MAX_PATH];     // "logdir", default "logs\" in the program folder
extern char waves_dir[MAX_PATH];   // "waves", default "sounds\" in the program folder
extern char midis_dir[MAX_PATH];   // "midis", default "sounds\"
extern char mp3s_dir[MAX_PATH];    // "mp3s", default "sounds\"
extern char pics_dir[MAX_PATH];    // "pics"

// [language] (multibyte_enabled is util's)
extern int sjis_enabled;   // "sjis"

// [channelfiles]
extern char channel_list_file[MAX_PATH];   // "n0", default "channels.txt"
