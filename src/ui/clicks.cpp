/*
 * Turns mouse events in the client's windows into actions. Double-clicks run one of the five
 * commands in clicks_commands, which clicks_load fills from [clicks] and clicks_save writes back,
 * or a custom window's mouse item. Right-clicks in text areas, list boxes and title bars open the
 * popup menu chosen from the window's type. Entry points that start from a handle look the record
 * up through window_find_by_hwnd, and each returns 1 when it handled the event, so the caller can
 * skip its default processing. The two title-bar functions share one Shift rule, so the menu and
 * the suppression of the system menu always agree.
 */
#include "ui/clicks.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/app.h"
#include "core/line_list.h"
#include "core/script_service.h"
#include "core/server_state.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "ui/hotlink.h"
#include "ui/list_windows.h"
#include "ui/popup_menu.h"
#include "ui/url_list.h"

// Indexed by the CLICKS_ constants; each entry is a NUL-terminated command of at most
// CLICKS_COMMAND_SIZE - 1 characters.
char clicks_commands[CLICKS_COUNT][CLICKS_COMMAND_SIZE];

namespace {

// In the order of the CLICKS_ enum, so click_keys[i] is the [clicks] key of clicks_commands[i].
const char* const click_keys[CLICKS_COUNT] = {"status", "query", "channel", "nicklist", "notify"};

// The kind of the right-click menu at a client position of a window; -1 when the window has
// none (the other list windows' own menus come with those windows).
int popup_kind_at(const window_rec* rec, POINT point, bool* over_list) {
  *over_list = false;
  // The list box counts only while it is shown; a hidden one leaves the point to the window's own
  // menu below.
  if (rec->listbox && IsWindowVisible(rec->listbox)) {
    RECT rect;
    GetWindowRect(rec->listbox, &rect);
    // The list box's screen rectangle is mapped corner by corner into the window's client
    // coordinates, the space of point.
    MapWindowPoints(nullptr, rec->hwnd, reinterpret_cast<POINT*>(&rect), 2);
    if (PtInRect(&rect, point)) {
      *over_list = true;
      if (rec->type == WINDOW_CHANNEL) return POPUP_NICKLIST;
      if (rec->type == WINDOW_CUSTOM) return POPUP_CUSTOM;
      if (rec->type == WINDOW_URL_LIST) return POPUP_URL_LIST;
      // Any other window type with a list box takes the kind its list-window module reports.
      return list_window_menu_kind(rec->type);
    }
  }
  switch (rec->type) {
    case WINDOW_STATUS: return POPUP_STATUS;
    case WINDOW_CHANNEL: return POPUP_CHANNEL;
    case WINDOW_QUERY: return POPUP_QUERY;
    case WINDOW_CUSTOM: return POPUP_CUSTOM;
    case WINDOW_URL_LIST: return POPUP_URL_LIST;
    // The Finger window and the Links List shown as text: their menu over the text.
    case WINDOW_DCC:
    case WINDOW_FINGER:
    case WINDOW_LINKS: return list_window_menu_kind(rec->type);
    default: return -1;
  }
}

// With "Right-click in listbox selects line": the line under a client point of the window
// is selected (alone, unless it is selected already).
void listbox_select_at(const window_rec* rec, POINT point) {
  if (!option_get(OPT_LISTBOX_RCLICK_SELECTS)) return;
  POINT in_box = point;
  MapWindowPoints(rec->hwnd, rec->listbox, &in_box, 1);
  LRESULT hit = SendMessageA(rec->listbox, LB_ITEMFROMPOINT, 0, MAKELPARAM(in_box.x, in_box.y));
  // LB_ERR, or a nonzero high word, means the point is outside the box's client area, so nothing
  // is selected.
  if (hit == LB_ERR || HIWORD(hit)) return;
  int row = LOWORD(hit);
  // An already selected row keeps the whole current selection, so a menu command can act on
  // several lines.
  if (SendMessageA(rec->listbox, LB_GETSEL, static_cast<WPARAM>(row), 0) > 0) return;
  // Index -1 clears every selection so that the clicked row is then selected alone; the caret
  // moves to it as well.
  SendMessageA(rec->listbox, LB_SETSEL, FALSE, -1);
  SendMessageA(rec->listbox, LB_SETSEL, TRUE, row);
  SendMessageA(rec->listbox, LB_SETCARETINDEX, static_cast<WPARAM>(row), FALSE);
}

}  // namespace

