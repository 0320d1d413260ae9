// Custom script dialogs.
#pragma once
#include <windows.h>

// Gives the modeless script dialogs a turn at a message; 1 when one took it.
int script_dialog_pump(MSG* message);
// Closes every script dialog (shut-down).
void script_dialog_close_all();
