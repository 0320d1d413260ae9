/*
 * Keeps the program's notification-area icon and the frame's trip into and out of the tray. Each
 * refresh draws a new 16×16 icon: a base picture (the user's icon file, the IDB_TRAY_BASE bitmap,
 * or the program's own icon) with a state picture laid over it through a key-colour mask.
 * tray_icon adds, changes or removes the icon through Shell_NotifyIconA, looked up at run time.
 * Clicks come in through tray_notify. Activity bits and an animation counter in file-level state
 * are set by tray_activity and cleared by timers on the frame, and each change is followed by
 * tray_icon(5) to redraw.
 */
#include "ui/tray.h"

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "chrome_ids.h"
#include "core/app.h"
#include "core/ids.h"
#include "core/server_state.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "ui/lock.h"
#include "ui/toolbar.h"
#include "ui/window.h"

// Each option id is split into row id/100 and column id%100 of option_values, so an id of 1234
// reads row 12, column 34; the references follow the table as it changes.
int& tray_always_show = option_values[OPT_TRAY_ALWAYS / 100][OPT_TRAY_ALWAYS % 100];
int& tray_start_in_tray = option_values[OPT_TRAY_AT_START / 100][OPT_TRAY_AT_START % 100];
int& tray_minimise_to_tray =
    option_values[OPT_TRAY_WHEN_MINIMISED / 100][OPT_TRAY_WHEN_MINIMISED % 100];
int& tray_animate = option_values[OPT_TRAY_ANIMATE / 100][OPT_TRAY_ANIMATE % 100];

