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

// ---- start-up (startup.cpp)
void app_early_init(const char* command_line);
void app_late_init();
int window_classes_register();
// 1 registered, 0 failed, 2 index past the table.
int window_class_register(int index);
void lang_module_version();
int main_window_create(int show_state);
LRESULT CALLBACK mdi_client_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void message_pump_dispatch(MSG* message);
void connect_request();
void service_process_register(int on);

// The frame placement used when none is stored: from the right and bottom edges of the
// work area.
struct frame_placement {
  int left, width, top, height;
};
frame_placement frame_default_placement(int right, int bottom);

// The language module is kept only when its file version equals the program's version.
int lang_version_matches(const char* file_version);

// ---- shut-down (shutdown.cpp)
// Exit-confirmation reasons.
enum {
  EXIT_REASON_ALWAYS = 1,
  EXIT_REASON_CONNECTED = 2,
  EXIT_REASON_CHANNELS = 4,
  EXIT_REASON_QUERIES = 8,
  EXIT_REASON_TRANSFERS = 16,
  EXIT_REASON_MP3 = 32,
};
// The reasons that apply now, each enabled by its own option.
int exit_confirm_reasons();
// The question for a set of reasons (string 3909, and a line per reason other than
// "always"). Always terminates `out`.
void exit_confirm_text(int reasons, char* out, size_t size);
int exit_confirm(HWND owner);
int frame_on_close(HWND frame);
void app_shutdown();
