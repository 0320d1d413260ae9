// The frame window procedure: Windows messages, the program's own messages, timers,
// menu, toolbar and system-menu commands, and the shared-memory requests.
#include <winsock2.h>
#include <windows.h>
#include <mmsystem.h>

#include "app/frame.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "app/routes.h"
#include "app/settings_load.h"
#include "app/shutdown.h"
#include "core/app.h"
#include "core/ids.h"
#include "core/layout.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "irc/finger.h"
#include "irc/server.h"
#include "remote/events.h"
#include "script/command.h"
#include "script/identifier.h"
#include "ui/child_window.h"
#include "ui/colours.h"
#include "ui/hotlink.h"
#include "ui/list_windows.h"
#include "ui/lock.h"
#include "ui/marker.h"
#include "ui/msgflash.h"
#include "ui/options.h"
#include "ui/pictures.h"
#include "ui/popup_menu.h"
#include "ui/sound.h"
#include "ui/text_mark.h"
#include "ui/toolbar.h"
#include "ui/tray.h"
#include "ui/window.h"

namespace {

// Event codes raised by the frame.
enum {
  // Each code is passed to event_trigger together with the event name of the same meaning.
  // APPACTIVE is raised by frame_activation_update, and the other three by frame_mci_notify.
  EVENT_APPACTIVE = 7,
  EVENT_MIDIEND = 36,
  EVENT_MP3END = 38,
  EVENT_WAVEEND = 74,
};

// The last APPACTIVE state reported (-1 before the first report).
HWND activation_reported = reinterpret_cast<HWND>(-1);


// Every message that frame_window_proc does not fully handle ends here. Passing mdi_client lets
// the default frame procedure act on the MDI client as well.
LRESULT frame_default(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefFrameProcA(window, mdi_client, message, wParam, lParam);
}

}  // namespace

namespace {

// MM_MCINOTIFY: a device of the sound module finished.
void frame_mci_notify(WPARAM code, LPARAM device) {
  // Superseded and aborted notifications are ignored. Only completions, successful or failed,
  // close the device and raise an event.
  if (code == MCI_NOTIFY_SUPERSEDED || code == MCI_NOTIFY_ABORTED) return;
  static const struct {
    const char* alias;
    const char* event;
    int code;
  } devices[] = {
      {"varnwav", "WAVEEND", EVENT_WAVEEND},
      {"varnmid", "MIDIEND", EVENT_MIDIEND},
      {"varnmp3", "MP3END", EVENT_MP3END},
  };
  // kind runs 1 to 3 and picks devices[kind - 1]. The same number goes to sound_playing_name,
  // sound_playing_remove and sound_mci_notify. For example, a notification for the device opened
  // as "varnmid" is kind 2, so the command sent is "close varnmid" and the event raised is
  // MIDIEND.
  for (int kind = 1; kind <= 3; kind++) {
    const auto& d = devices[kind - 1];
    MCIDEVICEID id = mciGetDeviceIDA(d.alias);
    // An alias that is not open gives id 0 and is skipped. Only the alias whose device id equals
    // lParam is handled, and at most one.
    if (!id || static_cast<LPARAM>(id) != device) continue;
    char close_command[32];
    wsprintfA(close_command, "close %s", d.alias);
    sound_mci_command(close_command, nullptr);
    // The finished file's name is taken from the playing entry before sound_playing_remove runs
    // for that kind.
    str_copy(sound_finished_file, sound_playing_name(kind), sizeof sound_finished_file);
    sound_playing_remove(kind);
    if (remote_enabled()) event_trigger(nullptr, d.event, d.code, 0);
    sound_mci_notify(kind);
    return;
  }
}

// WM_RBUTTONDOWN forwarded with screen coordinates.
void frame_right_button(HWND frame, LPARAM lParam) {
  // The coordinates are read as signed 16-bit values, so points left of or above the primary
  // monitor stay negative.
  POINT screen = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  HWND under = WindowFromPoint(screen);
  if (!under) return;
  DWORD process = 0;
  GetWindowThreadProcessId(under, &process);
  // Windows of other processes are left alone. So are classes whose names start with '#', which
  // are the system's atom-named classes.
  if (process != GetCurrentProcessId()) return;
  char class_name[64] = "";
  GetClassNameA(under, class_name, sizeof class_name);
  if (class_name[0] == '#') return;
  SendMessageA(frame, WM_CANCELMODE, 0, 0);
  // A click on the MDI client comes back to the frame as WM_PARENTNOTIFY in frame client
  // coordinates. The WM_PARENTNOTIFY case then decides whether to post WM_POPUP_MAIN_AREA.
  if (under == mdi_client) {
    POINT p = screen;
    ScreenToClient(frame, &p);
    PostMessageA(frame, WM_PARENTNOTIFY, MAKEWPARAM(WM_RBUTTONDOWN, 0), MAKELPARAM(p.x, p.y));
    return;
  }
  // A list box does not get the click itself. Its parent gets WM_PARENTNOTIFY with the point in
  // the parent's client coordinates.
  if (_stricmp(class_name, "listbox") == 0) {
    HWND parent = GetParent(under);
    if (!parent) return;
    POINT p = screen;
    ScreenToClient(parent, &p);
    PostMessageA(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_RBUTTONDOWN, 0), MAKELPARAM(p.x, p.y));
    return;
  }
  POINT p = screen;
  ScreenToClient(under, &p);
  // Any other window gets WM_RBUTTONDOWN in its client coordinates. Points above its client area,
  // where y is negative, are dropped.
  if (p.y >= 0) PostMessageA(under, WM_RBUTTONDOWN, 0, MAKELPARAM(p.x, p.y));
}