std::string listbox_line_text(HWND box, int index) {
  LRESULT length = SendMessageA(box, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == LB_ERR || length < 0) return std::string();
  // One byte more than the length holds LB_GETTEXT's terminating NUL; the resize then drops it and
  // anything after an early NUL.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendMessageA(box, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text[0]));
  text.resize(strlen(text.c_str()));
  return text;
}

void clicks_load() {
  for (int i = 0; i < CLICKS_COUNT; i++)
    GetPrivateProfileStringA("clicks", click_keys[i], "", clicks_commands[i], CLICKS_COMMAND_SIZE,
                             ini_path);
  static const char* const defaults[] = {"/lusers", "/whois $1", "/channel", "/query $1"};
  // The first four slots take defaults[i] in enum order: status, query, channel, nicklist.
  for (int i = 0; i < CLICKS_NOTIFY; i++)
    if (!clicks_commands[i][0]) str_copy(clicks_commands[i], defaults[i], CLICKS_COMMAND_SIZE);
  // Runs after the defaults, so an unset "notify" copies the query command even when that is
  // itself the default "/query $1".
  if (!clicks_commands[CLICKS_NOTIFY][0])
    str_copy(clicks_commands[CLICKS_NOTIFY], clicks_commands[CLICKS_QUERY], CLICKS_COMMAND_SIZE);
}

void clicks_save() {
  for (int i = 0; i < CLICKS_COUNT; i++) ini_write("clicks", click_keys[i], clicks_commands[i], ini_path);
}

int clicks_run(HWND window, int which, const char* name) {
  // An out-of-range index, an empty command or a destroyed window runs nothing and returns 0.
  if (which < 0 || which >= CLICKS_COUNT || !clicks_commands[which][0] || !IsWindow(window)) return 0;
  // A copy: the command may change the settings it came from.
  char command[CLICKS_COMMAND_SIZE];
  str_copy(command, clicks_commands[which], sizeof command);
  // An empty name is passed as no parameter text at all.
  script_run_line(window, command, name && name[0] ? name : nullptr, COMMAND_MODE_COMMAND);
  return 1;
}

int clicks_window_dblclick(window_rec* rec, LPARAM position) {
  if (!rec || !rec->hwnd) return 0;
  HWND window = rec->hwnd;
  // A link under the pointer takes the double-click first; the window's own command runs only when
  // the hotlink handler declines it.
  if (hotlink_mouse(window, position, HOTLINK_DOUBLE_CLICK)) return 1;
  // The record is fetched again from the handle after the link handler has run; a window without
  // one returns 0.
  rec = window_find_by_hwnd(window);
  if (!rec) return 0;
  switch (rec->type) {
    case WINDOW_STATUS: return clicks_run(window, CLICKS_STATUS, nullptr);
    case WINDOW_CHANNEL: return clicks_run(window, CLICKS_CHANNEL, rec->name);
    case WINDOW_QUERY: {
      std::string nick = window_partner_nick(rec);
      return clicks_run(window, CLICKS_QUERY, nick.c_str());
    }
    case WINDOW_CUSTOM:
      // A custom window's "dclick" item receives the client position as "x,y", for example
      // "12,40".
      return text_window_mouse_select(rec, MOUSE_ITEM_DCLICK, clicks_point_text(position));
    default: return 0;
  }
}

