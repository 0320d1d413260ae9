#include "core/app.h"
#include "core/settings.h"

HINSTANCE app_instance;
HWND main_window;
HWND mdi_client;
window_rec* window_list;
HWND active_window;
HWND app_active;
HWND status_window;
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
int winsock_starting = 1;
int tray_possible;
int comspec_4dos;
int channel_modes_kind;
int event_misc_pending;
WNDPROC mdi_client_old_proc;
int& frame_remember_placement = option_values[OPT_FRAME_REMEMBER / 100][OPT_FRAME_REMEMBER % 100];
int& frame_on_top = option_values[OPT_FRAME_ON_TOP / 100][OPT_FRAME_ON_TOP % 100];

HMENU frame_menu;
HMENU frame_submenus[5];

time_t title_clock_start;
int title_clock_shown;
int title_clock_option;
int title_clock_hours;
int title_clock_minutes;
int title_clock_seconds;
time_t title_clock_last;
time_t (*tick_clock)(time_t* out) = time;