// System commands of the frame's "&Position" and "&On Top" entries.
int frame_system_command(HWND window, WPARAM wParam) {
  // Only the low word is compared, so the same ids work whether they arrive as WM_SYSCOMMAND or as
  // WM_COMMAND.
  switch (wParam & 0xFFFF) {
    case SYSCMD_FORGET:
      frame_remember_placement = 0;
      settings_save();
      return 1;
    case SYSCMD_RESET: {
      char value[TEXT_MAX];
      // The value is read as left,width,top,height. With "10,800,20,600" the window moves to
      // (10,20) and becomes 800 by 600. The default string gives a width of 0, so the window is
      // only restored.
      GetPrivateProfileStringA("windows", "main", "0,0,0,0,0,1,0", value, sizeof value,
                               ini_path);
      int left = 0, width = 0, top = 0, height = 0;
      if (sscanf(value, "%d,%d,%d,%d", &left, &width, &top, &height) == 4 && width > 0 &&
          height > 0) {
        ShowWindow(window, SW_RESTORE);
        MoveWindow(window, left, top, width, height, TRUE);
      }
      // The window is restored even when the stored value was missing or unusable.
      ShowWindow(window, SW_RESTORE);
      return 1;
    }
    case SYSCMD_REMEMBER:
      frame_remember_placement = 1;
      settings_save();
      // The flag is saved with the settings first; then the current placement is written.
      settings_save_main_placement();
      return 1;
    case SYSCMD_ON_TOP: {
      // The current WS_EX_TOPMOST state is read and its opposite is set, so each command toggles
      // it.
      int on_top = (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
      window_ontop_set(window, !on_top);
      return 1;
    }
  }
  return 0;
}

}  // namespace

// ---- activation

