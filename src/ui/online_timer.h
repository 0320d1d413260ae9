// The online timer dialog.
#pragma once

#include <windows.h>
#include <cstddef>
#include <ctime>

// Frame command 113: the Online Timer dialog (780).
void online_timer_dialog_open();
// Set to 1 before opening: the dialog is placed with mode 19 instead of 3 (cleared then).
extern int online_timer_place_request;
// "%02d:%02d:%02d".
void online_timer_counter_text(int hours, int minutes, int seconds, char* out, size_t size);
// The date text of a time without its line break.
void online_timer_date_text(time_t when, char* out, size_t size);
// The Online Timer dialog while it is open, else 0.
extern HWND online_timer_dialog;

// A step of the one-second tick (while connected): advances the title clock by the seconds
// since the last tick (a suspended computer or a changed clock counts as one), shows it in
// the open Online Timer dialog and refreshes the Status title when a minute was completed.
void online_timer_tick();
