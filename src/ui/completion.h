// Editbox completion and input history: the per-window input history walked with Up and
// Down, the "/msg" nick history cycled with Tab, and Tab completion.
#pragma once
#include <windows.h>
#include <string>
#include "core/line_list.h"

// Limits.
constexpr int INPUT_HISTORY_MAX = 30;      // lines kept per window
constexpr int MSG_HISTORY_MAX = 20;        // nicks kept in the "/msg" history
constexpr int COMPLETION_PREFIX_MAX = 90;  // longest word Tab completes
constexpr int EDITBOX_READ_SIZE = 999;     // the editbox is read with at most 998 characters

// ---- the input history of a window (window_rec::input_history, oldest first; the node
// whose tag is 1 is the current line while the user walks the history)
// Adds a line: an equal line moves to the end; the oldest goes past 30 lines.
void input_history_add(HWND window, const char* text);
// Up: keeps the editbox text as the history's current line when none is current.
void input_history_keep(HWND window);
// Up and Down: the previous and next line of the window's input history.
void input_history_prev(HWND window);
void input_history_next(HWND window);

// ---- the "/msg" nick history (oldest first; tag 1 marks the nick Tab shows)
extern line_list* msg_history;
// 1 while the editbox shows a line put there by Tab cycling.
extern int msg_cycling;
// Remembers a nick that was sent a message (not an empty nick, one holding ".", or the
// user's own nick).
void msg_history_add(const char* nick);
// The "/msg" nick history: a nick changed (the entry is renamed), or left IRC (removed).
void msg_history_rename(const char* old_nick, const char* new_nick);
// With a nick: removes it (1 when it was there). Without (Ctrl+D): removes the nick of the
// "/msg nick" line in the window's editbox and empties the editbox; beeps when there is none.
int msg_history_remove(HWND window, const char* nick);
// Ends the Tab cycling of the "/msg" nick history and the completion run.
void msg_cycle_reset();
// Tab in an empty editbox: "/msg nick " with the newest nick, then older ones, then an empty
// editbox, then the newest again.
void msg_nick_cycle(HWND window);

// ---- Tab completion
// The word the user typed before the first Tab of a run ("" when no run is active), and
// where the run goes on in each source.
extern char completion_prefix[COMPLETION_PREFIX_MAX + 1];
extern int completion_nick_index;     // list-box row of the last nick completed, -1 none
extern int completion_folder_index;   // next [chanfolder] entry to try
extern int completion_notify_entry;   // next notify-list entry to try
// Tab completion of the word at the caret of the window's editbox.
void editbox_complete(HWND window);
// The nick of the notify list's entry at an index (from 0), NULL past the end. The notify
// list hands its entries to completion through this; without it the list is empty.
extern const char* (*completion_notify_nick)(int index);

// The beep of the editbox, completion, key and popup code (sound_beep); tests replace it.
extern void (*input_beep)(int flag);

// ---- the editbox text
// Sets the text of an editbox from code, with the caret at its end, so that its own
// EN_CHANGE is not taken for the user's typing (the completion run goes on).
void editbox_text_set(HWND editbox, const char* text);
// 1 while code sets an editbox's text: the child window ignores that EN_CHANGE.
extern int editbox_text_setting;
// Reads an editbox into `out` (EDITBOX_READ_SIZE bytes).
void editbox_text_get(HWND editbox, char* out);
// The text of a list box row; "" when there is none.
std::string listbox_row(HWND listbox, int index);