void frame_activation_update(int active, int from_timer) {
  // Each call stops TIMER_ACTIVATION, so a pending timer does not fire again after this update.
  KillTimer(main_window, TIMER_ACTIVATION);
  if (from_timer == 1) {
    HWND focus = GetFocus();
    // When called from the timer, the argument is ignored. The program counts as active only when
    // the focus window belongs to this thread.
    active = focus && GetWindowThreadProcessId(focus, nullptr) == GetCurrentThreadId();
  }
  if (active) {
    app_active = main_window;
    if (!active_window && mdi_client) {
      HWND child = GetWindow(mdi_client, GW_CHILD);
      // At most 200 MDI children are scanned. The first one in z-order that is visible and not
      // minimised becomes active_window and gets the focus.
      for (int steps = 0; child && steps < 200; steps++) {
        if (!IsIconic(child) && IsWindowVisible(child)) {
          active_window = child;
          SetFocus(child);
          break;
        }
        child = GetWindow(child, GW_HWNDNEXT);
      }
    }
    msgflash_stop(nullptr);
    if (active_window) marker_window_seen(active_window);
    palette_realize_all();
  } else {
    app_active = nullptr;
    text_mark_end();
    toolbar_hot_clear();
    hotlink_set_cursor(1);
  }
  // The tray icon and the APPACTIVE event follow only timer calls, and only when the state differs
  // from the last one reported. Because activation_reported starts at -1, which is neither
  // main_window nor null, the first timer call always reports.
  if (from_timer == 1 && app_active != activation_reported) {
    activation_reported = app_active;
    tray_icon(5);
    if (remote_enabled()) event_trigger(nullptr, "APPACTIVE", EVENT_APPACTIVE, 0);
  }
}

// ---- commands

int frame_toolbar_command(int id, LPARAM* lParam) {
  // Each row maps a toolbar button id to the WM_COMMAND id and lParam to post. For example, button
  // 222 posts command 117 with lParam 2; buttons 200 and 201 both post 101.
  static const struct {
    int toolbar, command;
    LPARAM lParam;
  } table[] = {
      {200, 101, 0}, {201, 101, 0}, {204, 103, 0}, {206, 105, 1}, {207, 106, 1},
      {209, 107, 0}, {210, 108, 0}, {211, 109, 0}, {216, 112, 1}, {218, 113, 1},
      {219, 115, 1}, {220, 116, 1}, {222, 117, 2}, {223, 118, 2}, {224, 119, 1},
      {226, 121, 0}, {228, 120, 0}, {231, 122, 1}, {232, 123, 0}, {233, 124, 0},
      {235, 130, 0}, {236, 133, 0},
  };
  for (const auto& row : table)
    if (row.toolbar == id) {
      if (lParam) *lParam = row.lParam;
      return row.command;
    }
  // An id without a row gives 0 and leaves *lParam untouched.
  return 0;
}

int frame_post_key_command(int id) {
  // Ids outside 200 to 236 return 0 so that WM_COMMAND tries its other handlers. Every id inside
  // the range is consumed, even one without a row, such as 202, which posts nothing.
  if (id < 200 || id > 236) return 0;
  // While a finger request is running, button 216 cancels it instead of posting command 112.
  if (id == 216 && finger_state) {
    finger_cancel();
    return 1;
  }
  // The DCC Options button opens the Options dialog on its DCC page.
  if (id == 224 && !options_dialog_is_open()) options_open_page("dcc");
  LPARAM lParam = 0;
  int command = frame_toolbar_command(id, &lParam);
  // The mapped command is posted, so it arrives as a new WM_COMMAND after this one returns. Its id
  // (101 to 133) lies outside 200 to 236, so it is not mapped again.
  if (command) PostMessageA(main_window, WM_COMMAND, command, lParam);
  return 1;
}

// Popup menu items have the ids 1300 and up (1300 plus the index of their line).
constexpr int POPUP_ITEM_FIRST_ID = 1300;

int frame_menu_command(HWND window, WPARAM wParam, LPARAM lParam) {
  int id = LOWORD(wParam);
  // The menu bar's own commands go to their owners through the command table.
  if (const route_command* route = route_command_find(id)) {
    route->entry(window, id, lParam);
    return 1;
  }
  // The listed windows of the Window menu and the help files of the Help menu.
  if (popup_menu_listed_item(id)) return 1;
  // Any other id: an item of a popup menu (the menu bar's "Commands" menu included) goes to
  // the owner of the popup menus.
  if (id >= POPUP_ITEM_FIRST_ID) return list_window_command(window, id);
  return 0;
}

// ---- shared memory

int shared_memory_line_flags(WPARAM wParam) {
  // Maps the request's wParam to command_run_line flags: 1 gives 0, 1|4 gives 5, 2 gives 3 and 2|4
  // gives 7. Any other value, 4 alone included, gives 0.
  switch (wParam) {
    case 1: return 0;
    case 1 | 4: return 5;
    case 2: return 3;
    case 2 | 4: return 7;
    default: return 0;
  }
}

