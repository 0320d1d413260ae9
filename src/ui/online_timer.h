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

// The timer's settings are fields of the options line n2, written with the other options:
// the counter shown in the title, "Keep time until" (else reset to zero on connect) and the
// counter in seconds, kept across starts while the time is kept.
constexpr int OPT_TITLE_CLOCK_SHOWN = 2 * 100 + 2;
constexpr int OPT_TITLE_CLOCK_KEEP = 2 * 100 + 3;
constexpr int OPT_TITLE_CLOCK_COUNT = 2 * 100 + 4;
// Start-up, after the options were read: the timer takes its settings.
void online_timer_settings_load();
// Puts the timer's state into its option fields (the next settings save writes them).
void online_timer_settings_store();
// A connection to the server was made: with "Reset to zero on connect" the counter starts
// again from zero (and its reset date is now).
void online_timer_connected();

// A step of the one-second tick (while connected): advances the title clock by the seconds
// since the last tick (a suspended computer or a changed clock counts as one), shows it in
// the open Online Timer dialog and refreshes the Status title when a minute was completed.
void online_timer_tick();
