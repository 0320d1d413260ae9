// The online timer dialog.
#pragma once

// Frame command 113.
void online_timer_dialog_open();

#include <windows.h>
// The Online Timer dialog while it is open, else 0.
extern HWND online_timer_dialog;

// A step of the one-second tick (while connected): advances the title clock by the seconds
// since the last tick (a suspended computer or a changed clock counts as one), shows it in
// the open Online Timer dialog and refreshes the Status title when a minute was completed.
void online_timer_tick();
