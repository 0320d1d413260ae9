// Application globals: one instance each for the whole process, and the start-up and
// shut-down sequence that sets them.
#pragma once
#include <windows.h>
#include <cstddef>
#include <ctime>

struct window_rec;

constexpr const char* VARN_VERSION = "5.91";

extern HINSTANCE app_instance;     // resources, classes, dialogs
extern HWND main_window;           // the frame window, class "Varn32"
extern HWND mdi_client;
extern window_rec* window_list;
extern HWND active_window;
extern HWND app_active;
extern HWND status_window;
extern HWND editor_dialog;         // the script editor, or 0 when it is not open
extern HMODULE language_module;    // language resource module, or 0
extern char version_text[8];       // "v5.91"
extern int closing;
extern int close_guard;
extern int com_initialised;
extern int new_shell;
extern int windows_2000;
extern int windows_version_flag;   // 1 only on the 16-bit-era platform
extern int service_registered;
extern HHOOK keyboard_hook;
extern HACCEL accel_main;
extern HACCEL accel_editor;
extern UINT wheel_message;

// ---- more start-up state
extern HMODULE ctl3d_module;       // "ctl3d32.dll" (old shell only), or 0
extern HMODULE shell_module;       // "shell32.dll" (new shell), or 0
extern HMODULE richedit_module;    // "riched32.dll", or 0
extern HMODULE kernel_module;      // "kernel32.dll" for RegisterServiceProcess, or 0
extern DWORD start_ticks;          // tick count when the program started
extern int winsock_starting;       // 1 until the sockets layer has been started
extern int tray_possible;          // the tray module's answer at start-up
extern int comspec_4dos;           // COMSPEC names "4DOS.COM"
extern int channel_modes_kind;     // 3 at start-up
extern int event_misc_pending;     // cleared at start-up
extern WNDPROC mdi_client_old_proc;
// Both are fields of the [options] store, named here for their users.
extern int& frame_remember_placement;  // remember the frame placement ([windows] "main")
extern int& frame_on_top;              // the frame is kept on top

// Handles of the frame menu bar and of its first five drop-down menus.
extern HMENU frame_menu;
extern HMENU frame_submenus[5];

// The online timer shown in the Status title (advanced by the tick's online_timer_tick).
extern time_t title_clock_start;   // time of the last reset
extern int title_clock_shown;      // nonzero when the title shows it
extern int title_clock_option;     // 0 reset to zero on connect, 1 keep the time
extern int title_clock_hours;
extern int title_clock_minutes;
extern int title_clock_seconds;
// The time of the last tick the title clock saw (0 before the first).
extern time_t title_clock_last;
// The clock the tick's steps read (time); tests replace it.
extern time_t (*tick_clock)(time_t* out);

// ---- what app/ does for the floors below
// The main message pump, the start-up's connection switches, the program's activation and
// the requests of other programs belong to app/. The floors below call the functions here,
// which go through the hooks that app/ sets at start-up (app/hooks.cpp): a lower floor never
// calls into app/ itself.
struct app_hooks_rec {
  void (*message_pump_dispatch)(MSG* message);
  void (*connect_request)();
  void (*activation_update)(int active, int from_timer);
  int (*shared_memory_command)(HWND window, UINT message, WPARAM wParam);
};
extern app_hooks_rec app_hooks;

// Translates and dispatches one message as the main message pump does (the read loop of the
// server connection pumps messages with it). Before app/ has set its hook, the message is
// only translated and dispatched.
void message_pump_dispatch(MSG* message);
// Acts on the connection switches of the command line (the About dialog shown at start-up
// calls it once it closes).
void connect_request();
// Reports a change of the program's activation (the frame and the child windows call it);
// from_timer 1 reads it from the focus and raises APPACTIVE when it changed.
void app_activation_update(int active, int from_timer);
// A request of another program through the mapping "Varn" (WM_FRAME_RUN_COMMAND or
// WM_FRAME_EVALUATE, sent to the frame or a child window): 1 when the command ran or the
// evaluation gave a result, else 0.
int shared_memory_command(HWND window, UINT message, WPARAM wParam);