// Copies the zero-terminated text at the start of the view, cut to size - 1 characters. It returns
// 0 when the view is null or shorter than 2 bytes, when out has no room, or when no terminator
// lies within view_size. For example, "abc" with an out size of 3 gives "ab" and returns 1.
int shared_memory_text_read(const char* view, size_t view_size, char* out, size_t size) {
  if (size) out[0] = 0;
  if (!view || view_size < 2 || size == 0) return 0;
  const void* end = std::memchr(view, 0, view_size);
  if (!end) return 0;
  size_t length = static_cast<size_t>(static_cast<const char*>(end) - view);
  if (length >= size) length = size - 1;
  std::memcpy(out, view, length);
  out[length] = 0;
  return 1;
}

// The text is cut to view_size - 1 characters plus a terminator. For example, "hello" in a 4-byte
// view becomes "hel".
void shared_memory_text_write(char* view, size_t view_size, const char* text) {
  if (!view || view_size == 0) return;
  size_t length = std::strlen(text);
  if (length >= view_size) length = view_size - 1;
  std::memcpy(view, text, length);
  view[length] = 0;
}

const char* shared_memory_name = "Varn";

int frame_shared_memory_command(HWND window, UINT message, WPARAM wParam) {
  // The mapping is opened by name for each request and released before returning. If the other
  // program has not created it, the result is 0.
  HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, shared_memory_name);
  if (!mapping) return 0;
  char* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!view) {
    CloseHandle(mapping);
    return 0;
  }
  // The view holds what the other program put there: read no further than it reaches.
  size_t view_size = 0;
  MEMORY_BASIC_INFORMATION info;
  // If VirtualQuery fails, view_size stays 0, the read fails and nothing runs.
  if (VirtualQuery(view, &info, sizeof info) == sizeof info) view_size = info.RegionSize;
  int result = 0;
  char text[TEXT_MAX];
  if (shared_memory_text_read(view, view_size, text, sizeof text)) {
    // A run request returns 1 when command_run_line returns non-zero. An evaluate request replaces
    // text with the result and writes it back into the view only when evaluation returned 1.
    if (message == WM_FRAME_RUN_COMMAND) {
      int flags = shared_memory_line_flags(wParam);
      result = command_run_line(window, text, nullptr, flags, nullptr, nullptr) != 0;
    } else if (message == WM_FRAME_EVALUATE) {
      result = identifier_evaluate_text(window, text, sizeof text, nullptr, nullptr) == 1;
      if (result) shared_memory_text_write(view, view_size, text);
    }
  }
  // The view and the mapping are released on every path that got this far.
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  return result;
}

// ---- the window procedure

