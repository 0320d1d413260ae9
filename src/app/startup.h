// Start-up: early and late initialisation, the window classes and the frame with its MDI
// client and Status window. main() calls them in their order (see app/main.cpp).
#pragma once
#include <windows.h>

#include "core/app.h"

void app_early_init(const char* command_line);
void app_late_init();
int window_classes_register();
// 1 registered, 0 failed, 2 index past the table.
int window_class_register(int index);
void lang_module_version();
int main_window_create(int show_state);
LRESULT CALLBACK mdi_client_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void service_process_register(int on);
// The bodies of message_pump_dispatch and connect_request (core/app.h), set as their hooks.
void app_message_dispatch(MSG* message);
void app_connect_request();

// The frame placement used when none is stored: from the right and bottom edges of the
// work area.
struct frame_placement {
  int left, width, top, height;
};
frame_placement frame_default_placement(int right, int bottom);

// The language module is kept only when its file version equals the program's version.
int lang_version_matches(const char* file_version);
