// Program entry point: initialisation in order, the message loop, and the release of the
// modules after it ends.
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include "core/app.h"
#include "app/frame.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "core/settings.h"
#include "core/util.h"
#include "irc/command_line.h"
#include "irc/server.h"
#include "remote/dde.h"
#include "ui/lock.h"
#include "ui/tray.h"
#include "ui/uninstall.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show_state) {
  app_instance = instance;
  language_module = nullptr;
  shell_module = richedit_module = ctl3d_module = kernel_module = nullptr;
  const char* line = command_line ? command_line : "";

  // Only whole words count: an irc: link or a file name holding these texts does not.
  if (command_line_has_word(line, "-uninstall")) {
    OleInitialize(nullptr);
    uninstall_run();
    OleUninitialize();
    return 0;
  }
  if (command_line_has_word(line, "-service")) service_process_register(1);

  if (SUCCEEDED(CoInitialize(nullptr))) com_initialised = 1;
  OleInitialize(nullptr);
  SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));

  wsprintfA(version_text, "v%s", VARN_VERSION);

  app_early_init(line);

  if (!lock_options_load() || (!previous && !window_classes_register())) {
    if (com_initialised) CoUninitialize();
    OleUninitialize();
    return 0;
  }

  settings_load();
  tray_possible = tray_icon(0);

  if (!main_window_create(show_state)) {
    if (main_window) DestroyWindow(main_window);
    return 0;
  }

  if (new_shell) InitCommonControls();
  if (frame_menu) {
    EnableMenuItem(frame_menu, 0, MF_BYPOSITION | MF_GRAYED);
    DrawMenuBar(main_window);
  }

  int winsock_started = winsock_start();
  winsock_starting = 0;
  if (winsock_started) {
    if (frame_menu) {
      EnableMenuItem(frame_menu, 0, MF_BYPOSITION | MF_ENABLED);
      DrawMenuBar(main_window);
    }
    app_late_init();
  } else {
    PostMessageA(main_window, WM_CLOSE, 0, 0);
  }

  MSG message;
  for (;;) {
    BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got == -1) continue;
    if (got == 0) break;
    message_pump_dispatch(&message);
  }

  if (winsock_started) WSACleanup();
  if (richedit_module) FreeLibrary(richedit_module);
  if (keyboard_hook) UnhookWindowsHookEx(keyboard_hook);
  keyboard_hook = nullptr;
  dde_shutdown();
  if (language_module) FreeLibrary(language_module);
  if (shell_module) FreeLibrary(shell_module);
  if (ctl3d_module) {
    typedef BOOL(WINAPI * ctl3d_fn)(HINSTANCE);
    ctl3d_fn unregister =
        reinterpret_cast<ctl3d_fn>(
        reinterpret_cast<void (*)()>(GetProcAddress(ctl3d_module, "Ctl3dUnregister")));
    if (unregister) unregister(app_instance);
    FreeLibrary(ctl3d_module);
  }
  if (com_initialised) CoUninitialize();
  OleUninitialize();
  if (service_registered) service_process_register(0);
  if (kernel_module) FreeLibrary(kernel_module);
  return 0;
}
