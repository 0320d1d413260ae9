// Popup menus of the windows and the menu bar, built from popup lines when they are shown:
// the lines of the popup file of a kind followed by the "menu" lines of the loaded scripts
// that name the kind.
#pragma once
#include <windows.h>
#include <string>
#include "core/line_list.h"

struct window_rec;

// Reads the menu-bar popup settings at start-up.
void popup_menu_settings_load();

// Popup kinds; custom windows use their own window name (POPUP_CUSTOM).
enum { POPUP_STATUS = 0, POPUP_CHANNEL = 1, POPUP_QUERY = 2, POPUP_NICKLIST = 3, POPUP_MENUBAR = 4,
       POPUP_CUSTOM = 5 };
// Built-in menus of the mouse code: the URL List window's, and the menus of a channel or an
// address under the pointer in a text window.
enum { POPUP_URL_LIST = 7, POPUP_CHANNEL_LINK = 30, POPUP_ADDRESS_LINK = 31 };
// Item ids: 1300 + the index of the item's line in the lines the menu was built from.
constexpr int POPUP_ID_FIRST = 1300;
// An item's shown text is cut to this many characters.
constexpr int POPUP_ITEM_TEXT_MAX = 250;

// The "Commands" menu of the menu bar, or 0.
extern HMENU popup_menu_bar;
// The lines popups are built from, owned above the window system (set at start-up; an unset
// entry gives none): a popup file's lines of a kind (POPUP_*), and the first line of each
// enabled "menu" definition of the loaded scripts, in their order, one a call (cursor starts
// NULL; NULL after the last).
struct popup_sources_rec {
  line_list* (*file_lines)(int kind);
  line_list* (*script_menu_next)(const void** cursor);
  // A custom window's own popup file (the name /window gave), read afresh as a new list.
  line_list* (*window_file_lines)(const char* path);
};
extern popup_sources_rec popup_sources;
// The kind of the menu shown last (-1 when none is built), the window it was shown for, and
// the nick under it (query and nick-list menus).
extern int popup_menu_kind;
extern HWND popup_menu_window;
extern char popup_menu_nick[91];
// The nick a query-type window talks to: a query's name, a chat's or file server's partner.
std::string window_partner_nick(const window_rec* rec);
// The name of the kind of the menu being shown ($menu): "status", "channel", "query",
// "nicklist", "menubar", a custom window's name; "" when no such menu is built.
const char* popup_menu_kind_name();

// Builds the menu of a kind for the active window and shows it at the cursor; the menu-bar
// kind rebuilds the "Commands" menu of the frame.
void popup_menu_show(int kind, int flag);
// 1 when a "menu" section of the loaded scripts names the kind.
bool popup_menu_scripts_name(int kind);
// Builds the menu of a kind for a window (without showing it); 0 when it has no items.
HMENU popup_menu_build_for(HWND window, int kind);
// Builds the query menu for a window with `nick` as its subject: its items are evaluated and
// run with the nick as $1.
HMENU popup_menu_build_query_for(HWND window, const char* nick);
// Shows a built menu at the cursor; beeps when it cannot be shown.
void popup_menu_track(HWND window, HMENU menu);
// Destroys every built menu and the lines they were built from.
void popup_menu_destroy();
// WM_POPUP_MAIN_AREA: the main-area popup menu at a point of the frame: the picture of the frame's
// background ("&Select...", "&None"), its style ("&Center" to "&Tile", the one in use
// ticked) and "Options...".
void popup_menu_main_area(LPARAM point);
enum {
  MAIN_AREA_SELECT = 1,
  MAIN_AREA_NONE = 2,
  MAIN_AREA_OPTIONS = 3,
  MAIN_AREA_STYLE_FIRST = 10,   // + the style, Center (0) to Tile (4)
};
// The menu as it would be shown, and what choosing one of its items does.
HMENU popup_menu_main_area_build();
void popup_menu_main_area_choose(int item);
// Refreshes the items of the fourth or fifth drop-down menu of the frame: the open windows
// ("&%d %s") of the Window menu, the help files of the program folder in the Help menu.
void popup_menu_refresh_items(HMENU menu);
// Ids of those items (the last of each range is the separator before them).
enum {
  POPUP_HELP_ITEM_FIRST = 500,
  POPUP_HELP_ITEM_LAST = 599,
  POPUP_WINDOW_ITEM_FIRST = 800,
  POPUP_WINDOW_ITEM_LAST = 899,
};
// A chosen Window or Help item: activates the window or opens the help file ("* Unable to
// open '%s'" when it cannot be opened). 0 when the id is not one of those items.
int popup_menu_listed_item(int id);

// Runs the command of a chosen script popup item in the window: the line the id came from,
// its command after the ":" with its brace block, with the nick-list selection or the
// remembered nick as parameters. 0 when the id leads to no line.
int popup_item_run(HWND window, int kind, int id);

// ---- popup lines
enum { POPUP_LINE_COMMENT = 0, POPUP_LINE_SEPARATOR = 1, POPUP_LINE_ITEM = 2 };
struct popup_line {
  int type;
  int depth;             // the leading "." characters
  std::string text;      // an item's text (before its ":")
  std::string command;   // the command after the ":" ("" when none)
};
// Splits one popup line: comments (empty, ";", "rem"), separators ("-" after the dots) and
// items. The ":" that ends the item text is the first one outside parentheses.
popup_line popup_line_parse(const char* text);
// Strips a leading "$style(n)" with the blanks after it and returns the check (bit 1) and
// grey (bit 2) flags of n as menu flags (MF_CHECKED, MF_GRAYED).
UINT popup_style_apply(std::string* text);
// The lines for a kind: the popup file's, a "-" line, the "menu" lines of the loaded scripts
// that name the kind (custom windows: their name). A new list (the caller frees it).
line_list* popup_lines_collect(int kind, const char* custom_name);
// Builds a menu from lines, evaluated in the window with the parameters as $1-. The item of
// the line at index i gets the id 1300 + i (kept in the line's w3).
HMENU popup_menu_from_lines(line_list* lines, HWND window, const char* parameters, int custom);
