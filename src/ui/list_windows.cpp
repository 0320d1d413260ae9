/*
 * Builds, shows and runs the popup menus of the list windows, and routes popup command ids.
 * list_window_menu_build makes the channels, links, notify and finger menus itself. To pick an
 * item's text it first asks list_hooks.popup_command for a state, passing a null window and id 0.
 * The DCC, server, folder and history kinds come whole from list_hooks.menu_build.
 * list_window_menu_show tracks the menu at the cursor and hands the returned id to
 * list_window_run, which beeps when the window has gone or the hook declines. list_window_command
 * is the WM_COMMAND path, and it uses the shared popup state in popup_menu_kind and
 * popup_menu_window.
 */
#include "ui/list_windows.h"

#include "core/app.h"
#include "core/ids.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "ui/completion.h"
#include "ui/mouse.h"
#include "ui/popup_menu.h"
#include "ui/toolbar.h"

// Every use in this file checks a hook for null first. An empty hook therefore yields no menu, a
// beep or a 0 result instead of a call.
list_services list_hooks;

namespace {

// Texts of the menus (string table).
enum {
  STR_SHOW_ALL = 3805, STR_UPDATE = 3806, STR_OPTIONS = 3807, STR_STILL_LISTING = 3808,
  STR_JOIN = 3809, STR_SHOW_USERS = 3810, STR_VISIT = 3811, STR_SAVE_URL = 3812,
  STR_ADD_FOLDER = 3813, STR_SAVE_FILE = 3814, STR_SORT_BY = 3815, STR_SORT_NAME = 3816,
  STR_SORT_USERS = 3817, STR_SORT_TOPIC = 3818, STR_LIST_OPTIONS = 3819, STR_LINKS_CONNECT = 3820,
  STR_LINKS_COPY = 3821, STR_LINKS_AS_TEXT = 3822, STR_LINKS_IN_LISTBOX = 3823, STR_FINGER_CANCEL = 3834, STR_FINGER = 3835,
  STR_STOP = 3873,
};

// Appends one string item with command id `id` and the string-table entry `text` as its label;
// flags adds to MF_STRING, for example MF_GRAYED.
void item(HMENU menu, int id, int text, UINT flags = 0) {
  AppendMenuA(menu, MF_STRING | flags, static_cast<UINT_PTR>(id), string_table_get(text));
}

}  // namespace

// Window types without a menu here give -1, which list_window_menu_show rejects because it lies
// below POPUP_CHANNELS_LIST.
int list_window_menu_kind(int window_type) {
  switch (window_type) {
    case WINDOW_CHANNELS_LIST: return POPUP_CHANNELS_LIST;
    case WINDOW_LINKS: return POPUP_LINKS_LIST;
    case WINDOW_NOTIFY: return POPUP_NOTIFY_LIST;
    case WINDOW_FINGER: return POPUP_FINGER;
    case WINDOW_DCC: return POPUP_DCC;
    default: return -1;
  }
}

// Connect and Disconnect share the server list, and Finger and Cancel Finger share the finger
// history, so either state of a toggled button gets the same menu.
int list_window_toolbar_menu_kind(int position) {
  switch (position) {
    case TOOLBAR_CONNECT: case TOOLBAR_DISCONNECT: return POPUP_SERVER_LIST;
    case TOOLBAR_CHANNELS_FOLDER: return POPUP_FOLDER_ENTRIES;
    case TOOLBAR_FINGER: case TOOLBAR_CANCEL_FINGER: return POPUP_FINGER_HISTORY;
    case TOOLBAR_DCC_SEND: return POPUP_DCC_SEND_NICKS;
    case TOOLBAR_DCC_CHAT: return POPUP_DCC_CHAT_NICKS;
    default: return -1;
  }
}