int clicks_listbox_dblclick(window_rec* rec, int notification) {
  if (!rec || !rec->listbox || notification != LBN_DBLCLK) return 0;
  HWND window = rec->hwnd;
  // The caret index is the row the double-click fell on; LB_ERR or a negative value means the box
  // has no current row.
  LRESULT caret = SendMessageA(rec->listbox, LB_GETCARETINDEX, 0, 0);
  if (caret == LB_ERR || caret < 0) return 0;
  std::string line = listbox_line_text(rec->listbox, static_cast<int>(caret));
  switch (rec->type) {
    case WINDOW_CHANNEL: {
      const char* nick = line.c_str();
      while (*nick && is_prefix_symbol(nick)) nick++;
      return *nick ? clicks_run(window, CLICKS_NICKLIST, nick) : 0;
    }
    case WINDOW_CHANNELS_LIST: {
      // " channel\tusers\ttopic": the name without the blank before it.
      size_t start = line.find_first_not_of(' ');
      // Worked: " #a\t5\ttopic" gives start 1 and a tab at 3, so the channel is "#a"; a line with
      // no tab keeps everything after the blanks.
      std::string channel = start == std::string::npos ? std::string() : line.substr(start, line.find('\t') - start);
      if (channel.empty()) return 0;
      script_run_line(window, "/join $1", channel.c_str(), COMMAND_MODE_COMMAND);
      return 1;
    }
    case WINDOW_URL_LIST:
      url_list_double_click(window);
      return 1;
    case WINDOW_LINKS:
      return list_window_double_click(window, rec->type);
    case WINDOW_NOTIFY: {
      // The nick is the line's first word, up to the first blank, or the whole line when it has
      // none.
      std::string nick = line.substr(0, line.find(' '));
      return nick.empty() ? 0 : clicks_run(window, CLICKS_NOTIFY, nick.c_str());
    }
    case WINDOW_CUSTOM: {
      char number[16];
      // The custom window's item gets the row's 1-based number, so caret 0 passes "1".
      snprintf(number, sizeof number, "%d", static_cast<int>(caret) + 1);
      return text_window_mouse_select(rec, MOUSE_ITEM_DCLICK, number);
    }
    default: return 0;
  }
}

namespace {

// The window's popup menu of that kind, or a beep when it has none.
void popup_show_or_beep(HWND window, int kind) {
  HMENU menu = popup_menu_build_for(window, kind);
  // A null menu means the window has nothing of this kind, so the user hears a beep instead of
  // getting an empty menu.
  if (!menu) {
    sound_beep(0);
    return;
  }
  popup_menu_track(window, menu);
}

}  // namespace

int clicks_text_mouse(HWND window, LPARAM position) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return 0;
  HWND capture = GetCapture();
  // While another window holds the mouse capture, the right-click belongs to it and nothing is
  // handled here.
  if (capture && capture != window) return 0;
  // LOWORD and HIWORD are cast to short so that positions left of or above the client area stay
  // negative.
  POINT point = {static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
  if (PtInRect(&rec->text_rect, point) && hotlink_mouse(window, position, HOTLINK_RIGHT_CLICK))
    return 1;
  bool over_list = false;
  int kind = popup_kind_at(rec, point, &over_list);
  if (kind < 0) return 0;
  // The row is selected before the menu opens, so the menu's commands see the clicked line.
  if (over_list) listbox_select_at(rec, point);
  if (kind == POPUP_URL_LIST) {
    url_list_menu_show(window);
    return 1;
  }
  // A list window that shows its own menu for this kind ends here; any other window falls back to
  // the shared popup menu.
  if (list_window_menu_show(window, kind)) return 1;
  popup_show_or_beep(window, kind);
  return 1;
}

int clicks_titlebar_shows_menu(LRESULT hit, int shift_held, int needs_shift) {
  // Worked: with needs_shift 1, HTCAPTION shows the menu only while shift_held is set; with
  // needs_shift 0 it always does; any other hit code gives 0.
  return hit == HTCAPTION && (shift_held || !needs_shift) ? 1 : 0;
}

namespace {

int titlebar_rule(LRESULT hit) {
  // GetKeyState is negative while Shift is down; the option is read on each click, so a change to
  // it takes effect at once.
  return clicks_titlebar_shows_menu(hit, GetKeyState(VK_SHIFT) < 0,
                                    option_get(OPT_TITLEBAR_NEEDS_SHIFT));
}

}  // namespace

