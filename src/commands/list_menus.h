// The list windows' menus whose commands reach past the window system: the DCC windows'
// menu (request modes, the file-type ignore and the DCC Server), the server list's menu, the
// Channels Folder's entries, the finger history and the DCC Chat and Send nick menus.
#pragma once
#include <windows.h>

// Builds the menu of a kind (POPUP_DCC, POPUP_SERVER_LIST, POPUP_FOLDER_ENTRIES,
// POPUP_FINGER_HISTORY, POPUP_DCC_CHAT_NICKS, POPUP_DCC_SEND_NICKS of ui/list_windows.h);
// NULL for another kind or a menu without items. The history menus list their addresses or
// nicks newest first; the chosen one is fingered, or offered a DCC Chat or Send.
HMENU list_menus_build(int kind);
// Runs a chosen item of such a menu; 1 when it did something, 0 when the kind or id is not
// one of them (the caller beeps).
int list_menus_command(HWND window, int kind, int id);

// Items of the DCC menu: the Send and Chat request modes (ask, accept, ignore all), the
// file-type ignore and the DCC Server listener.
enum {
  DCC_MENU_SEND_ASK = 1300,
  DCC_MENU_SEND_ACCEPT = 1301,
  DCC_MENU_SEND_IGNORE = 1302,
  DCC_MENU_CHAT_ASK = 1303,
  DCC_MENU_CHAT_ACCEPT = 1304,
  DCC_MENU_CHAT_IGNORE = 1305,
  DCC_MENU_IGNORE_ON = 1306,
  DCC_MENU_IGNORE_OFF = 1307,
  DCC_MENU_SERVER_ON = 1308,
  DCC_MENU_SERVER_OFF = 1309,
};
// Sets what a DCC menu item names and saves the settings; 0 for an unknown id.
int dcc_menu_choose(int id);

// The server list menu: the entry whose description matches (any case, trailing blanks
// ignored) moves to the top of the server list file and becomes the current server; a
// running connection or attempt ends ("*** Disconnected", "*** Cancelled connect") and the
// connection to the chosen server starts on the reconnect timer. 0 when no entry matches.
int server_menu_connect(const char* description);

// A Channels Folder entry chosen from its menu (its number, "n%d"): joined at once when
// connected, else kept as the channel to join after connecting to the entry's server. A
// channel the lock refuses prints the lock's message. 0 when the entry does not exist.
int chanfolder_menu_join(int number);
