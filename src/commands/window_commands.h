// Window and display commands: /echo, /clear, /close, /closemsg, /window, /aline and its
// family, /renwin, /linesep, /loadbuf, /savebuf, /editbox, /background, /font, /colour,
// /titlebar, /flash, /mdi, /dqwindow, /showvarn, /setlayer, /tray, /timestamp, /strip,
// /findtext, /clipboard, /log. Handler convention: commands/command_common.h.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

struct script_file_rec;
struct window_rec;

// String-table ids of the window and display commands (res/strings_winds.rc).
enum {
  STR_RENWIN_EXISTS = 15001,        // "* /renwin: window exists"
  STR_TIMESTAMP_GLOBAL_ON = 15002,  // "* Global timestamp is ON"
  STR_TIMESTAMP_GLOBAL_OFF = 15003, // "* Global timestamp is OFF"
  STR_TIMESTAMP_WINDOW_ON = 15004,  // "* Timestamp for %s is ON"
  STR_TIMESTAMP_WINDOW_OFF = 15005, // "* Timestamp for %s is OFF"
  STR_TIMESTAMP_FORMAT = 15006,     // "* Timestamp format: %s"
  STR_STRIP_OFF = 15007,            // "*** Stripping is OFF"
  STR_STRIP_ON = 15008,             // "*** Stripping: "
  STR_STRIP_BOLD = 15009,           // "Bold"
  STR_STRIP_UNDERLINE = 15010,      // "Underline"
  STR_STRIP_REVERSE = 15011,        // "Reverse"
  STR_STRIP_COLOUR = 15012,         // "Color"
  STR_LOADBUF_NO_NICK = 15013,      // "* /loadbuf: no such nick"
  STR_SAVEBUF_NO_NICK = 15014,      // "* /savebuf: no such nick"
};

// /echo [colour] [-switches] [colour] [window] text.
int cmd_echo(HWND window, char** argv, char* a, int show);
// Where /echo prints: window_add_text; tests replace it.
extern void (*echo_print)(HWND window, const char* text, int colour);
// /clear; /clearall comes with window 0.
int cmd_clear(HWND window, char** argv, char* b, int send);
int cmd_close(char** argv);
int cmd_closemsg(char** argv);
int cmd_window(HWND window, char** argv, char* a, char* b, script_file_rec* file);
// /aline (code 0), /dline (1), /iline (2), /rline (3), /sline (4), /cline (5).
int cmd_aline(HWND window, char** argv, char* a, char* b, int code);
int cmd_renwin(char** argv, char* a, char* b);
int cmd_linesep(HWND window, char** argv);
int cmd_loadbuf(char** argv, char* a, char* b, int send, script_file_rec* file);
int cmd_savebuf(char** argv, char* a);
int cmd_background(HWND window, char** argv, char* a, char* b);
int cmd_font(HWND window, char** argv, char* a, int send);
// /cnick [-rainovpymN] nick|position [colour] [modes] [levels]
int cmd_cnick(HWND window, char** argv, char* a, char* b, int show);
// /colour, /color.
int cmd_colour(char** argv, char* b);
int cmd_titlebar(char** argv, char* a, char* b);
int cmd_flash(char** argv, char* b);
int cmd_mdi(char** argv);
int cmd_dqwindow(HWND window, char** argv, char* a, int show);
int cmd_showvarn(char** argv);
int cmd_setlayer(HWND window, char** argv, char* b);
int cmd_tray(char** argv);
int cmd_timestamp(HWND window, char** argv, char* l, char* b, int show);
int cmd_strip(HWND window, char** argv, char* a, int show);
int cmd_findtext(char** argv, char* b);
int cmd_clipboard(char** argv, char* b);
int cmd_log(HWND window, char** argv, char* l, char* a, char* b);

// The switches of /echo, read from one group (and its colour digits) by echo_parse.
struct echo_options {
  int colour;        // -1 none given
  int status;        // s
  int active;        // a
  int message;       // d
  int separator;     // e
  int indent;        // i: -1 none, else 0 to 50
  int quiet;         // q
  int line_ids;      // h
  int timestamp;     // t
  int highlight;     // l
  int no_activity;   // n
  int from_message;  // m
  int beep;          // b
  int flash;         // f
};
// Reads the colour and switch words of /echo from argv[index] on; returns the index of the
// first word after them (the window name or the text).
int echo_parse(char* const* argv, int index, echo_options* options);

// Prints a state or confirmation text in "Info text" into the window a command ran in (the
// Status window when that window cannot take text).
void command_info_print(HWND window, const char* text);

// ---- pieces of the handlers, exposed for their tests
// The tab stops of a "-t" switch word ("-t8,16,30"): up to 50 stops, each larger than the one
// before (a smaller one becomes the previous plus 1), the missing ones every 8 characters
// after the last given one. Returns the number of stops that were given.
int window_tab_stops_parse(const char* word, int* stops);
// The lines of a file for /loadbuf: split at "\n" (a "\r" before it dropped), each cut to
// 949 characters, NUL bytes ending a line's text; with a section only the lines between
// "[section]" and the next section line; with last above 0 only the last that many lines.
// 0 when the file cannot be opened.
int loadbuf_read_lines(const char* path, const char* section, int last,
                       std::vector<std::string>* lines);
// The logical lines of a window's text buffer: the pieces of a wrapped line joined again,
// the indent blanks of continuation pieces left out.
void window_logical_lines(const window_rec* rec, std::vector<std::string>* lines);
// The /strip state text ("*** Stripping is OFF" or "*** Stripping: Bold, Color").
void strip_state_text(int enabled, int flags, char* out, size_t size);