namespace {

constexpr UINT ICON_ID = 1;
constexpr int ICON_SIZE = 16;
constexpr COLORREF KEY_COLOUR = RGB(255, 0, 255);
// Only the first animation tick waits this long; that tick resets the same timer to
// ANIMATION_STEP.
constexpr int ANIMATION_FIRST = 300;   // ms before the animation's first step
constexpr int ANIMATION_STEP = 100;

// Menu item ids of the icon's menu; the windows follow from MENU_WINDOW_FIRST.
enum {
  MENU_CONNECT = 1,
  MENU_OPTIONS,
  MENU_JOIN,
  MENU_LIST,
  MENU_DCC_SEND,
  MENU_DCC_CHAT,
  MENU_NOTIFY,
  MENU_URLS,
  MENU_EXIT,
  MENU_WINDOW_FIRST = 100,
};
enum {
  STRING_CONNECT = 5602,
  STRING_DISCONNECT = 5603,
  STRING_OPTIONS = 5604,
  STRING_JOIN = 5605,
  STRING_LIST = 5606,
  STRING_DCC = 5607,
  STRING_DCC_SEND = 5608,
  STRING_DCC_CHAT = 5609,
  STRING_NOTIFY = 5610,
  STRING_URLS = 5611,
  STRING_EXIT = 5612,
};

int added;            // the icon is in the notification area
int frame_hidden;     // the frame is hidden in the tray
int mode = TRAY_ICON_NORMAL;
// Each bit is held by its own one-shot timer, so repeated activity of one kind while the bit is
// set does nothing.
int flags;            // bit 1 sending, bit 2 receiving (cleared by timers 130 and 131)
// Counts 1 to 9 and wraps to 1, not 0; odd frames show the busy picture.
int frame_number;     // 1 to 9 while timer 132 animates the icon, else 0
// 0 until the first animation tick has switched the timer to ANIMATION_STEP.
int animation_started;
// The icon last given to the shell, owned here; it is destroyed when a new one replaces it and in
// tray_free.
HICON current_icon;

using notify_fn = BOOL(WINAPI*)(DWORD, PNOTIFYICONDATAA);

// Prefers shell_module, then shell32 if it is already loaded, and loads it only as a last resort.
// nullptr makes every tray_icon operation fail.
notify_fn shell_notify() {
  HMODULE shell = shell_module ? shell_module : GetModuleHandleA("shell32.dll");
  if (!shell) shell = LoadLibraryA("shell32.dll");
  if (!shell) return nullptr;
  return reinterpret_cast<notify_fn>(
      reinterpret_cast<void (*)()>(GetProcAddress(shell, "Shell_NotifyIconA")));
}

// Without the taskbar's window there is no notification area, so tray_icon reports 0.
bool taskbar_present() { return FindWindowA("Shell_TrayWnd", nullptr) != nullptr; }

// The version-1 size limits the record to the fields up to the 64-character tip. With NIF_ICON a
// new icon is built each time; if building fails, the previous icon is kept, or the program's icon
// is used when there is none.
void icon_data(NOTIFYICONDATAA* data, UINT flags_wanted) {
  memset(data, 0, sizeof *data);
  data->cbSize = NOTIFYICONDATAA_V1_SIZE;
  data->hWnd = main_window;
  data->uID = ICON_ID;
  data->uFlags = flags_wanted;
  data->uCallbackMessage = WM_TRAY_NOTIFY;
  if (flags_wanted & NIF_ICON) {
    HICON made = tray_make_icon();
    if (made) {
      if (current_icon) DestroyIcon(current_icon);
      current_icon = made;
    }
    data->hIcon = current_icon ? current_icon : LoadIconA(app_instance, MAKEINTRESOURCEA(1));
  }
  if (flags_wanted & NIF_TIP) {
    char title[TEXT_MAX] = "";
    if (main_window) GetWindowTextA(main_window, title, sizeof title);
    char tip[64];
    tray_tip_make(title, tip, sizeof tip);
    str_copy(data->szTip, tip, 64);
  }
}

// The connection's picture: connected, or not (a connection being made counts as neither:
// it shows the activity picture while the icon animates).
int state_picture() {
  // Frames alternate between the busy picture and the connection picture: frame 3 gives busy,
  // frame 4 gives connected or disconnected.
  bool busy = flags || mode == TRAY_ICON_FLASH || (frame_number && frame_number % 2);
  if (busy) return IDB_TRAY_BUSY;
  return server_connection.registered ? IDB_TRAY_CONNECTED : IDB_TRAY_DISCONNECTED;
}

// Filling with the key colour first makes whatever the icon leaves transparent come out as key
// colour, which the mask later turns into see-through pixels.
void draw_icon_into(HDC dc, HICON icon) {
  RECT all = {0, 0, ICON_SIZE, ICON_SIZE};
  SetBkColor(dc, KEY_COLOUR);
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
  DrawIconEx(dc, 0, 0, icon, ICON_SIZE, ICON_SIZE, 0, nullptr, DI_NORMAL);
}

// The windows of the menu's items, by item, as the menu was made: windows opened, closed or
// sorted while it is up leave each item on the window it names.
std::vector<HWND> menu_windows;

// Only channel and query windows that have a window are listed, and fserv queries are left out.
// Item i gets id MENU_WINDOW_FIRST + i and is matched with menu_windows[i].
void window_items_add(HMENU menu) {
  for (window_rec* rec = window_list; rec; rec = rec->next) {
    if (!rec->hwnd || (rec->type != WINDOW_CHANNEL && rec->type != WINDOW_QUERY)) continue;
    if (rec->type == WINDOW_QUERY && rec->subtype == QUERY_FSERV) continue;
    char label[WINDOW_NAME_SIZE + 2];
    // "&" in a name is shown, not taken as a menu accelerator.
    size_t j = 0;
    // The loop stops while there is still room for a doubled '&' and the terminator; "R&D" becomes
    // "R&&D".
    for (const char* p = rec->name; *p && j + 2 < sizeof label; p++) {
      if (*p == '&') label[j++] = '&';
      label[j++] = *p;
    }
    label[j] = 0;
    int item = MENU_WINDOW_FIRST + static_cast<int>(menu_windows.size());
    AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(item), label);
    menu_windows.push_back(rec->hwnd);
  }
}

