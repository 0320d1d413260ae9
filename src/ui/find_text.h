// Find text in a window: the Find Text dialog (420) opened by Ctrl+F in a text window
// searches its lines and scrolls the window to the one that matches.
#pragma once
#include <windows.h>

// Opens the Find Text dialog (dialog 420) for a window; nothing while it is open already.
void find_text_open(HWND window);
// The text searched for last in this run (up to 90 characters).
extern char find_text_last[91];
// Searches the active window from the line at its scroll position for find_text_last
// (control codes and case ignored): direction 1 forwards (the lines after it), 0 backwards.
// On a match that line becomes the scroll position. 1 when found.
int find_text_show_match(int direction);
// Writes the dialog's history to [findtext2]: the current text first, then the other
// entries of its list, at most 15 keys.
void find_text2_history_save(HWND dialog);