// The channels list's menu shows "Sto&p listing..." while a list is received; the state is
// asked of its owner through the menu command code (id 0 asks, 1 when listing).
HMENU list_window_menu_build(int kind) {
  // When no menu can be created the result is null, and list_window_menu_show beeps instead of
  // showing anything.
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  switch (kind) {
    case POPUP_CHANNELS_LIST: {
      item(menu, 1300, STR_JOIN);
      item(menu, 1301, STR_SHOW_USERS);
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      item(menu, 1302, STR_VISIT);
      item(menu, 1303, STR_SAVE_URL);
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      item(menu, 1304, STR_ADD_FOLDER);
      item(menu, 1305, STR_SAVE_FILE);
      // If the Sort submenu cannot be created it is left out and the rest of the menu still
      // appears. Once appended, it is destroyed together with its parent by DestroyMenu.
      HMENU sort = CreatePopupMenu();
      if (sort) {
        item(sort, 1307, STR_SORT_NAME);
        item(sort, 1308, STR_SORT_USERS);
        item(sort, 1309, STR_SORT_TOPIC);
        AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sort), string_table_get(STR_SORT_BY));
      }
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      item(menu, 1306, STR_LIST_OPTIONS);
      // The hook's answer is a state, not a command result. The value 2 adds an enabled Stop item
      // and 3 adds a grayed "still listing" item, both with id 1310. Any other value, including 0
      // when there is no hook, adds neither.
      int listing = list_hooks.popup_command ? list_hooks.popup_command(nullptr, kind, 0) : 0;
      if (listing == 2) {
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        item(menu, 1310, STR_STOP);
      } else if (listing == 3) {
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        item(menu, 1310, STR_STILL_LISTING, MF_GRAYED);
      }
      break;
    }
    case POPUP_LINKS_LIST: {
      // A nonzero answer means the links are shown as text, so the third item offers the listbox
      // view; zero offers the text view.
      int as_text = list_hooks.popup_command ? list_hooks.popup_command(nullptr, kind, 0) : 0;
      item(menu, 1300, STR_LINKS_CONNECT);
      item(menu, 1301, STR_LINKS_COPY);
      item(menu, 1302, as_text ? STR_LINKS_IN_LISTBOX : STR_LINKS_AS_TEXT);
      break;
    }
    case POPUP_NOTIFY_LIST:
      item(menu, NOTIFY_MENU_SHOW_ALL, STR_SHOW_ALL);
      item(menu, NOTIFY_MENU_UPDATE, STR_UPDATE);
      item(menu, NOTIFY_MENU_OPTIONS, STR_OPTIONS);
      break;
    case POPUP_FINGER: {
      // While a finger runs (nonzero answer) the single item 1300 reads as Cancel instead of
      // Finger.
      int running = list_hooks.popup_command ? list_hooks.popup_command(nullptr, kind, 0) : 0;
      item(menu, 1300, running ? STR_FINGER_CANCEL : STR_FINGER);
      break;
    }
    case POPUP_DCC:
    case POPUP_SERVER_LIST:
    case POPUP_FOLDER_ENTRIES:
    case POPUP_FINGER_HISTORY:
    case POPUP_DCC_CHAT_NICKS:
    case POPUP_DCC_SEND_NICKS:
      // The empty menu made above is dropped because these kinds' items come whole from the
      // command handlers. Without a menu_build hook the result is null, and showing it beeps.
      DestroyMenu(menu);
      return list_hooks.menu_build ? list_hooks.menu_build(kind) : nullptr;
    default:
      DestroyMenu(menu);
      return nullptr;
  }
  return menu;
}

int list_window_menu_show(HWND window, int kind) {
  // Kinds outside the range of this module, including -1, return 0 so the caller can handle them
  // another way. Any open shared popup is destroyed before the new one is built.
  if (kind < POPUP_CHANNELS_LIST || kind > POPUP_DCC_SEND_NICKS) return 0;
  popup_menu_destroy();
  HMENU menu = list_window_menu_build(kind);
  if (!menu) {
    sound_beep(0);
    return 1;
  }
  POINT point;
  GetCursorPos(&point);
  // TPM_RETURNCMD with TPM_NONOTIFY makes the chosen id the return value, or 0 when the menu is
  // dismissed, and no WM_COMMAND is posted. Bringing the main window to the foreground first lets
  // the menu close on a click elsewhere.
  SetForegroundWindow(main_window);
  int id = static_cast<int>(TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY,
                                           point.x, point.y, 0, main_window, nullptr));
  // The menu is destroyed before the chosen item runs. The result is 1 whether or not anything was
  // chosen.
  DestroyMenu(menu);
  if (id > 0) list_window_run(window, kind, id);
  return 1;
}

int list_window_run(HWND window, int kind, int id) {
  // The window is looked up again after the menu closes. A window without a record, a missing hook
  // or a hook answering 0 all end in a beep and a 0 result.
  if (!window_find_by_hwnd(window) || !list_hooks.popup_command ||
      !list_hooks.popup_command(window, kind, id)) {
    sound_beep(0);
    return 0;
  }
  return 1;
}

int list_window_double_click(HWND window, int window_type) {
  // Only the Links List acts: it runs POPUP_ID_FIRST of the links menu. The result is 1 even if
  // the hook reports that it did nothing.
  if (window_type != WINDOW_LINKS || !list_hooks.popup_command) return 0;
  list_hooks.popup_command(window, POPUP_LINKS_LIST, POPUP_ID_FIRST);
  return 1;
}

int list_window_command(HWND window, int id) {
  // Ids below POPUP_ID_FIRST are not popup commands and are left to the caller. The mouse menus
  // get the first chance at any other id.
  if (id < POPUP_ID_FIRST) return 0;
  int kind = popup_menu_kind;
  if (mouse_menu_command(window, kind, id)) {
    if (kind >= 0) popup_menu_destroy();
    return 1;
  }
  if (kind < 0) {
    // The "Commands" menu of the menu bar keeps its lines while it is on the bar.
    if (!popup_item_run(window, POPUP_MENUBAR, id)) return 0;
    return 1;
  }
  // Kinds above POPUP_CUSTOM are not handled here (0). For the rest the result is always 1, and
  // the popup is destroyed after the item runs or beeps.
  if (kind > POPUP_CUSTOM) return 0;
  // The timer that would destroy the popup later is cancelled, because the popup is destroyed at
  // the end of this path.
  if (main_window) KillTimer(main_window, TIMER_POPUP_DESTROY);
  // Except for the menu bar's own popup, an item is run only for the window the popup was opened
  // over; a command arriving from another window just beeps.
  if (kind != POPUP_MENUBAR && window != popup_menu_window)
    input_beep(0);
  else if (!popup_item_run(window, kind, id))
    input_beep(0);
  popup_menu_destroy();
  return 1;
}