HWND window_of_item(int id) {
  // An id below MENU_WINDOW_FIRST wraps to a huge size_t, so both tests are needed before
  // indexing.
  size_t index = static_cast<size_t>(id - MENU_WINDOW_FIRST);
  return id >= MENU_WINDOW_FIRST && index < menu_windows.size() ? menu_windows[index] : nullptr;
}

// A frame shown again by other means than the icon (/showvarn) is no longer in the tray.
void hidden_refresh() {
  if (frame_hidden && main_window && IsWindowVisible(main_window)) frame_hidden = 0;
}

void restore_now() { main_window_restore_from_tray(1); }

// The frame leaves the tray; a locked program asks for the password first and keeps the
// frame where it is when the password is refused. 0 when the frame stays.
int restore_asked() {
  bool away = frame_hidden || !IsWindowVisible(main_window) || IsIconic(main_window);
  if (!lock_program_locked() || !away) {
    restore_now();
    return 1;
  }
  return lock_restore_run(active_window ? active_window : main_window, restore_now);
}

// Posting lets the command run from the frame's message loop after the menu has closed.
void command_post(int command) { PostMessageA(main_window, WM_COMMAND, static_cast<WPARAM>(command), 0); }

}  // namespace

// A space is appended to the title. When the result is longer than TRAY_TIP_CUT, it is cut there
// and "..." is added, then copied with size as the limit.
void tray_tip_make(const char* title, char* out, size_t size) {
  char tip[TEXT_MAX];
  snprintf(tip, sizeof tip, "%s ", title ? title : "");
  if (strlen(tip) > static_cast<size_t>(TRAY_TIP_CUT)) strcpy(tip + TRAY_TIP_CUT, "...");
  str_copy(out, tip, size);
}

int tray_icon_added() { return added; }
int tray_frame_hidden() {
  // Refreshing first makes a frame shown by /showvarn read as not hidden.
  hidden_refresh();
  return frame_hidden;
}

HICON tray_custom_icon() {
  if (!tray_icon_file[0]) return nullptr;
  char path[MAX_PATH];
  str_copy(path, path_absolute(tray_icon_file), sizeof path);
  HICON icon = ExtractIconA(app_instance, path, 0);
  // ExtractIconA returns NULL when the file has no icon and 1 when it is not a file it can read
  // icons from; both mean no custom icon. The caller destroys the icon it gets.
  if (reinterpret_cast<UINT_PTR>(icon) <= 1) return nullptr;
  return icon;
}

HICON tray_make_icon() {
  HDC screen = GetDC(nullptr);
  if (!screen) return nullptr;
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP colour = CreateCompatibleBitmap(screen, ICON_SIZE, ICON_SIZE);
  HBITMAP mask = CreateBitmap(ICON_SIZE, ICON_SIZE, 1, 1, nullptr);
  HICON icon = nullptr;
  if (dc && colour && mask) {
    HGDIOBJ old = SelectObject(dc, colour);
    HICON custom = tray_custom_icon();
    // The base bitmap is read only when there is no custom icon. Its top-left 16×16 pixels are
    // copied whatever its size.
    HBITMAP base = custom ? nullptr : bitmap_from_resource(IDB_TRAY_BASE);
    if (custom) {
      draw_icon_into(dc, custom);
      DestroyIcon(custom);
    } else if (base) {
      BITMAP info;
      GetObjectA(base, sizeof info, &info);
      HDC from = CreateCompatibleDC(dc);
      HGDIOBJ was = SelectObject(from, base);
      BitBlt(dc, 0, 0, ICON_SIZE, ICON_SIZE, from, 0, 0, SRCCOPY);
      SelectObject(from, was);
      DeleteDC(from);
      DeleteObject(base);
    } else {
      HICON own = LoadIconA(app_instance, MAKEINTRESOURCEA(1));
      if (own) draw_icon_into(dc, own);
    }
    HBITMAP state = bitmap_from_resource(state_picture());
    if (state) {
      bitmap_draw_transparent(dc, 0, 0, ICON_SIZE, ICON_SIZE, state, 0, 0, ICON_SIZE, ICON_SIZE,
                              KEY_COLOUR);
      DeleteObject(state);
    }
    // The mask: the key colour shows through.
    HDC mask_dc = CreateCompatibleDC(dc);
    if (mask_dc) {
      HGDIOBJ was = SelectObject(mask_dc, mask);
      SetBkColor(dc, KEY_COLOUR);
      // Copying colour to monochrome sets a mask bit where a pixel equals the background colour,
      // so key-coloured pixels become 1.
      BitBlt(mask_dc, 0, 0, ICON_SIZE, ICON_SIZE, dc, 0, 0, SRCCOPY);
      // The colour bitmap is black where the mask is set.
      BitBlt(dc, 0, 0, ICON_SIZE, ICON_SIZE, mask_dc, 0, 0, 0x00220326);   // DSna
      SelectObject(mask_dc, was);
      DeleteDC(mask_dc);
    }
    // The colour bitmap is taken out of the DC before the icon is made from it. CreateIconIndirect
    // makes its own copies, so both bitmaps are deleted afterwards.
    SelectObject(dc, old);
    ICONINFO info = {TRUE, 0, 0, mask, colour};
    icon = CreateIconIndirect(&info);
  }
  if (mask) DeleteObject(mask);
  if (colour) DeleteObject(colour);
  if (dc) DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return icon;
}

