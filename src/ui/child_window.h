// The window procedure shared by all MDI child windows, and the editbox subclass.
#pragma once
#include <windows.h>

struct window_rec;

// The messages the child windows receive from the program (WM_CHILD_*) are in core/ids.h.
#include "core/ids.h"

// Event codes raised by the child windows.
enum { EVENT_ACTIVE = 6, EVENT_KEYDOWN = 32, EVENT_KEYUP = 33 };

// The class procedure of every child window class ("status", "channel", ...).
LRESULT CALLBACK mdi_child_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Installed on each editbox: turns the mouse wheel into scrolling of the window's text and
// passes everything else to the editbox's own procedure.
LRESULT CALLBACK editbox_subclass_proc(HWND editbox, UINT message, WPARAM wparam, LPARAM lparam);
// Installs editbox_subclass_proc on an editbox; returns the editbox's own procedure.
WNDPROC editbox_subclass(HWND editbox);
// Gives an editbox its own procedure back.
void editbox_unsubclass(HWND editbox);

// The activation steps of a child window (WM_SETFOCUS, WM_MOUSEACTIVATE).
void window_focus_activate(HWND window);
// Sends WM_VSCROLL with a scroll code (SB_LINEUP ... SB_BOTTOM) to the window, its scroll
// bar as the control.
void window_scroll_command(HWND window, int code);
// Carries out one key command (WM_CHILD_KEY) with the given modifier state.
void window_key_command(HWND window, int key, int ctrl, int shift);
// F1 to F12 (key VK_F1 ...): runs the alias "sF%d", "cF%d" or "F%d" in the window, with the
// selected nicks of a channel's nick list or a query's nick as its parameters. 1 when an
// alias ran, 0 when there is none.
int editbox_alias_lookup(HWND window, int key, int ctrl, int shift);

// ---- pieces of the procedure, exposed for their users and tests
// The wheel: a delta above 1000 counts as 120, below -1000 as -120. With the system's
// wheel-lines setting, `code` gets the scroll code (SB_LINEUP/DOWN, or SB_PAGEUP/DOWN for a
// setting above 100) and `count` how many to post; count 0 for a delta between -120 and 120.
void wheel_scroll_plan(int delta, int lines_setting, int* code, int* count);
// The pixel height of one scrolled line: the line height plus the spacing of the window's
// line-spacing mode (double: line height - 1; paragraph: a third of the line height).
int window_scroll_line_height(const window_rec* rec);
// The item height of a window's owner-drawn list box.
int window_list_item_height(const window_rec* rec);
// The order of two Channels List rows ("channel\tusers\ttopic") under a sort key (1 users,
// 2 topic, else the whole text): negative, 0 or positive.
int channels_list_compare(const char* a, const char* b, int sort_key);
// Type-ahead: the index of the next row after `current` (wrapping) whose text begins with
// the letter, case-insensitively; -1 when none does.
int listbox_type_ahead(HWND listbox, int letter, int current);
// Scrolls a window's buffer by a scroll code (position for SB_THUMBPOSITION/THUMBTRACK).
void window_scroll_apply(HWND window, int code, int position);
// A minimised window's icon gets the activity highlight: its activity level is not 0.
int window_icon_marked(const window_rec* rec);
// What the editbox's owner above the window system does, set at start-up (app/hooks.cpp);
// tests replace entries. An unset entry does nothing (and answers 0).
struct editbox_hooks_rec {
  int (*enter)(HWND window, int mode);   // the editbox's text is submitted (editbox_enter)
  int (*is_multiline)(HWND window);      // 1 for an editbox that keeps several lines
  int (*insert_code)(int code);          // a control code typed at the caret; 1 when inserted
  void (*away_cancel)();                 // a key typed in an editbox (ends an away state)
};
extern editbox_hooks_rec editbox_hooks;
// Told each time a child window becomes the active one (the voice commands' menu).
extern void (*child_window_activated)();

// ---- state
// Set while window_create activates and shows a window it has just made: the activation
// leaves its first paint to the message loop, as for any shown window, instead of painting
// the window and its controls at once, and takes the window as shown.
extern int window_focus_paint_later;
extern HWND last_active_reported;   // the window for which ACTIVE was last raised
extern int last_active_shown;       // its shown state then: 0, 1; -1 before the first
extern int maximise_pending;        // WM_CHILD_MAXIMISED messages in flight
extern int find_dialog_open;        // 1 while the find-text dialog is open
// The key event values of the current KEYDOWN/KEYUP ($keyval, $keychar, $keyrpt).
extern int key_event_code;
extern int key_event_char;
extern int key_event_repeat;

// Arrangement toggles (options fields, default 0), flipped by frame commands 126, 128, 127.
// Fields of the [options] store, named here for their users.
extern int& window_tile_flag;
extern int& window_cascade_flag;
extern int& window_arrange_flag;
// The frame handled an arrangement command (CMD_ARRANGE, CMD_TILE, CMD_CASCADE): windows
// that open or close afterwards post it again. Until then one posted command serves them all.
void arrangement_done(int command);
