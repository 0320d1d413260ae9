// Double-click actions and mouse dispatch: the five double-click commands of [clicks] and
// the double-clicks and right-clicks of text areas and list boxes.
#pragma once
#include <windows.h>

#include <string>

struct window_rec;

// The double-click commands, in the order of their keys in [clicks].
enum {
  CLICKS_STATUS = 0,     // "status": the Status window
  CLICKS_QUERY = 1,      // "query": query and chat windows, nicks of the message history
  CLICKS_CHANNEL = 2,    // "channel": a channel window's text
  CLICKS_NICKLIST = 3,   // "nicklist": a nick of a nick list or a nick link in a channel
  CLICKS_NOTIFY = 4,     // "notify": a nick of the Notify List window or of the notify list
  CLICKS_COUNT = 5,
};
constexpr int CLICKS_COMMAND_SIZE = 260;
extern char clicks_commands[CLICKS_COUNT][CLICKS_COMMAND_SIZE];

// Reads [clicks] at start-up; an empty command takes its default ("/lusers", "/whois $1",
// "/channel", "/query $1", and the query command for "notify").
void clicks_load();
// Writes the five keys.
void clicks_save();
// Runs a double-click command in the window with the clicked name as its parameter text
// ($1; the name is never evaluated). 1 when a command ran (an empty one does not).
int clicks_run(HWND window, int which, const char* name);

// Double-click in a text area at a client position; 1 when a command ran.
int clicks_window_dblclick(window_rec* rec, LPARAM position);
// Double-click in a window's list box (the LBN_DBLCLK notification); 1 when handled.
int clicks_listbox_dblclick(window_rec* rec, int notification);
// Right-click dispatcher: the window's popup menu; 1 when handled.
int clicks_text_mouse(HWND window, LPARAM position);
// A right button going down on a window's title bar (WM_NCRBUTTONDOWN with its hit-test
// code): the window's popup menu, when the rule below allows it and the window has one; 1
// when handled (0 leaves the click to the system's own title-bar handling).
int clicks_titlebar_menu(HWND window, LRESULT hit);
// WM_CONTEXTMENU at a screen position: 1 when it comes from a title-bar click whose menu
// clicks_titlebar_menu has shown already (the system's menu must not follow it).
int clicks_titlebar_context(HWND window, LPARAM screen_position);
// The rule: a click on the caption (hit test HTCAPTION) shows the window's menu, with Shift
// held always, without Shift only while "Titlebar right-click needs shift key" is off.
int clicks_titlebar_shows_menu(LRESULT hit, int shift_held, int needs_shift);
// The text of a list box's line; "" when there is none.
std::string listbox_line_text(HWND box, int index);
// The text "x,y" of a client position, the parameter of a custom window's mouse items.
const char* clicks_point_text(LPARAM position);

// Mouse items of a custom window's popup lines, with their event numbers.
enum { MOUSE_ITEM_DCLICK = 1, MOUSE_ITEM_SCLICK = 3, MOUSE_ITEM_MOUSE = 4, MOUSE_ITEM_UCLICK = 6,
       MOUSE_ITEM_LEAVE = 8 };
// Runs a custom window's mouse item (its popup line named "dclick", "sclick", "mouse",
// "uclick" or "leave") with the parameter text. 1 when the window has that item.
int text_window_mouse_select(window_rec* rec, int item, const char* parameters);