// Operation 0 only tests that the shell call and the taskbar exist. 1 tries a modify when the icon
// is added and falls back to an add. 2 removes the icon and reports 1 even when it was absent. 5
// refreshes the picture and 7 refreshes the tip. Any other value gives 0.
int tray_icon(int operation) {
  notify_fn notify = shell_notify();
  if (!notify || !taskbar_present()) return 0;
  NOTIFYICONDATAA data;
  switch (operation) {
    case 0:
      return 1;
    case 1:
      if (!main_window) return 0;
      icon_data(&data, NIF_ICON | NIF_TIP | NIF_MESSAGE);
      if (added && notify(NIM_MODIFY, &data)) return 1;
      added = notify(NIM_ADD, &data) ? 1 : 0;
      return added;
    case 2:
      if (!added) return 1;
      icon_data(&data, 0);
      notify(NIM_DELETE, &data);
      added = 0;
      return 1;
    case 5:
      if (!added) return 0;
      icon_data(&data, NIF_ICON);
      return notify(NIM_MODIFY, &data) ? 1 : 0;
    case 7:
      if (!added) return 0;
      icon_data(&data, NIF_TIP);
      return notify(NIM_MODIFY, &data) ? 1 : 0;
  }
  return 0;
}

void tray_notify(LPARAM message) {
  switch (message) {
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      if (!main_window) return;
      // A click on a frame that is away brings it back, asking for the password when the program
      // is locked. A click on a visible frame hides it to the tray, but only when minimise-to-tray
      // is on.
      if (frame_hidden || !IsWindowVisible(main_window) || IsIconic(main_window)) {
        if (lock_program_locked()) {
          restore_asked();
          return;
        }
        main_window_restore_from_tray(1);
        PostMessageA(main_window, WM_LOCK_DIALOG, 0, 0);
      } else if (tray_minimise_to_tray) {
        tray_minimise();
      }
      return;
    case WM_RBUTTONUP:
      tray_menu();
      return;
  }
}

