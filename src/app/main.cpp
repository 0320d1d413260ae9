// Program entry point: initialisation in order, the message loop, and the release of the
// modules after it ends.
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include "app/frame.h"
#include "app/hooks.h"
#include "app/settings_load.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "app/tables.h"
#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "irc/command_line.h"
#include "irc/server.h"
#include "remote/dde.h"
#include "ui/lock.h"
#include "ui/tray.h"
#include "ui/uninstall.h"

// The order of the blocks below is the program's start-up and shut-down order; each block
// says what must come before it.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show_state) {
  // The instance comes first: every resource, class and dialog below is loaded from it.
  app_instance = instance;
  // The floors below reach the code above them through hooks, set before anything runs.
  app_hooks_install();
  language_module = nullptr;
  shell_module = richedit_module = ctl3d_module = kernel_module = nullptr;
  const char* line = command_line ? command_line : "";

  // The uninstaller runs instead of the program, before anything is initialised or any
  // setting is read. Only whole words count: an irc: link or a file name holding these
  // texts does not.
  if (command_line_has_word(line, "-uninstall")) {
    OleInitialize(nullptr);
    uninstall_run();
    OleUninitialize();
    return 0;
  }
  if (command_line_has_word(line, "-service")) service_process_register(1);

  // COM and OLE are up before any window or module that may use them is made.
  if (SUCCEEDED(CoInitialize(nullptr))) com_initialised = 1;
  OleInitialize(nullptr);
  SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));

  // The version text is set before the early initialisation: the language module is kept
  // only when its file version matches it.
  wsprintfA(version_text, "v%s", VARN_VERSION);

  // The interpreter's tables are installed before anything can run a command.
  tables_install();

  // The early initialisation finds the settings file (the command line may name another
  // one) and resets the connection; everything after reads the settings from that file.
  app_early_init(line);

  // Without a folder path the file functions can take, the settings file beside the program
  // cannot be reached: the user is told, rather than the program running on another
  // folder's settings.
  if (!program_folder[0]) {
    static wchar_t module[32768];
    DWORD length = GetModuleFileNameW(nullptr, module, 32768);
    if (length == 0 || length >= 32768) module[0] = 0;
    static wchar_t text[33000];
    _snwprintf(text, 33000,
               L"Varn cannot reach its settings file: the path of its folder is too long.\n\n"
               L"%ls\n\nMove Varn to a folder with a shorter path.",
               module);
    text[32999] = 0;
    SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
    MessageBoxW(nullptr, text, L"Varn", MB_OK | MB_ICONSTOP);
    if (com_initialised) CoUninitialize();
    OleUninitialize();
    return 1;
  }

  // A start-up lock the user does not open ends the program normally; window classes or a
  // frame that cannot be made end it with exit code 1 (no window could be shown to say so).
  if (!lock_options_load()) {
    if (com_initialised) CoUninitialize();
    OleUninitialize();
    return 0;
  }
  if (!previous && !window_classes_register()) {
    if (com_initialised) CoUninitialize();
    OleUninitialize();
    return 1;
  }

  // The lock options are read before anything shows; the window classes exist before the
  // frame is made. A failure of either ends the program with nothing to undo but COM.
  // The settings are loaded before the frame is made (its placement, colours, toolbar and
  // tray options come from them), and the tray's availability is known before the frame
  // decides whether it starts in the tray.
  settings_load();
  tray_possible = tray_icon(0);

  if (!main_window_create(show_state)) {
    if (main_window) DestroyWindow(main_window);
    return 1;
  }

  // While the sockets layer starts, the first menu (connecting) is greyed out and a close
  // asks for confirmation (winsock_starting).
  if (new_shell) InitCommonControls();
  if (frame_menu) {
    EnableMenuItem(frame_menu, 0, MF_BYPOSITION | MF_GRAYED);
    DrawMenuBar(main_window);
  }

  // The sockets layer starts once the frame exists: every socket and lookup notifies the
  // frame. The late initialisation needs both (it starts the tick and posts the servers'
  // start messages); without sockets the program closes.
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

  // The message loop: messages posted during the start-up (the servers' start, the agent
  // check, the connection request) run from here, after the start-up has finished.
  MSG message;
  for (;;) {
    BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got == -1) continue;
    if (got == 0) break;
    message_pump_dispatch(&message);
  }

  // After the loop the frame and every window are gone (the close sequence ran in
  // frame_on_close): only then are the sockets layer, the keyboard hook and DDE stopped and
  // the modules released. The language module goes after the last window that could load
  // a string or dialog from it; COM and OLE go after everything that used them, and the
  // service registration is undone last, with kernel32 released after it.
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
