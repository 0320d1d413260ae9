// Keyboard hook: every shortcut key of the program passes through it.
#pragma once
#include <windows.h>

// The thread keyboard hook of the GUI thread. A key it acts on is swallowed (1); every other
// key goes on to the next hook and so to the focused control.
LRESULT CALLBACK KeyboardProc(int code, WPARAM key, LPARAM flags);

// ---- hook state
extern int hook_last_key;        // the key of the previous key-down seen; 0 after a key-up
extern int hook_same_key;        // 1 when this key-down repeats hook_last_key
extern int hook_altgr_down;      // 1 while the right Alt key is down
extern int hook_escape_pending;  // Esc went down in a window: acted on when it comes up
extern HWND hook_focus;          // the focused control
extern HWND hook_target;         // the child window it belongs to, or 0
// Set when Enter goes down in an editbox: the line the window is about to send comes from the
// keyboard. Taken by the next submission of the editbox (editbox_hooks.enter).
extern int keyboard_enter_noted;

// The child window a control belongs to: the control itself or its parent when that has a
// window record (the MDI client counts as the Status window). 0 when none.
HWND keyboard_window_of(HWND control);