HMENU tray_menu_make() {
  HMENU menu = CreatePopupMenu();
  HMENU dcc = CreatePopupMenu();
  if (!menu || !dcc) {
    if (menu) DestroyMenu(menu);
    if (dcc) DestroyMenu(dcc);
    return nullptr;
  }
  char text[TEXT_MAX];
  const server_connection_rec& c = server_connection;
  // The first item offers Disconnect while connecting, connected or waiting on the local lookup.
  bool busy = c.connecting || c.connected || c.local_lookup_pending;
  AppendMenuA(menu, MF_STRING, MENU_CONNECT,
              string_table_get(busy ? STRING_DISCONNECT : STRING_CONNECT, text));
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, MENU_OPTIONS, string_table_get(STRING_OPTIONS, text));
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, MENU_JOIN, string_table_get(STRING_JOIN, text));
  AppendMenuA(menu, MF_STRING, MENU_LIST, string_table_get(STRING_LIST, text));
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(dcc, MF_STRING, MENU_DCC_SEND, string_table_get(STRING_DCC_SEND, text));
  AppendMenuA(dcc, MF_STRING, MENU_DCC_CHAT, string_table_get(STRING_DCC_CHAT, text));
  // The DCC submenu then belongs to the menu, and DestroyMenu on the menu destroys it too.
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(dcc), string_table_get(STRING_DCC, text));
  AppendMenuA(menu, MF_STRING, MENU_NOTIFY, string_table_get(STRING_NOTIFY, text));
  AppendMenuA(menu, MF_STRING, MENU_URLS, string_table_get(STRING_URLS, text));
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  // The window list is left out while the program is locked, when the lock says so.
  menu_windows.clear();
  if (!lock_tray_list_hidden()) {
    int before = GetMenuItemCount(menu);
    window_items_add(menu);
    // A separator follows the windows only when at least one was listed.
    if (GetMenuItemCount(menu) > before) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  }
  AppendMenuA(menu, MF_STRING, MENU_EXIT, string_table_get(STRING_EXIT, text));
  return menu;
}

void tray_menu() {
  if (!main_window) return;
  HMENU menu = tray_menu_make();
  if (!menu) return;
  POINT at;
  GetCursorPos(&at);
  // The frame in the foreground closes the menu when the user clicks elsewhere.
  SetForegroundWindow(main_window);
  // TPM_RETURNCMD returns the chosen id instead of posting it; 0 means nothing was chosen.
  int id = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, main_window,
                          nullptr);
  // The usual follow-up to a notification-icon menu, so the frame's queue gets a message after the
  // menu closes.
  PostMessageA(main_window, WM_NULL, 0, 0);
  DestroyMenu(menu);
  switch (id) {
    case 0: return;
    case MENU_CONNECT: command_post(CMD_CONNECT); return;
    case MENU_OPTIONS: command_post(CMD_OPTIONS); return;
    case MENU_JOIN: command_post(CMD_CHANNELS_FOLDER); return;
    case MENU_LIST: command_post(CMD_CHANNELS_LIST); return;
    case MENU_DCC_SEND: command_post(CMD_DCC_SEND); return;
    case MENU_DCC_CHAT: command_post(CMD_DCC_CHAT); return;
    case MENU_NOTIFY: command_post(CMD_NOTIFY_LIST); return;
    case MENU_URLS: command_post(CMD_URL_LIST); return;
    case MENU_EXIT: command_post(CMD_EXIT); return;
  }
  HWND window = window_of_item(id);
  // The window is looked up again after restore_asked because it can close while the password is
  // asked.
  if (!window || !window_find_by_hwnd(window)) return;
  if (!restore_asked() || !window_find_by_hwnd(window)) return;
  window_activate(window, active_window);
}

// Stops the animation and starts the mode timer. The icon is taken away unless it is always shown.
// A minimised frame is restored, and with activate the top MDI child, or else the status window,
// gets the focus.
void main_window_restore_from_tray(int activate) {
  if (!main_window) return;
  KillTimer(main_window, TIMER_TRAY_ANIMATE);
  SetTimer(main_window, TIMER_TRAY_MODE, 100, nullptr);
  frame_hidden = 0;
  if (!tray_always_show) tray_icon(2);
  ShowWindow(main_window, SW_SHOW);
  if (IsIconic(main_window)) ShowWindow(main_window, SW_RESTORE);
  if (!activate) return;
  SetForegroundWindow(main_window);
  HWND top = mdi_client ? GetWindow(mdi_client, GW_CHILD) : nullptr;
  if (!top) top = status_window;
  if (top) window_focus_control(top);
}