LRESULT CALLBACK frame_window_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The program's own messages go to their owners through the message table.
  if (message >= WM_FRAME_FIRST && message <= WM_FRAME_LAST) {
    // A message in the program's range that has no route falls through to the switch and then to
    // frame_default.
    if (const route_message* route = route_message_find(message))
      return route->entry(window, message, wParam, lParam);
  }
  switch (message) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_SIZE:
      frame_layout();
      PostMessageA(window, WM_FRAME_AGENT, 1, 0);
      return 0;
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
      // Both messages treat a non-zero low word as activation. The 50 ms TIMER_ACTIVATION then
      // runs a second check once focus has settled.
      app_activation_update(LOWORD(wParam) != 0, 0);
      SetTimer(window, TIMER_ACTIVATION, 50, nullptr);
      return frame_default(window, message, wParam, lParam);
    case WM_CLOSE:
      return frame_on_close(window);
    case WM_QUERYOPEN:
      // Returning 0 keeps the minimised frame closed, and the lock dialog is posted to run
      // afterwards.
      if (lock_restore_refused()) {
        PostMessageA(window, WM_LOCK_DIALOG, 0, 0);
        return 0;
      }
      return frame_default(window, message, wParam, lParam);
    case WM_SYSCOLORCHANGE:
      // The system colours are read first, then the brushes are made again.
      colours_sync_system();
      colour_brushes_create();
      return frame_default(window, message, wParam, lParam);
    case WM_SHOWWINDOW:
      PostMessageA(window, WM_FRAME_AGENT, 1, 0);
      return frame_default(window, message, wParam, lParam);
    case WM_TIMECHANGE:
      timezone_setup();
      return 0;
    case WM_GETMINMAXINFO: {
      MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
      // Only the minimum tracking size is changed, to 10 by 10. The other limits keep the values
      // Windows filled in.
      info->ptMinTrackSize.x = 10;
      info->ptMinTrackSize.y = 10;
      return 0;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      // The "&Position" entries sit in a drop-down of the system menu, which may deliver
      // them as menu commands rather than system commands.
      if (HIWORD(wParam) == 0 && lParam == 0 &&
          (id == SYSCMD_FORGET || id == SYSCMD_RESET || id == SYSCMD_REMEMBER))
        return frame_system_command(window, id) ? 0 : frame_default(window, message, wParam, lParam);
      // The handlers are tried in order: toolbar ids, then the active window's list commands, then
      // the menu. The first that returns non-zero ends the message.
      if (frame_post_key_command(id)) return 0;
      if (list_window_command(active_window, id)) return 0;
      if (frame_menu_command(window, wParam, lParam)) return 0;
      return frame_default(window, message, wParam, lParam);
    }
    case WM_SYSCOMMAND:
      // A minimise can go to the tray when tray_minimise accepts it. A close while the program is
      // locked and the frame is minimised or hidden is dropped unless lock_dialog_run returns
      // non-zero.
      if (frame_system_command(window, wParam)) return 0;
      if ((wParam & 0xFFF0) == SC_MINIMIZE && tray_minimise()) return 0;
      if ((wParam & 0xFFF0) == SC_CLOSE && lock_program_locked() &&
          (IsIconic(window) || !IsWindowVisible(window)) && !lock_dialog_run(window))
        return 0;
      return frame_default(window, message, wParam, lParam);
    case WM_TIMER:
      // The frame's timers go to their owners through the timer table; ids without a row do
      // nothing.
      if (const route_timer* route = route_timer_find(wParam)) route->entry(window, wParam);
      // Every timer returns 0 whether or not it has a route.
      return 0;
    case WM_INITMENUPOPUP: {
      HMENU menu = reinterpret_cast<HMENU>(wParam);
      // The menu-bar popup is destroyed and rebuilt each time it opens. Submenus 3 and 4 only have
      // their items refreshed.
      if (menu && menu == popup_menu_bar) {
        popup_menu_destroy();
        popup_menu_show(POPUP_MENUBAR, 0);
      } else if (menu && (menu == frame_submenus[3] || menu == frame_submenus[4])) {
        popup_menu_refresh_items(menu);
      }
      return frame_default(window, message, wParam, lParam);
    }
    case WM_RBUTTONDOWN:
      frame_right_button(window, lParam);
      return 0;
    case WM_PARENTNOTIFY:
      if (LOWORD(wParam) == WM_RBUTTONDOWN && mdi_client) {
        POINT p = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        // Two hit tests make sure the point is on the MDI client itself and not on an MDI child.
        // lParam keeps the frame client coordinates.
        if (ChildWindowFromPoint(window, p) == mdi_client) {
          POINT q = p;
          ClientToScreen(window, &q);
          ScreenToClient(mdi_client, &q);
          if (ChildWindowFromPoint(mdi_client, q) == mdi_client)
            PostMessageA(window, WM_POPUP_MAIN_AREA, 0, lParam);
        }
      }
      return frame_default(window, message, wParam, lParam);
    case WM_EXITMENULOOP:
      // Popup menus are not destroyed when the menu loop ends. TIMER_POPUP_DESTROY is started with
      // 500 ms and handled through the timer table.
      SetTimer(window, TIMER_POPUP_DESTROY, 500, nullptr);
      return frame_default(window, message, wParam, lParam);
    case MM_MCINOTIFY:
      frame_mci_notify(wParam, lParam);
      return 0;
  }
  // Messages not named in the switch get the default frame handling.
  return frame_default(window, message, wParam, lParam);
}
