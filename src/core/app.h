// Application globals: one instance each for the whole process.
#pragma once
#include <windows.h>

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
