// Start-up: early and late initialisation, the window classes, the frame with its MDI
// client and Status window, the message pump and the connection request.
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/frame.h"
#include "app/options_pages.h"
#include "app/settings_load.h"
#include "app/startup.h"
#include "app/tick.h"
#include "core/app.h"
#include "core/ids.h"
#include "core/layout.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "dcc/dcc_folders.h"
#include "dcc/dcc_server.h"
#include "irc/chanmodes.h"
#include "irc/command_line.h"
#include "irc/finger.h"
#include "irc/handlers.h"
#include "irc/ial.h"
#include "irc/ident.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "irc/server_list.h"
#include "remote/dde.h"
#include "remote/editor.h"
#include "remote/play.h"
#include "remote/regex.h"
#include "remote/script_dialog.h"
#include "remote/script_files.h"
#include "remote/shell.h"
#include "script/alias.h"
#include "script/autoop.h"
#include "script/calc.h"
#include "script/variables.h"
#include "ui/about.h"
#include "ui/background.h"
#include "ui/child_window.h"
#include "ui/colours.h"
#include "ui/keyboard.h"
#include "ui/options.h"
#include "ui/popup_menu.h"
#include "ui/print_observers.h"
#include "ui/switchbar.h"
#include "ui/titles.h"
#include "ui/toolbar.h"
#include "ui/tray.h"
#include "resource.h"
#include "ui/window.h"

namespace {

struct window_class_entry {
  const char* name;
  int icon;
};

// Index 1 is the frame; 2 to 14 are the MDI child windows.
const window_class_entry window_class_table[] = {
    {"Varn32", IDI_VARN},      {"status", IDI_STATUS}, {"channel", IDI_CHANNEL},
    {"query", IDI_QUERY},      {"list", IDI_LIST},     {"chat", IDI_CHAT},
    {"fserv", IDI_FSERV},      {"finger", IDI_FINGER}, {"url", IDI_URL},
    {"notify", IDI_NOTIFY},    {"links", IDI_LINKS},   {"custom", IDI_CUSTOM},
    {"send", IDI_SEND},        {"get", IDI_GET},
};
constexpr int WINDOW_CLASS_COUNT = sizeof window_class_table / sizeof window_class_table[0];

// An entry point found by name, as the function type the caller expects.
template <typename F>
F proc_address(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// System metric of Middle-East enabled systems.
constexpr int METRIC_MIDEAST_ENABLED = 74;

}  // namespace

// ---- pure helpers

frame_placement frame_default_placement(int right, int bottom) {
  frame_placement p;
  p.width = right < 750 ? right * 6 / 7 : right * 3 / 4;
  p.height = bottom < 550 ? bottom * 18 / 19 : bottom * 6 / 7;
  p.left = (right - p.width) / 2;
  p.top = (bottom - p.height) / 2;
  return p;
}

int lang_version_matches(const char* file_version) {
  return file_version && std::strcmp(file_version, version_text[0] == 'v' ? version_text + 1
                                                                          : VARN_VERSION) == 0;
}

// ---- early initialisation

void service_process_register(int on) {
  if (!kernel_module) kernel_module = LoadLibraryA("kernel32.dll");
  if (!kernel_module) return;
  typedef DWORD(WINAPI * register_fn)(DWORD, DWORD);
  register_fn fn =
      proc_address<register_fn>(kernel_module, "RegisterServiceProcess");
  if (!fn) return;  // only the old platform has it
  if (fn(0, on ? 1 : 0)) service_registered = on ? 1 : 0;
}

void lang_module_version() {
  char path[MAX_PATH + 16];
  std::snprintf(path, sizeof path, "%slang32.dll", program_folder);
  // A resource module: loaded as data, so that none of its code runs.
  language_module = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!language_module) return;
  int keep = 0;
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(path, &ignored);
  if (size) {
    char* info = static_cast<char*>(std::calloc(1, size));
    if (info && GetFileVersionInfoA(path, 0, size, info)) {
      char* value = nullptr;
      UINT length = 0;
      if (VerQueryValueA(info, "\\StringFileInfo\\040904E4\\FILEVERSION",
                         reinterpret_cast<void**>(&value), &length) &&
          value && length) {
        char version[64];
        str_copy(version, value, length < sizeof version ? length + 1 : sizeof version);
        keep = lang_version_matches(version);
      }
    }
    std::free(info);
  }
  if (!keep) {
    FreeLibrary(language_module);
    language_module = nullptr;
  }
}

