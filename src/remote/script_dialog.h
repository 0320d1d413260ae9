// Custom script dialogs: dialog tables in the script files, the dialogs built from them, the
// DIALOG event, /dialog, /did, /didtok, $dialog, $did, $didwm and $didtok.
#pragma once
#include <windows.h>
#include <cstddef>

// Gives the modeless script dialogs a turn at a message; 1 when one took it.
int script_dialog_pump(MSG* message);
// Closes every script dialog (shut-down).
void script_dialog_close_all();

// ---- dialog tables
// The keyword of a table line.
enum script_dialog_keyword {
  SDK_NONE = 0, SDK_TITLE, SDK_ICON, SDK_SIZE, SDK_OPTION, SDK_TEXT, SDK_LINK, SDK_EDIT,
  SDK_BUTTON, SDK_CHECK, SDK_RADIO, SDK_BOX, SDK_SCROLL, SDK_LIST, SDK_COMBO, SDK_ICON_CONTROL,
  SDK_TAB, SDK_MENU, SDK_ITEM,
};
// Option bits of a control line (the common ones and each keyword's own).
enum : unsigned long long {
  SDO_HIDE = 1ull << 0, SDO_DISABLE = 1ull << 1, SDO_GROUP = 1ull << 2, SDO_RESULT = 1ull << 3,
  SDO_TAB = 1ull << 4, SDO_CENTER = 1ull << 5, SDO_RIGHT = 1ull << 6, SDO_READ = 1ull << 7,
  SDO_MULTI = 1ull << 8, SDO_PASS = 1ull << 9, SDO_RETURN = 1ull << 10, SDO_HSBAR = 1ull << 11,
  SDO_VSBAR = 1ull << 12, SDO_AUTOHS = 1ull << 13, SDO_AUTOVS = 1ull << 14,
  SDO_LIMIT = 1ull << 15, SDO_DEFAULT = 1ull << 16, SDO_OK = 1ull << 17,
  SDO_CANCEL = 1ull << 18, SDO_3STATE = 1ull << 19, SDO_LEFT = 1ull << 20,
  SDO_PUSH = 1ull << 21, SDO_TOP = 1ull << 22, SDO_BOTTOM = 1ull << 23, SDO_HORIZ = 1ull << 24,
  SDO_RANGE = 1ull << 25, SDO_EXTSEL = 1ull << 26, SDO_SORT = 1ull << 27, SDO_SIZE = 1ull << 28,
  SDO_DROP = 1ull << 29, SDO_EDIT = 1ull << 30, SDO_NOBORDER = 1ull << 31,
  SDO_DBU = 1ull << 32, SDO_PIXELS = 1ull << 33,
};
constexpr int SCRIPT_DIALOG_TEXT_MAX = 949;
constexpr int SCRIPT_DIALOG_ID_OFFSET = 6000;   // window id = table id + 6000
constexpr int SCRIPT_DIALOG_ID_MAX = 3000;
constexpr int SCRIPT_DIALOG_NOT_GIVEN = 65535;  // a position or size the table leaves open
constexpr int SCRIPT_DIALOG_TABS = 40;

// One line of a table as read (texts not evaluated yet).
struct script_dialog_item {
  int keyword;                          // SDK_*
  char text[SCRIPT_DIALOG_TEXT_MAX + 1];  // the quoted text (title, label, file ...)
  char id_text[64];                     // the id field as written
  int id;                               // the id, 0 when the line has none
  int x, y, w, h;                       // SCRIPT_DIALOG_NOT_GIVEN when absent
  int parent;                           // menus and items: the menu they go in (0 the bar)
  unsigned long long options;           // SDO_*
  int tab;                              // the "tab" option's page id
  int limit;                            // "limit" N
  int range_low, range_high;            // "range" low high
  int icon_index;                       // dialog icon: the index in its file
};

// Table errors (parse results).
enum {
  SDERR_NONE = 0, SDERR_INVALID_ID, SDERR_DUPLICATE_ID, SDERR_ICON, SDERR_PREFIX,
  SDERR_NO_SIZE, SDERR_NO_OK_CANCEL, SDERR_EMPTY_LINE,
};

// Reads the next field of a table line: blanks skipped, a quoted text runs to its closing
// quote, fields end at ",". The field (quotes removed) goes to out; *quoted is set for a
// quoted field. 0 when nothing is left.
int script_dialog_field_next(const char** cursor, char* out, size_t size, int* quoted);
// Reads one table line into item. Returns SDERR_NONE, SDERR_EMPTY_LINE for a blank or
// comment line, SDERR_PREFIX for an unknown keyword (its word into item->text) or
// SDERR_INVALID_ID for an id outside 1 to 3000 (the id as written into item->id_text).
int script_dialog_line_parse(const char* line, script_dialog_item* item);

