// Editbox input: what happens when a line typed in a window's editbox is submitted, and the
// control-code keys of edit fields.
#pragma once
#include <windows.h>

// Event code of INPUT.
constexpr int EVENT_INPUT = 29;
// The longest line run at once: a longer one goes as consecutive lines of this length.
constexpr int EDITBOX_LINE_MAX = 949;

// Submits the editbox text of a child window (mode 1 Enter, 0 a pasted block or internal
// call, 2 Alt+Enter). Returns 1 when the caller should go on with its own Enter handling
// (Alt+Enter in a one-line editbox: the caller submits it as Enter).
int editbox_enter(HWND window, int mode);

// /editbox [-ap] [window] text: puts the text into a window's editbox (-a the active window,
// -p appended after a blank) (remote/editbox_commands.cpp).
int cmd_editbox(HWND window, char** argv, char* a);

// A key typed into an editbox: with the option to cancel away on a keypress, an away state
// ends ("AWAY" is sent once).
void editbox_away_cancel();

// Inserts a control code (2 bold, 3 colour, 15 plain, 22 reverse, 31 underline) at the caret
// of the focused edit field, or around its selection. 1 when inserted.
int editbox_key(int code);

// 1 for an editbox that keeps several lines (Enter submits it, Alt+Enter starts a new line).
int editbox_is_multiline(HWND window);

// keyboard_enter_noted (ui/keyboard.h) tells editbox_enter that the line comes from the
// Enter key.
// The line being offered to the INPUT event (the event's $1-); NULL outside the event.
extern const char* editbox_input_line;
// While one Enter is handled: typed (the Enter key is down) and control (Ctrl too).
extern int editbox_key_typed;
extern int editbox_key_control;
// While one Enter is handled: the text held several lines, or did not come from the Enter
// key (a pasted block submits itself).
extern int editbox_key_pasted;
// The last line run from any editbox ("/!" puts it back); NULL before the first.
extern char* editbox_last_command;

// Where editbox lines are run: command_run_line; tests replace it.
extern int (*editbox_run_line)(HWND window, const char* text, int mode);

// Seconds since the user last typed a line (the CTCP FINGER reply).
long input_idle_seconds();
// Makes the idle time that many seconds now (/resetidle).
void input_idle_set(long seconds);