void app_early_init(const char* command_line) {
  // The generator is seeded and the time zone set first, so that every later step sees a
  // seeded generator and the local time.
  closing = 0;
  // Printed lines reach URL catching, highlight, the marker and logging from the first one.
  ui_print_observers_register();
  // Users who join a channel are given op or voice as the auto-op and auto-voice lists say.
  handlers_member_joined = autoop_on_join;
  // The Options pages of the settings above the window system.
  options_pages_register();
  random_seed_from_time();
  std::srand(static_cast<unsigned>(time_now()));

  timezone_setup();
  std::signal(SIGFPE, calc_fpe_handler);

  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  GetVersionExA(&version);
#pragma GCC diagnostic pop
  new_shell = version.dwMajorVersion >= 4 ||
              (version.dwMajorVersion == 3 && version.dwMinorVersion >= 95);
  windows_2000 = version.dwMajorVersion >= 5;
  windows_version_flag = 0;
  start_ticks = GetTickCount();

  // The nicks and the connection are cleared before the command line is read, so that the
  // switches it gives (a nick, a server) are not overwritten afterwards. The default
  // settings path is set before the switches too: a settings file given on the command
  // line replaces it below.
  identity_nick[0] = 0;
  identity_alt_nick[0] = 0;
  server_connection.nick[0][0] = 0;
  server_connection.nick[1][0] = 0;
  server_connection.nick_index = 0;
  local_host_setting[0] = 0;

  ini_path_default();
  command_line_switches(command_line ? command_line : "");
  server_connection.socket = INVALID_SOCKET;
  server_connection.connected = 0;
  server_connection.connecting = 0;
  server_connection.quitting = 0;
  server_connection.local_lookup_pending = 0;
  channel_modes_kind = 3;
  prefix_table_build();

  if (!new_shell) {
    UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    ctl3d_module = LoadLibraryA("ctl3d32.dll");
    SetErrorMode(old_mode);
    if (ctl3d_module) {
      typedef BOOL(WINAPI * ctl3d_fn)(HINSTANCE);
      ctl3d_fn reg = proc_address<ctl3d_fn>(ctl3d_module, "Ctl3dRegister");
      ctl3d_fn unreg =
          proc_address<ctl3d_fn>(ctl3d_module, "Ctl3dUnregister");
      ctl3d_fn subclass =
          proc_address<ctl3d_fn>(ctl3d_module, "Ctl3dAutoSubclass");
      if (reg && unreg && subclass) {
        reg(app_instance);
        subclass(app_instance);
      } else {
        FreeLibrary(ctl3d_module);
        ctl3d_module = nullptr;
      }
    }
  }

  // From here on the settings path is final: everything below reads that file.
  if (command_line_values.ini_given) ini_path_from_arg();

  // The indexes and lists are cleared before the settings and scripts fill them.

  event_index_clear(0);
  alias_index_clear(0);
  var_index_clear(0);
  regex_free_all(0);
  ial_clear(0);

  title_clock_start = time_now();
  event_misc_pending = 0;

  // The language module needs the version text (set by WinMain) and the rich edit module
  // the settings path ([editor] "rtf"); both are loaded before any window or dialog is.
  UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  if (new_shell) shell_module = LoadLibraryA("shell32.dll");
  lang_module_version();
  if (new_shell && GetSystemMetrics(METRIC_MIDEAST_ENABLED) == 0) {
    char rtf[TEXT_MAX];
    GetPrivateProfileStringA("editor", "rtf", "on", rtf, sizeof rtf, ini_path);
    if (_stricmp(rtf, "on") == 0) richedit_module = LoadLibraryA("riched32.dll");
  }
  SetErrorMode(old_mode);
}

// ---- window classes

