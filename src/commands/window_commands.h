// Window and display commands: /echo, /clear, /close, /closemsg, /window, /aline and its
// family, /renwin, /linesep, /loadbuf, /savebuf, /editbox, /background, /font, /colour,
// /titlebar, /flash, /mdi, /dqwindow, /showvarn, /setlayer, /tray, /timestamp, /strip,
// /findtext, /clipboard, /log. Handler convention: commands/handlers.h.
#pragma once
#include <windows.h>

struct script_file_rec;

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
int cmd_editbox(HWND window, char** argv, char* a);
int cmd_background(HWND window, char** argv, char* a, char* b);
int cmd_font(HWND window, char** argv, char* a, int send);
// /colour, /color.
int cmd_colour(char** argv, char* b);
int cmd_titlebar(char** argv, char* a, char* b);
int cmd_flash(char** argv, char* b);
int cmd_mdi(char** argv);
int cmd_dqwindow(HWND window, char** argv, char* a);
int cmd_showvarn(char** argv);
int cmd_setlayer(HWND window, char** argv, char* b);
int cmd_tray(char** argv);
int cmd_timestamp(HWND window, char** argv, char* l, char* b, int show);
int cmd_strip(HWND window, char** argv, char* a);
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
