// The tray icon of the frame window: an icon in the taskbar's notification area, always or
// while the frame is minimised into it. A click restores the frame; the right button opens
// a menu of common actions and of the open windows. The icon shows the connection state
// and can blink when there is activity.
#pragma once
#include <windows.h>
#include <cstddef>
#include "core/ids.h"

// Tray icon operations: 0 asks whether a tray icon is possible, 1 adds or refreshes the
// icon, 2 removes it, 5 changes it for the activity animation, 7 updates its tip from the
// frame's title. Each is skipped (result 0) when the shell has no Shell_NotifyIcon or no
// taskbar window ("Shell_TrayWnd") exists.
int tray_icon(int mode);

// Options of the Tray page.
extern int& tray_always_show;       // always show the icon
extern int& tray_start_in_tray;     // on start-up minimise to the tray
extern int& tray_minimise_to_tray;  // place the frame in the tray when minimised
extern int& tray_animate;           // animate the icon when there is activity

// The callback message of the icon is WM_TRAY_NOTIFY (core/ids.h).
// Icon modes (WM_TRAY_MODE): 2 after a restore, 3 normal, 4 the message-waiting picture.
enum { TRAY_ICON_RESTORED = 2, TRAY_ICON_NORMAL = 3, TRAY_ICON_FLASH = 4 };
constexpr int TRAY_TIP_CUT = 55;    // longer tips are cut here and "..." appended

// WM_TRAY_NOTIFY: a mouse message of the icon.
void tray_notify(LPARAM message);
// WM_TRAY_MODE: sets the icon mode.
void tray_mode_set(int mode);
// Timers 130, 131 and 132.
void tray_timer(int id);
// SC_MINIMIZE: 1 when the frame was taken to the tray.
int tray_minimise();
// Hides the frame in the tray, with the icon that brings it back; 0 (nothing changed) when
// no icon could be added.
int tray_frame_hide();
// Restores the frame from the tray (or from being minimised) and focuses its top window.
void main_window_restore_from_tray(int activate);
// The pop-up menu of the icon: tray_menu_make builds it (the caller destroys it), tray_menu
// shows it at the pointer and carries out the choice.
HMENU tray_menu_make();
void tray_menu();

// Adds the tray icon again when it should be shown but was lost (each second).
void tray_icon_check();
// Brings the tray icon in line with the settings: added (or refreshed) while it is always shown
// or the frame is in the tray, removed otherwise.
void tray_icon_settings_apply();
// Shows connection activity on the icon: 0 idle, 1 sending, 2 receiving.
void tray_activity(int kind);

// The icon's tip: the title followed by " ", cut at 55 characters with "..." appended.
void tray_tip_make(const char* title, char* out, size_t size);
// 1 while the icon is in the notification area; 1 while the frame is hidden in the tray.
int tray_icon_added();
int tray_frame_hidden();
// The icon of the current state (connection, activity, animation frame), made from the
// program's pictures or the icon file the user chose.
HICON tray_make_icon();
// The icon of the user's icon file ([files] "trayicon"), or NULL.
HICON tray_custom_icon();
// Frees the icons (shut-down).
void tray_free();