int clicks_titlebar_menu(HWND window, LRESULT hit) {
  window_rec* rec = window_find_by_hwnd(window);
  // The Shift rule is checked before the type, so a refused click always falls through to the
  // system.
  if (!rec || !titlebar_rule(hit)) return 0;
  int kind;
  switch (rec->type) {
    case WINDOW_STATUS: kind = POPUP_STATUS; break;
    case WINDOW_CHANNEL: kind = POPUP_CHANNEL; break;
    case WINDOW_QUERY: kind = POPUP_QUERY; break;
    case WINDOW_CUSTOM: kind = POPUP_CUSTOM; break;
    default: return 0;   // the list and transfer windows keep the system's menu
  }
  popup_show_or_beep(window, kind);
  return 1;
}

int clicks_titlebar_context(HWND window, LPARAM screen_position) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return 0;
  if (rec->type != WINDOW_STATUS && rec->type != WINDOW_CHANNEL && rec->type != WINDOW_QUERY &&
      rec->type != WINDOW_CUSTOM)
    return 0;
  // WM_NCHITTEST turns the screen position back into a hit-test code, and the same rule then
  // decides, so this returns 1 exactly when clicks_titlebar_menu would have shown the menu.
  return titlebar_rule(SendMessageA(window, WM_NCHITTEST, 0, screen_position));
}

const char* clicks_point_text(LPARAM position) {
  // One static buffer: each call overwrites the previous text, so callers must use it before
  // calling again.
  static char text[32];
  snprintf(text, sizeof text, "%d,%d", static_cast<short>(LOWORD(position)),
           static_cast<short>(HIWORD(position)));
  return text;
}

int text_window_mouse_select(window_rec* rec, int item, const char* parameters) {
  if (!rec || rec->type != WINDOW_CUSTOM || !rec->hwnd) return 0;
  const char* name;
  switch (item) {
    case MOUSE_ITEM_DCLICK: name = "dclick"; break;
    case MOUSE_ITEM_SCLICK: name = "sclick"; break;
    case MOUSE_ITEM_MOUSE: name = "mouse"; break;
    case MOUSE_ITEM_UCLICK: name = "uclick"; break;
    case MOUSE_ITEM_LEAVE: name = "leave"; break;
    default: return 0;
  }
  line_list* lines = popup_lines_collect(POPUP_CUSTOM, rec->name);
  // The item's command and the lines of its block.
  line_list* block = nullptr;
  // -1 means no item has been found yet; a value above 0 means the item's braces are still open
  // and lines go into its block.
  int depth = -1;
  for (line_list* node = lines; node; node = node->next) {
    const char* text = node->text ? node->text : "";
    if (depth > 0) {
      line_list* head = line_list_insert(block, text, LINE_APPEND, 0);
      if (head) block = head;
      // The brace depth is updated after each appended line, and the block ends when it falls back
      // to 0.
      depth = script_brace_depth(text, depth);
      if (depth <= 0) break;
      continue;
    }
    popup_line line = popup_line_parse(text);
    // Only a top-level item whose label equals the mouse item's name, ignoring case, starts the
    // block; the first such item wins.
    if (line.type != POPUP_LINE_ITEM || line.depth != 0 || _stricmp(line.text.c_str(), name))
      continue;
    line_list* head = line_list_insert(nullptr, line.command.c_str(), LINE_APPEND, 0);
    if (!head) break;
    block = head;
    depth = script_brace_depth(line.command.c_str(), 0);
    // A command that leaves no brace open is the whole block; one that opens a brace keeps
    // collecting the following lines.
    if (depth <= 0) break;
  }
  line_list_free(lines);
  if (!block) return 0;
  HWND window = rec->hwnd;
  // The parameters, a position or a line number, become the block's parameter text.
  script_run_block(window, block, parameters, COMMAND_MODE_COMMAND);
  line_list_free(block);
  return 1;
}
