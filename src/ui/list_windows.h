// Popup commands and list windows.
#pragma once
#include <windows.h>

// A chosen popup item; nonzero when the id belonged to a popup.
int list_window_command(HWND window, int id);

// The built-in menus of the list windows (the URL list has its own, kind 7).
enum {
  POPUP_CHANNELS_LIST = 8,
  POPUP_LINKS_LIST = 9,
  POPUP_NOTIFY_LIST = 10,
  POPUP_FINGER = 11,
  // Menus whose items the command handlers build (list_services.menu_build): the DCC
  // windows', the server list's and the Channels Folder entries'.
  POPUP_DCC = 12,
  POPUP_SERVER_LIST = 13,
  POPUP_FOLDER_ENTRIES = 14,
  // The finger history (addresses fingered before) and the DCC nick history as menus.
  POPUP_FINGER_HISTORY = 15,
  POPUP_DCC_CHAT_NICKS = 16,
  POPUP_DCC_SEND_NICKS = 17,
};
// The kind of a list window's menu by window type; -1 when it has none here.
int list_window_menu_kind(int window_type);
// The menu a right click on a toolbar button shows: the server list on Connect, the
// Channels Folder's entries on its button, the finger history on Finger, the DCC nick history
// on DCC Send and DCC Chat. -1 for the other positions.
int list_window_toolbar_menu_kind(int position);
// Builds and shows the menu of a kind for a list window; 1 when shown.
int list_window_menu_show(HWND window, int kind);
// The built menu of a kind (the caller destroys it).
HMENU list_window_menu_build(int kind);
// Runs a chosen item of a list window's menu (beeps when it does nothing).
int list_window_run(HWND window, int kind, int id);
// A double click in a list window of this module ("&Connect to server" in the Links List).
int list_window_double_click(HWND window, int window_type);
// Ids of the notify list's items.
enum { NOTIFY_MENU_SHOW_ALL = 1296, NOTIFY_MENU_UPDATE = 1298, NOTIFY_MENU_OPTIONS = 1299 };

// Services of the interpreter and the command handlers that the list windows and the
// channel lists use. The command handlers' module fills them in when the program starts;
// a service left empty is simply not used.
struct list_services {
  // Wildcard match of the interpreter (case_sensitive 0 folds letters).
  int (*match)(const char* mask, const char* text, int case_sensitive);
  // Remembers a channel joined with window flags (1 minimised) until its JOIN.
  void (*join_pending_add)(const char* channel, int flags);
  // Runs a fixed command line in a window with the given text as its parameters ($1-): the
  // text is never evaluated, so "$" and "%" in it stay as they are.
  int (*run_fixed)(HWND window, const char* command, const char* parameters);
  // Connects to a server by name (the /server command without switches).
  void (*connect_server)(const char* server);
  // The commands of the list windows' own menus (channels list, links list, notify list,
  // Finger window, channels folder entries); 1 when the kind was one of them.
  int (*popup_command)(HWND window, int kind, int id);
  // Builds the menu of a kind whose items come from the command handlers' side (the DCC,
  // server list, folder entry, finger history and DCC nick menus); NULL when it has none.
  HMENU (*menu_build)(int kind);
};
extern list_services list_hooks;