void tray_mode_set(int new_mode) {
  if (new_mode == TRAY_ICON_RESTORED) {
    // After a restore the icon shows the state it has.
    mode = TRAY_ICON_NORMAL;
  } else {
    mode = new_mode;
  }
  if (added) tray_icon(5);
}

void tray_timer(int id) {
  if (!main_window) return;
  switch (id) {
    case TIMER_TRAY_FLAG1:
      KillTimer(main_window, TIMER_TRAY_FLAG1);
      flags &= ~1;
      if (added) tray_icon(5);
      return;
    case TIMER_TRAY_FLAG2:
      KillTimer(main_window, TIMER_TRAY_FLAG2);
      flags &= ~2;
      if (added) tray_icon(5);
      return;
    case TIMER_TRAY_ANIMATE:
      if (!animation_started) {
        animation_started = 1;
        SetTimer(main_window, TIMER_TRAY_ANIMATE, ANIMATION_STEP, nullptr);
      }
      // 8 becomes 9 and 9 becomes 1, so the counter never returns to 0 while animating.
      frame_number = frame_number % 9 + 1;
      if (added) tray_icon(5);
      return;
  }
}

// Minimising before hiding leaves the frame minimised, so restore_from_tray's IsIconic test gives
// it SW_RESTORE.
int tray_minimise() {
  if (!main_window || !tray_minimise_to_tray || !tray_icon(0)) return 0;
  ShowWindow(main_window, SW_MINIMIZE);
  ShowWindow(main_window, SW_HIDE);
  frame_hidden = 1;
  tray_icon(1);
  return 1;
}

int tray_frame_hide() {
  if (!main_window || !tray_icon(0)) return 0;
  // The flag is set before the icon is added and undone if adding fails, so the frame is hidden
  // only once the icon is in place.
  frame_hidden = 1;
  if (!tray_icon(1)) {
    frame_hidden = 0;
    return 0;
  }
  ShowWindow(main_window, SW_HIDE);
  return 1;
}

void tray_icon_check() {
  hidden_refresh();
  if (!main_window || added) return;
  if (tray_always_show || frame_hidden) tray_icon(1);
}

void tray_icon_settings_apply() {
  hidden_refresh();
  if (!main_window) return;
  // Added or refreshed (the icon file may have changed); an icon that is no longer asked
  // for goes.
  if (tray_always_show || frame_hidden)
    tray_icon(1);
  else if (added)
    tray_icon(2);
}

void tray_activity(int kind) {
  if (!main_window) return;
  // Kind 0 clears both bits, the counter and their timers, and redraws the resting picture.
  if (kind == 0) {
    flags = 0;
    frame_number = 0;
    animation_started = 0;
    KillTimer(main_window, TIMER_TRAY_FLAG1);
    KillTimer(main_window, TIMER_TRAY_FLAG2);
    if (added) tray_icon(5);
    return;
  }
  if (!tray_animate || !added) return;
  // A connection being made animates the icon until the server welcomes the client.
  if (server_connection.connecting && !server_connection.registered && !animation_started &&
      !frame_number)
    SetTimer(main_window, TIMER_TRAY_ANIMATE, ANIMATION_FIRST, nullptr);
  // Kind 1 sets bit 1 and any other kind sets bit 2. The bit is held for 100 to 399 ms before its
  // timer clears it.
  int bit = kind == 1 ? 1 : 2;
  if (flags & bit) return;
  flags |= bit;
  SetTimer(main_window, bit == 1 ? TIMER_TRAY_FLAG1 : TIMER_TRAY_FLAG2,
           static_cast<UINT>(100 + rand() % 300), nullptr);
  tray_icon(5);
}

// Afterwards icon_data falls back to the program's icon until a new one is built.
void tray_free() {
  if (current_icon) DestroyIcon(current_icon);
  current_icon = nullptr;
}