int window_class_register(int index) {
  if (index < 1 || index > WINDOW_CLASS_COUNT) return 2;
  const window_class_entry& entry = window_class_table[index - 1];
  WNDCLASSA wc = {};
  wc.style = CS_OWNDC | CS_BYTEALIGNCLIENT | CS_BYTEALIGNWINDOW;
  wc.hInstance = app_instance;
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hIcon = LoadIconA(app_instance, MAKEINTRESOURCEA(entry.icon));
  wc.lpszClassName = entry.name;
  if (index == 1) {
    wc.lpfnWndProc = frame_window_proc;
    wc.lpszMenuName = MAKEINTRESOURCEA(IDR_FRAME_MENU);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
  } else {
    wc.style |= CS_DBLCLKS;
    wc.lpfnWndProc = mdi_child_proc;
  }
  if (RegisterClassA(&wc)) return 1;
  return GetLastError() == ERROR_CLASS_ALREADY_EXISTS ? 1 : 0;
}

int window_classes_register() {
  for (int index = 1;; index++) {
    int result = window_class_register(index);
    if (result == 0) return 0;
    if (result == 2) return 1;
  }
}

// ---- the frame

LRESULT CALLBACK mdi_client_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT && background_main_is_set()) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    background_main_paint(window, dc);
    EndPaint(window, &ps);
  }
  return CallWindowProcA(mdi_client_old_proc, window, message, wParam, lParam);
}

