// The online timer dialog.
#pragma once

// Frame command 113.
void online_timer_dialog_open();

#include <windows.h>
// The Online Timer dialog while it is open, else 0.
extern HWND online_timer_dialog;
