// Editbox completion and input history: the per-window input history walked with Up and
// Down, the "/msg" nick history cycled with Tab, and Tab completion.
#pragma once
#include <windows.h>

// Tab completion of the word at the caret of the window's editbox.
void editbox_complete(HWND window);
// Up: keeps the editbox text as the history's current line when none is current.
void input_history_keep(HWND window);
// Up and Down: the previous and next line of the window's input history.
void input_history_prev(HWND window);
void input_history_next(HWND window);
// Ends the Tab cycling of the "/msg" nick history.
void msg_cycle_reset();
// The "/msg" nick history: a nick changed (the entry is renamed), or left IRC (removed).
void msg_history_rename(const char* old_nick, const char* new_nick);
void msg_history_remove(HWND window, const char* nick);