namespace {

void frame_system_menu_build(HWND frame) {
  HMENU system = GetSystemMenu(frame, FALSE);
  if (!system) return;
  char label[TEXT_MAX];
  HMENU position = CreatePopupMenu();
  if (position) {
    AppendMenuA(position, MF_STRING, SYSCMD_RESET, string_table_get(IDS_SYSMENU_RESET, label));
    AppendMenuA(position, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(position, MF_STRING, SYSCMD_REMEMBER,
                string_table_get(IDS_SYSMENU_REMEMBER, label));
    AppendMenuA(position, MF_STRING, SYSCMD_FORGET, string_table_get(IDS_SYSMENU_FORGET, label));
    InsertMenuA(system, 0, MF_BYPOSITION | MF_POPUP | MF_STRING,
                reinterpret_cast<UINT_PTR>(position),
                string_table_get(IDS_SYSMENU_POSITION, label));
  }
  int on_top = (GetWindowLongA(frame, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  InsertMenuA(system, 1, MF_BYPOSITION | MF_STRING | (on_top ? MF_CHECKED : MF_UNCHECKED),
              SYSCMD_ON_TOP, string_table_get(IDS_SYSMENU_ON_TOP, label));
}

void frame_view_checks() {
  HMENU view = frame_submenus[3];
  if (!view) return;
  if (window_tile_flag && window_cascade_flag) window_cascade_flag = 0;
  CheckMenuItem(view, CMD_VIEW_TILE, MF_BYCOMMAND | (window_tile_flag ? MF_CHECKED : 0));
  CheckMenuItem(view, CMD_VIEW_ARRANGE, MF_BYCOMMAND | (window_arrange_flag ? MF_CHECKED : 0));
  CheckMenuItem(view, CMD_VIEW_CASCADE, MF_BYCOMMAND | (window_cascade_flag ? MF_CHECKED : 0));
}

}  // namespace

// The settings are loaded before this runs. The frame exists before its MDI client, the
// client before the toolbar and switchbar, the menus (the language module's when there is
// one) before the system menu and the menu bar's popup items; the frame is shown and laid
// out before the Status window is made in it, and the Status title is set once that exists.
int main_window_create(int show_state) {
  colours_sync_system();

  window_placement stored;
  window_placement_read("main", &stored);
  int left = stored.left, width = stored.width, top = stored.top, height = stored.height;
  int state = stored.state;
  if (left == 0 && width == 0 && top == 0 && height == 0) {
    frame_remember_placement = 0;
    RECT work = {0, 0, 640, 480};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    frame_placement p = frame_default_placement(work.right, work.bottom);
    left = p.left;
    width = p.width;
    top = p.top;
    height = p.height;
  }
  if (new_shell && tray_possible && tray_start_in_tray) state = 3;

  main_window = CreateWindowExA(0, "Varn32", "Varn32",
                                WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, left,
                                top, width, height, nullptr, nullptr, app_instance, nullptr);
  if (!main_window) return 0;

  CLIENTCREATESTRUCT client = {};
  client.hWindowMenu = nullptr;
  client.idFirstChild = 800;
  mdi_client = CreateWindowExA(0, "MDICLIENT", nullptr,
                               WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL |
                                   WS_HSCROLL | MDIS_ALLCHILDSTYLES,
                               0, 0, 0, 0, main_window, nullptr, app_instance, &client);
  if (!mdi_client) return 0;
  mdi_client_old_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
      mdi_client, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(mdi_client_proc)));

  toolbar_create();
  switchbar_create();

  if (language_module) {
    HMENU menu = LoadMenuA(language_module, MAKEINTRESOURCEA(IDR_FRAME_MENU));
    if (menu) {
      HMENU old = GetMenu(main_window);
      SetMenu(main_window, menu);
      if (old) DestroyMenu(old);
    }
  }
  frame_menu = GetMenu(main_window);
  for (int i = 0; i < 5; i++) frame_submenus[i] = frame_menu ? GetSubMenu(frame_menu, i) : nullptr;

  frame_system_menu_build(main_window);

  toolbar_update_connect_button(0);
  popup_menu_show(POPUP_MENUBAR, 0);
  frame_view_checks();

  if (state == 2) {
    ShowWindow(main_window, SW_SHOWMAXIMIZED);
  } else if (state == 1 || state == 3) {
    // Into the tray, with the icon that brings the frame back; minimised when that fails.
    if (!((tray_minimise_to_tray || state == 3) && tray_possible && tray_frame_hide()))
      ShowWindow(main_window, SW_SHOWMINNOACTIVE);
  } else {
    ShowWindow(main_window, show_state);
  }
  if (tray_always_show) tray_icon(1);

  frame_layout();
  InvalidateRect(mdi_client, nullptr, TRUE);
  UpdateWindow(mdi_client);
  UpdateWindow(main_window);
  background_load_main();

  status_window = window_create(STATUS_WINDOW_NAME, WINDOW_STATUS, 0, 0);
  if (!status_window) return 0;
  status_title_set(1);
  if (switchbar_is_shown()) switchbar_layout();
  if (frame_on_top) {
    SetWindowPos(main_window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // The system menu's "On Top" was made before the frame went on top: its mark follows.
    CheckMenuItem(GetSystemMenu(main_window, FALSE), SYSCMD_ON_TOP, MF_BYCOMMAND | MF_CHECKED);
  }
  return 1;
}

// ---- late initialisation

// Runs once the frame exists and the sockets layer has started.
void app_late_init() {
  // The tick's timer is set first; its first tick arrives through the message loop, after
  // the rest of the start-up.
  SetTimer(main_window, TIMER_TICK, 1000, nullptr);

  // The local address is checked before any connection can start (the connection request
  // is posted later, from the message loop).
  if (local_address_setting[0] && !local_address_number) {
    unsigned long address = inet_addr(local_address_setting);
    if (address == INADDR_NONE || address == 0) {
      local_address_setting[0] = 0;
      local_address_number = 0;
    } else {
      local_address_number = ntohl(address);
    }
  }

  const char* comspec = std::getenv("COMSPEC");
  comspec_4dos = comspec && str_find_nocase(comspec, "4DOS.COM") != nullptr;

  {
    static char title[TEXT_MAX], work[TEXT_MAX];
    main_title_set(title, work);
  }

  // A first run creates its folders and writes the settings file before the scripts load;
  // the flag is cleared here, so the script loader sees a settings file that now exists.
  if (settings_first_run) {
    settings_check_dirs();
    settings_check_dirs2();
    settings_first_run = 0;
    settings_save();
    settings_save_part2();
    settings_save_part1();
  }

  dcc_folder_rules_default();
  dde_server_start();
  shell_register();

  accel_main = language_module ? LoadAcceleratorsA(language_module, MAKEINTRESOURCEA(IDR_ACCEL_MAIN))
                               : nullptr;
  if (!accel_main) accel_main = LoadAcceleratorsA(app_instance, MAKEINTRESOURCEA(IDR_ACCEL_MAIN));
  accel_editor = language_module
                     ? LoadAcceleratorsA(language_module, MAKEINTRESOURCEA(IDR_ACCEL_EDITOR))
                     : nullptr;
  if (!accel_editor)
    accel_editor = LoadAcceleratorsA(app_instance, MAKEINTRESOURCEA(IDR_ACCEL_EDITOR));

  // The accelerators, the keyboard hook and the wheel message are in place before the
  // scripts load: a script's LOAD and START events may open windows and dialogs that use them.
  keyboard_hook = SetWindowsHookExA(WH_KEYBOARD, KeyboardProc, nullptr, GetCurrentThreadId());

  wheel_message = RegisterWindowMessageA("MSWHEEL_ROLLMSG");

  script_files_load_all();

  // Unless loading the scripts started the close, the agent check and the ident, finger
  // and DCC servers are posted, not called: they start from the message loop, after the
  // start-up. The About dialog of the start-up holds the connection request back until it
  // closes (see the CMD_ABOUT route).
  if (!closing) {
    PostMessageA(main_window, WM_FRAME_AGENT, 0, 0);
    if (ident_settings.active) PostMessageA(main_window, WM_IDENTD_START, 0, 0);
    if (finger_server_enabled) PostMessageA(main_window, WM_FINGER_SERVER_START, 0, 0);
    if (dcc_server_enabled) PostMessageA(main_window, WM_DCC_SERVER_START, 0, 0);
    about_startup_check();
    SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
  }
}

void app_connect_request() {
  const command_line_rec& given = command_line_values;
  // The switches hold for this session only: the settings file keeps its own values.
  if (given.nick_given) {
    str_copy(server_connection.nick[0], given.nick, sizeof server_connection.nick[0]);
    if (given.alt_nick[0])
      str_copy(server_connection.nick[1], given.alt_nick, sizeof server_connection.nick[1]);
  }
  if (given.server_given) {
    str_copy(server_connection.server_host, given.target.server,
             sizeof server_connection.server_host);
    str_copy(server_connection.server_name, given.target.server,
             sizeof server_connection.server_name);
    server_connection.server_port = given.target.port ? given.target.port : server_default_port;
    str_copy(server_password, given.target.password, sizeof server_password);
  }
  if (given.channel_given)
    str_copy(connect_join_channel, given.target.channel, sizeof connect_join_channel);
  if (given.server_given && given.target.confirm) {
    // A chat file that asks for confirmation: its server is not contacted unasked.
    char question[TEXT_MAX];
    snprintf(question, sizeof question, "Connect to %s (%u)?", server_connection.server_host,
             static_cast<unsigned>(server_connection.server_port));
    if (MessageBoxA(main_window, question, "Varn32", MB_YESNO | MB_ICONQUESTION) != IDYES) {
      connect_join_channel[0] = 0;
      return;
    }
  }
  if (option_get(OPT_CONNECT_ON_START) || given.server_given) {
    const char* nick = server_connection.nick[0];
    const char* server = server_connection.server_host;
    unsigned port = server_connection.server_port;
    if (identity_full_name[0] && identity_email[0] && nick[0] && server[0] && port > 0) {
      PostMessageA(main_window, WM_COMMAND, CMD_CONNECT, 0);
    } else {
      sound_beep(0);
      options_connect_page = 1;
      PostMessageA(main_window, WM_COMMAND, CMD_OPTIONS_CONNECT, 0);
    }
  }
  if (!given.server_given && option_get(OPT_OPTIONS_AT_START)) {
    options_connect_page = 1;
    PostMessageA(main_window, WM_COMMAND, CMD_OPTIONS_CONNECT, 0);
  }
}

// ---- the message pump

void app_message_dispatch(MSG* message) {
  if (script_dialog_pump(message)) return;
  if (editor_dialog && GetActiveWindow() == editor_dialog) {
    if (accel_editor && TranslateAcceleratorA(editor_dialog, accel_editor, message)) return;
    if (IsDialogMessageA(editor_dialog, message)) return;
  }
  if (play_control_dialog && IsDialogMessageA(play_control_dialog, message)) return;
  if (play_add_dialog && IsDialogMessageA(play_add_dialog, message)) return;
  if (HWND modes = chanmodes_dialog())
    if (IsDialogMessageA(modes, message)) return;
  if (mdi_client && TranslateMDISysAccel(mdi_client, message)) return;
  if (accel_main && main_window && TranslateAcceleratorA(main_window, accel_main, message))
    return;
  TranslateMessage(message);
  DispatchMessageA(message);
}
