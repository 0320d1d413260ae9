// The tray icon of the frame window.
#pragma once
#include <windows.h>

// Tray icon operations: 0 asks whether a tray icon is possible, 1 adds or refreshes the
// icon, 2 removes it, 5 changes it for the activity animation, 7 updates its tip from the
// frame's title.
int tray_icon(int mode);

// Options of the Tray page.
extern int tray_always_show;       // always show the icon
extern int tray_start_in_tray;     // on start-up minimise to the tray
extern int tray_minimise_to_tray;  // place the frame in the tray when minimised
// WM_USER+65: a mouse message of the icon.
void tray_notify(LPARAM message);
// WM_USER+71: sets the icon mode.
void tray_mode_set(int mode);
// Timers 130, 131 and 132.
void tray_timer(int id);
// SC_MINIMIZE: 1 when the frame was taken to the tray.
int tray_minimise();

// Adds the tray icon again when it should be shown but was lost.
void tray_icon_check();
// Shows connection activity on the icon: 0 idle, 1 sending, 2 receiving.
void tray_activity(int kind);
