/*
 * Defines the process-wide globals declared in app.h and four forwarders to app/. Each forwarder
 * calls its app_hooks entry when that entry is set. Without it, message dispatch falls back to a
 * plain translate and dispatch, connect_request and app_activation_update do nothing, and
 * shared_memory_command gives 0.
 */
#include "core/app.h"
#include "core/settings.h"

HINSTANCE app_instance;
HWND main_window;
HWND mdi_client;
window_rec* window_list;
HWND active_window;
HWND app_active;
HWND status_window;
HWND editor_dialog;
HMODULE language_module;
char version_text[8];
int closing;
int close_guard;
int com_initialised;
int new_shell;
int windows_2000;
int windows_version_flag;
int service_registered;
HHOOK keyboard_hook;
HACCEL accel_main;
HACCEL accel_editor;
UINT wheel_message;

HMODULE ctl3d_module;
HMODULE shell_module;
HMODULE richedit_module;
HMODULE kernel_module;
DWORD start_ticks;
// Starts at 1 so code running before the sockets layer has started can see that it is still
// starting.
int winsock_starting = 1;
int tray_possible;
int comspec_4dos;
int channel_modes_kind;
int event_misc_pending;
WNDPROC mdi_client_old_proc;

HMENU frame_menu;
HMENU frame_submenus[5];

time_t title_clock_start;
int title_clock_shown;
int title_clock_option;
int title_clock_hours;
int title_clock_minutes;
int title_clock_seconds;
time_t title_clock_last;
// Defaults to the C library time, so the tick reads the real clock unless a test swaps the
// pointer.
time_t (*tick_clock)(time_t* out) = time;

app_hooks_rec app_hooks;

void message_pump_dispatch(MSG* message) {
  // A set hook replaces the default path entirely, so translating the message is left to the hook.
  if (app_hooks.message_pump_dispatch) {
    app_hooks.message_pump_dispatch(message);
    return;
  }
  TranslateMessage(message);
  DispatchMessageA(message);
}

void connect_request() {
  if (app_hooks.connect_request) app_hooks.connect_request();
}

void app_activation_update(int active, int from_timer) {
  if (app_hooks.activation_update) app_hooks.activation_update(active, from_timer);
}

int shared_memory_command(HWND window, UINT message, WPARAM wParam) {
  return app_hooks.shared_memory_command ? app_hooks.shared_memory_command(window, message, wParam)
                                         : 0;
}
