// Small dialogs: finger, goto line, default level, events, link and confirmations.
#pragma once
#include <windows.h>

// The events dialog (dialog 310) for a window: the display of its channel events.
void events_dialog_run(HWND window);

// WM_LINK_DIALOG: the Link dialog.
void link_dialog_run();
// Frame command 112: the Finger dialog (440).
void finger_dialog_run();
// After a failed connection: shows the failed stage and lets the user retry or change the
// connection settings.
void server_error_prompt(int stage);