struct script_dialog_control {
  int id;                  // the table id
  int keyword;             // SDK_*
  HWND window;
  int tab_slot;            // 0 to 39; SCRIPT_DIALOG_TABS when on no tab
  int visible;             // created visible
  unsigned long long options;
  int edited;              // the user changed the edit field since its text was set
  HICON icon;              // icon controls: the icon shown, or
  HBITMAP picture;         // the picture shown, of this size
  int picture_w, picture_h;
  int hover;               // links: the mouse is over it (it is drawn underlined)
  script_dialog_control* next;
};

struct script_dialog_menu {
  HMENU menu;
  int id;
  script_dialog_menu* next;
};

struct script_dialog_tab {
  int id;                  // 0: free slot
  char text[41];
};

struct script_dialog_rec {
  char name[100];
  char table[100];
  HWND window;
  HWND owner;
  int x, y, w, h;
  int pixels;              // "option pixels"
  char title[SCRIPT_DIALOG_TEXT_MAX + 1];
  char event_name[32];     // $devent
  int control_id;          // $did of the current event
  int modal;
  char result[SCRIPT_DIALOG_TEXT_MAX + 1];
  char* modal_result;      // where a modal dialog leaves its result when it ends
  int ok_id, cancel_id, result_id, default_id;
  script_dialog_tab tabs[SCRIPT_DIALOG_TABS];
  HWND tab_window;         // the tab control
  int tab_selected;        // the slot shown
  script_dialog_control* controls;
  HMENU menu_bar;
  script_dialog_menu* menus;
  HICON icon;
  HFONT link_font;         // the underlined font of a link under the mouse
  int busy;
  int ended;               // ok / cancel / -x already ended it
  script_dialog_item* items;   // the table read for the window (freed after creation)
  int item_count;
  struct script_file_rec* file;  // the file of the table
  script_dialog_rec* next;
};

extern script_dialog_rec* script_dialog_list;
// The dialog of the DIALOG event being raised.
extern script_dialog_rec* script_dialog_current;

script_dialog_rec* script_dialog_new(const char* name, const char* table);
void script_dialog_free(script_dialog_rec* dialog);
script_dialog_rec* script_dialog_find(const char* name);
script_dialog_rec* script_dialog_find_by_hwnd(HWND window);
int script_dialog_is_valid(const script_dialog_rec* dialog);
script_dialog_control* script_dialog_control_by_hwnd(script_dialog_rec* dialog, HWND window);
script_dialog_control* script_dialog_control_by_id(script_dialog_rec* dialog, int id);

// Reads the table named dialog->table from the loaded script files into dialog->items and
// checks it (size, ids, ok/cancel). 0 done; else the error is the script error text.
// `who` names the caller in the messages of the table ("$dialog").
int script_dialog_table_parse(script_dialog_rec* dialog);
// Checks and reads table lines given directly (the lines of a block, without its braces).
// SDERR_* and, on error, the text that goes with it into detail.
int script_dialog_table_check(const char* const* lines, int count, script_dialog_item** items_out,
                              int* count_out, char* detail, size_t detail_size);
// Opens the window of a dialog whose table was read. Modal: runs until it ends and returns
// 1; modeless: 1 once shown. 0 when the window could not be made.
int script_dialog_open(script_dialog_rec* dialog, int modal);
// Raises DIALOG for an event of a control (id 0 the dialog itself).
void script_dialog_event(script_dialog_rec* dialog, const char* event, int control_id);
// Ends a dialog: modal dialogs leave their loop, modeless ones are destroyed.
void script_dialog_end(script_dialog_rec* dialog);

INT_PTR CALLBACK script_dialog_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The event identifiers of a dialog event ($dname, $devent, $did); 1 when out holds a value.
int script_dialog_event_value(const char* name, const script_dialog_rec* dialog, char* out,
                              size_t size);

struct line_list;
struct script_file_rec;
// Commands (handler convention: commands/command_common.h).
int cmd_dialog(char** argv, char* a, char* b, line_list* locals, script_file_rec* file);
int cmd_did(char** argv, char* a, char* b, int code);

#include "script/identifier.h"
// Identifier handlers (convention: script/identifier.h).
int id_dialog(ID_HANDLER_ARGS);
int id_did(ID_HANDLER_ARGS);
int id_didwm(ID_HANDLER_ARGS);
int id_didtok(ID_HANDLER_ARGS);
