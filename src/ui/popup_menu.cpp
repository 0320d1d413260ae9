#include "ui/popup_menu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <shellapi.h>

#include "core/app.h"
#include "core/script_events.h"
#include "core/script_service.h"
#include "core/server_state.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/wildcard.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "ui/background.h"
#include "ui/colours.h"
#include "ui/completion.h"
#include "ui/window.h"

HMENU popup_menu_bar;
popup_sources_rec popup_sources;
int popup_menu_kind = -1;
HWND popup_menu_window;
char popup_menu_nick[91];

namespace {

constexpr int STR_COMMANDS_MENU = 3804;
constexpr int STR_POPUP_UNABLE_TO_OPEN = 3850;  // "* Unable to open '%s'"
constexpr int MENU_BAR_POSITION = 3;   // before the Window menu
// The main-area menu: "&Select...", "&None", the five styles from "&Center", "Options...".
constexpr int STR_MAIN_AREA_SELECT = 3837;
constexpr int STR_MAIN_AREA_NONE = 3838;
constexpr int STR_MAIN_AREA_CENTER = 3839;
constexpr int STR_MAIN_AREA_OPTIONS = 3881;
constexpr int FRAME_COMMAND_OPTIONS = 103;

// The lines the shown menu and the "Commands" menu were built from: their ids lead back to
// these copies, which stay until the menu is destroyed whatever happens to the files.
line_list* shown_lines;
line_list* menubar_lines;
// Built menus other than the "Commands" menu.
std::vector<HMENU> built_menus;

struct popup_entry {
  line_list* node;
  int index;
  popup_line line;
};

// Items of a custom window's lines that name its mouse events instead.
bool is_mouse_item(const std::string& text) {
  static const char* const names[] = {"mouse", "drop",    "sclick", "dclick",
                                      "uclick", "lbclick", "leave",  "rclick"};
  for (const char* name : names)
    if (_stricmp(text.c_str(), name) == 0) return true;
  return false;
}

std::vector<popup_entry> entries_of(line_list* lines, int custom) {
  std::vector<popup_entry> entries;
  int brace = 0;
  int index = 0;
  for (line_list* node = lines; node; node = node->next, index++) {
    node->w3 = 0;
    const char* text = node->text ? node->text : "";
    if (brace > 0) {
      brace = script_brace_depth(text, brace);   // a line of a command's block
      if (brace < 0) brace = 0;
      continue;
    }
    popup_line line = popup_line_parse(text);
    if (line.type == POPUP_LINE_COMMENT) continue;
    if (line.type == POPUP_LINE_ITEM) {
      brace = script_brace_depth(line.command.c_str(), 0);
      if (brace < 0) brace = 0;
      if (custom && is_mouse_item(line.text)) continue;
    }
    entries.push_back({node, index, line});
  }
  return entries;
}

// Evaluates an item text in the window, the words of the parameters as $1, $2 ...; "" when
// it is empty or fails.
std::string evaluate(const std::string& text, HWND window, const char* parameters) {
  if (text.find_first_not_of(' ') == std::string::npos) return std::string();
  char value[TEXT_MAX] = "";
  script_evaluate_with_words(window, text.c_str(), parameters, value, sizeof value);
  return value;
}

bool last_is_separator(HMENU menu) {
  int count = GetMenuItemCount(menu);
  return count > 0 && (GetMenuState(menu, static_cast<UINT>(count - 1), MF_BYPOSITION) & MF_SEPARATOR);
}

// The shown text of an item: evaluated first (so that "$style($iif(...))" can choose its
// style as the menu is built), then cut, then "$style(n)" taken off into the flags.
std::string item_text(const std::string& raw, HWND window, const char* parameters, UINT* style) {
  *style = 0;
  std::string text = evaluate(raw, window, parameters);
  if (text.empty()) return text;
  if (text.size() > static_cast<size_t>(POPUP_ITEM_TEXT_MAX)) text.resize(POPUP_ITEM_TEXT_MAX);
  *style = popup_style_apply(&text);
  return text;
}

void build_level(std::vector<popup_entry>& entries, size_t* pos, int depth, HMENU menu,
                 HWND window, const char* parameters) {
  while (*pos < entries.size()) {
    popup_entry& entry = entries[*pos];
    if (entry.line.depth < depth) return;
    if (entry.line.depth > depth) {   // not directly under a title
      (*pos)++;
      continue;
    }
    if (entry.line.type == POPUP_LINE_SEPARATOR) {
      (*pos)++;
      if (GetMenuItemCount(menu) > 0 && !last_is_separator(menu)) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    bool title = *pos + 1 < entries.size() && entries[*pos + 1].line.depth == depth + 1;
    (*pos)++;
    if (title) {
      HMENU sub = CreatePopupMenu();
      if (sub) build_level(entries, pos, depth + 1, sub, window, parameters);
      UINT style = 0;
      std::string text = item_text(entry.line.text, window, parameters, &style);
      if (!sub) continue;
      if (text.empty() || GetMenuItemCount(sub) <= 0) {
        DestroyMenu(sub);
        continue;
      }
      AppendMenuA(menu, MF_POPUP | style, reinterpret_cast<UINT_PTR>(sub), text.c_str());
      continue;
    }
    UINT style = 0;
    std::string text = item_text(entry.line.text, window, parameters, &style);
    if (text.empty()) continue;
    int id = POPUP_ID_FIRST + entry.index;
    entry.node->w3 = id;
    AppendMenuA(menu, MF_STRING | style, static_cast<UINT_PTR>(id), text.c_str());
  }
  // Separators at the end of a level go.
  while (last_is_separator(menu))
    DeleteMenu(menu, static_cast<UINT>(GetMenuItemCount(menu) - 1), MF_BYPOSITION);
}

void fill_menu(HMENU menu, line_list* lines, HWND window, const char* parameters, int custom) {
  std::vector<popup_entry> entries = entries_of(lines, custom);
  size_t pos = 0;
  while (pos < entries.size()) build_level(entries, &pos, 0, menu, window, parameters);
}

// A copy of a line for the collected list.
bool append_copy(line_list** list, const char* text) {
  line_list* added = line_list_insert(*list, text ? text : "", LINE_APPEND, 0);
  if (!added) return false;
  *list = added;
  return true;
}

// The names a "menu" definition line gives ("menu status,channel {").
bool menu_names_kind(const char* definition, const char* name) {
  const char* p = definition;
  while (*p == ' ') p++;
  p += 4;   // "menu"
  while (*p == ' ') p++;
  std::string names;
  while (*p && *p != ' ' && *p != '{') names += *p++;
  size_t start = 0;
  while (start <= names.size()) {
    size_t comma = names.find(',', start);
    if (comma == std::string::npos) comma = names.size();
    std::string one = names.substr(start, comma - start);
    if (!one.empty() && (_stricmp(one.c_str(), name) == 0 || wildcard_match(one.c_str(), name, 0)))
      return true;
    start = comma + 1;
  }
  return false;
}

// The popup lines of the "menu" definitions of the scripts that name the kind.
void collect_script_menus(line_list** list, const char* name, int* added) {
  const void* cursor = nullptr;
  while (line_list* first = popup_sources.script_menu_next ? popup_sources.script_menu_next(&cursor) : nullptr) {
    if (!first->text) continue;
    if (!menu_names_kind(first->text, name)) continue;
    int depth = script_brace_depth(first->text, 0);
    line_list* line = first->next;
    if (depth <= 0 && line && line->text) {
      const char* t = line->text;
      while (*t == ' ') t++;
      if (strcmp(t, "{") == 0) {
        depth = 1;
        line = line->next;
      }
    }
    for (; line && depth > 0; line = line->next) {
      depth = script_brace_depth(line->text ? line->text : "", depth);
      if (depth <= 0) break;   // the line that closes the definition
      if (append_copy(list, line->text)) (*added)++;
    }
  }
}

const char* kind_name(int kind) {
  static const char* const names[] = {"status", "channel", "query", "nicklist", "menubar"};
  return kind >= 0 && kind <= POPUP_MENUBAR ? names[kind] : "";
}

bool is_prefix_symbol_char(char c) {
  return c && strchr(server_features.prefix_symbols, c) != nullptr;
}

// The selected lines of a window's list box without their prefix symbols, joined by blanks
// while the whole stays within 949 characters.
std::string selected_rows(const window_rec* rec) {
  std::string joined;
  if (!rec || !rec->listbox) return joined;
  LRESULT count = SendMessageA(rec->listbox, LB_GETSELCOUNT, 0, 0);
  std::vector<int> rows;
  if (count == LB_ERR) {
    LRESULT one = SendMessageA(rec->listbox, LB_GETCURSEL, 0, 0);
    if (one != LB_ERR) rows.push_back(static_cast<int>(one));
  } else if (count > 0) {
    rows.resize(static_cast<size_t>(count));
    count = SendMessageA(rec->listbox, LB_GETSELITEMS, static_cast<WPARAM>(count),
                         reinterpret_cast<LPARAM>(rows.data()));
    rows.resize(count > 0 ? static_cast<size_t>(count) : 0);
  }
  for (int row : rows) {
    std::string text = listbox_row(rec->listbox, row);
    size_t start = 0;
    while (start < text.size() && is_prefix_symbol_char(text[start])) start++;
    text.erase(0, start);
    if (text.empty()) continue;
    size_t size = joined.size() + (joined.empty() ? 0 : 1) + text.size();
    if (size > static_cast<size_t>(IDENTIFIER_VALUE_MAX)) break;
    if (!joined.empty()) joined += ' ';
    joined += text;
  }
  return joined;
}

// Which parameters a kind's items get: the remembered nick or the list box selection.
enum { PARAMETERS_NONE, PARAMETERS_QUERY, PARAMETERS_NICKLIST };
int parameter_kind(int kind, const window_rec* rec) {
  if (kind == POPUP_QUERY) return PARAMETERS_QUERY;
  if (kind == POPUP_NICKLIST) return PARAMETERS_NICKLIST;
  if (kind == POPUP_MENUBAR) {
    const window_rec* active = window_find_by_hwnd(active_window);
    if (!active) return PARAMETERS_NONE;
    if (active->type == WINDOW_QUERY || active->type == WINDOW_NOTIFY) return PARAMETERS_QUERY;
    if (active->type == WINDOW_CHANNEL || (active->type == WINDOW_CUSTOM && active->listbox))
      return PARAMETERS_NICKLIST;
    return PARAMETERS_NONE;
  }
  if (kind == POPUP_CUSTOM && rec && rec->listbox) return PARAMETERS_NICKLIST;
  return PARAMETERS_NONE;
}

std::string parameters_of(int kind, const window_rec* rec) {
  switch (parameter_kind(kind, rec)) {
    case PARAMETERS_QUERY: {
      // The menu bar's items run for the active query's partner: a nick remembered by an
      // earlier popup may be another query's.
      const window_rec* active =
          kind == POPUP_MENUBAR ? window_find_by_hwnd(active_window) : nullptr;
      if (active && active->type == WINDOW_QUERY) return window_partner_nick(active);
      return popup_menu_nick;
    }
    case PARAMETERS_NICKLIST: {
      const window_rec* source = kind == POPUP_MENUBAR ? window_find_by_hwnd(active_window) : rec;
      return selected_rows(source);
    }
    default: return std::string();
  }
}

// The nick a query menu is being built for when it is not its window's partner (a nick
// clicked in a window's text); NULL otherwise.
const char* query_subject;

// The nick a query menu runs with: the query's or chat's partner, or the nick it is built for
// (the nick-list menu takes the list's selection when its item runs).
void remember_nick(int kind, const window_rec* rec) {
  popup_menu_nick[0] = 0;
  if (!rec) return;
  if (kind == POPUP_QUERY && query_subject) {
    str_copy(popup_menu_nick, query_subject, sizeof popup_menu_nick);
    return;
  }
  if (kind == POPUP_QUERY && rec->type == WINDOW_QUERY)
    str_copy(popup_menu_nick, window_partner_nick(rec).c_str(), sizeof popup_menu_nick);
}

void menubar_rebuild() {
  line_list_free(menubar_lines);
  menubar_lines = popup_lines_collect(POPUP_MENUBAR, nullptr);
  if (popup_menu_bar) {
    while (GetMenuItemCount(popup_menu_bar) > 0) DeleteMenu(popup_menu_bar, 0, MF_BYPOSITION);
  } else {
    popup_menu_bar = CreatePopupMenu();
    if (!popup_menu_bar) return;
  }
  std::string parameters = parameters_of(POPUP_MENUBAR, nullptr);
  // The items are evaluated knowing the menu they belong to ($menu); the kind of a menu
  // shown at the time comes back afterwards.
  int shown_kind = popup_menu_kind;
  HWND shown_window = popup_menu_window;
  popup_menu_kind = POPUP_MENUBAR;
  popup_menu_window = active_window ? active_window : status_window;
  fill_menu(popup_menu_bar, menubar_lines, active_window ? active_window : status_window,
            parameters.c_str(), 0);
  popup_menu_kind = shown_kind;
  popup_menu_window = shown_window;
  if (!frame_menu) return;
  bool attached = false;
  int count = GetMenuItemCount(frame_menu);
  for (int i = 0; i < count; i++)
    if (GetSubMenu(frame_menu, i) == popup_menu_bar) attached = true;
  if (GetMenuItemCount(popup_menu_bar) > 0) {
    if (!attached)
      InsertMenuA(frame_menu, MENU_BAR_POSITION, MF_BYPOSITION | MF_POPUP,
                  reinterpret_cast<UINT_PTR>(popup_menu_bar), string_table_get(STR_COMMANDS_MENU));
  } else {
    if (attached) RemoveMenu(frame_menu, reinterpret_cast<UINT_PTR>(popup_menu_bar), MF_BYCOMMAND);
    DestroyMenu(popup_menu_bar);
    popup_menu_bar = nullptr;
    line_list_free(menubar_lines);
    menubar_lines = nullptr;
  }
  if (main_window) DrawMenuBar(main_window);
}

}  // namespace

std::string window_partner_nick(const window_rec* rec) {
  if (!rec) return std::string();
  const char* nick = rec->name;
  // A chat or file-server window is named after its partner: "Chat nick", "Serve nick".
  if (rec->type == WINDOW_QUERY && rec->subtype != QUERY_PRIVATE) {
    if (nick[0] == '=') nick++;
    else if (!_strnicmp(nick, "Chat ", 5)) nick += 5;
    else if (!_strnicmp(nick, "Serve ", 6)) nick += 6;
  }
  return nick;
}

bool popup_menu_scripts_name(int kind) {
  const char* name = kind_name(kind);
  if (!name[0]) return false;
  const void* cursor = nullptr;
  while (line_list* first = popup_sources.script_menu_next ? popup_sources.script_menu_next(&cursor) : nullptr)
    if (first->text && menu_names_kind(first->text, name)) return true;
  return false;
}

// The menu-bar popups keep no settings of their own: their lines come from the popup files
// and the scripts, loaded after the settings, and the "Commands" menu is built from them once
// the frame exists. What an earlier load left is dropped here, so that the first build starts
// from nothing.
void popup_menu_settings_load() {
  line_list_free(menubar_lines);
  menubar_lines = nullptr;
  popup_menu_kind = -1;
  popup_menu_window = nullptr;
  popup_menu_nick[0] = 0;
}

// ---------------------------------------------------------------- popup lines

popup_line popup_line_parse(const char* text) {
  popup_line line = {POPUP_LINE_COMMENT, 0, std::string(), std::string()};
  if (!text) return line;
  while (*text == ' ' || *text == '\t') text++;
  if (!*text || *text == ';') return line;
  if (_strnicmp(text, "rem", 3) == 0 && (text[3] == 0 || text[3] == ' ')) return line;
  while (*text == '.') {
    line.depth++;
    text++;
  }
  if (strcmp(text, "-") == 0) {
    line.type = POPUP_LINE_SEPARATOR;
    return line;
  }
  line.type = POPUP_LINE_ITEM;
  int depth = 0;
  const char* colon = nullptr;
  for (const char* p = text; *p && !colon; p++) {
    if (*p == '(') depth++;
    else if (*p == ')' && depth > 0) depth--;
    else if (*p == ':' && depth == 0) colon = p;
  }
  if (colon) {
    line.text.assign(text, static_cast<size_t>(colon - text));
    const char* command = colon + 1;
    while (*command == ' ') command++;
    line.command = command;
  } else {
    line.text = text;
  }
  return line;
}

UINT popup_style_apply(std::string* text) {
  if (_strnicmp(text->c_str(), "$style(", 7) != 0) return 0;
  size_t close = text->find(')', 7);
  if (close == std::string::npos) return 0;
  int n = atoi(text->substr(7, close - 7).c_str());
  size_t rest = close + 1;
  while (rest < text->size() && (*text)[rest] == ' ') rest++;
  text->erase(0, rest);
  UINT flags = 0;
  if (n & 1) flags |= MF_CHECKED;
  if (n & 2) flags |= MF_GRAYED;
  return flags;
}

line_list* popup_lines_collect(int kind, const char* custom_name) {
  line_list* list = nullptr;
  int from_file = 0;
  if (kind >= 0 && kind < POPUP_CUSTOM)
    for (line_list* line = popup_sources.file_lines ? popup_sources.file_lines(kind) : nullptr; line;
         line = line->next)
      if (append_copy(&list, line->text)) from_file++;
  // A custom window's lines come first from its own popup file, read for this menu only.
  const window_rec* custom = kind == POPUP_CUSTOM && custom_name ? window_find_by_name(custom_name) : nullptr;
  if (custom && custom->type == WINDOW_CUSTOM && custom->custom_text[0] &&
      popup_sources.window_file_lines) {
    line_list* own = popup_sources.window_file_lines(custom->custom_text);
    for (line_list* line = own; line; line = line->next)
      if (append_copy(&list, line->text)) from_file++;
    line_list_free(own);
  }
  if (remote_enabled()) {
    line_list* scripts = nullptr;
    int from_scripts = 0;
    const char* name = kind == POPUP_CUSTOM ? (custom_name ? custom_name : "") : kind_name(kind);
    if (*name) collect_script_menus(&scripts, name, &from_scripts);
    if (from_file && from_scripts) append_copy(&list, "-");
    list = line_list_splice(list, nullptr, scripts);
  }
  return list;
}

HMENU popup_menu_from_lines(line_list* lines, HWND window, const char* parameters, int custom) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  fill_menu(menu, lines, window, parameters ? parameters : "", custom);
  return menu;
}

// ---------------------------------------------------------------- building and showing

HMENU popup_menu_build_for(HWND window, int kind) {
  popup_menu_destroy();
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return nullptr;
  remember_nick(kind, rec);
  shown_lines = popup_lines_collect(kind, rec->name);
  std::string parameters = parameters_of(kind, rec);
  // The items are evaluated knowing the menu they belong to ($menu).
  popup_menu_kind = kind;
  popup_menu_window = window;
  HMENU menu = popup_menu_from_lines(shown_lines, window, parameters.c_str(), kind == POPUP_CUSTOM);
  if (!menu) {
    popup_menu_destroy();
    return nullptr;
  }
  built_menus.push_back(menu);
  if (GetMenuItemCount(menu) <= 0) {
    popup_menu_destroy();
    return nullptr;
  }
  return menu;
}

HMENU popup_menu_build_query_for(HWND window, const char* nick) {
  query_subject = nick ? nick : "";
  HMENU menu = popup_menu_build_for(window, POPUP_QUERY);
  query_subject = nullptr;
  return menu;
}

void popup_menu_show(int kind, int) {
  if (kind == POPUP_MENUBAR) {
    menubar_rebuild();
    return;
  }
  HWND window = active_window;
  HMENU menu = popup_menu_build_for(window, kind);
  if (!menu) {
    input_beep(0);
    return;
  }
  popup_menu_track(window, menu);
}

void popup_menu_track(HWND window, HMENU menu) {
  if (main_window && GetForegroundWindow() != main_window && !IsChild(main_window, GetForegroundWindow())) {
    SetActiveWindow(main_window);
    SetForegroundWindow(main_window);
  }
  POINT point;
  GetCursorPos(&point);
  if (!menu || !TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, point.x,
                               point.y, 0, main_window ? main_window : window, nullptr))
    input_beep(0);
  window_rec* rec = window_find_by_hwnd(window);
  if (rec && window == active_window && rec->editbox && IsWindow(rec->editbox)) SetFocus(rec->editbox);
}

const char* popup_menu_kind_name() {
  static const char* const names[] = {"status", "channel", "query", "nicklist", "menubar"};
  if (popup_menu_kind >= POPUP_STATUS && popup_menu_kind <= POPUP_MENUBAR)
    return names[popup_menu_kind];
  if (popup_menu_kind == POPUP_CUSTOM) {
    window_rec* rec = window_find_by_hwnd(popup_menu_window);
    return rec ? rec->name : "";
  }
  return "";
}

void popup_menu_destroy() {
  for (HMENU menu : built_menus) DestroyMenu(menu);
  built_menus.clear();
  line_list_free(shown_lines);
  shown_lines = nullptr;
  popup_menu_kind = -1;
  popup_menu_window = nullptr;
}

HMENU popup_menu_main_area_build() {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  char text[TEXT_MAX];
  AppendMenuA(menu, MF_STRING, MAIN_AREA_SELECT, string_table_get(STR_MAIN_AREA_SELECT, text));
  AppendMenuA(menu, MF_STRING, MAIN_AREA_NONE, string_table_get(STR_MAIN_AREA_NONE, text));
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  int shown = background_main_is_set() ? background_main_style() : -1;
  for (int style = BACKGROUND_CENTER; style <= BACKGROUND_TILE; style++)
    AppendMenuA(menu, MF_STRING | (style == shown ? MF_CHECKED : MF_UNCHECKED),
                MAIN_AREA_STYLE_FIRST + style,
                string_table_get(STR_MAIN_AREA_CENTER + style - BACKGROUND_CENTER, text));
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, MAIN_AREA_OPTIONS, string_table_get(STR_MAIN_AREA_OPTIONS, text));
  return menu;
}

void popup_menu_main_area_choose(int item) {
  if (item == MAIN_AREA_SELECT) {
    background_main_select();
  } else if (item == MAIN_AREA_NONE) {
    background_main_clear();
  } else if (item >= MAIN_AREA_STYLE_FIRST + BACKGROUND_CENTER &&
             item <= MAIN_AREA_STYLE_FIRST + BACKGROUND_TILE) {
    background_main_apply(nullptr, item - MAIN_AREA_STYLE_FIRST);
  } else if (item == MAIN_AREA_OPTIONS && main_window) {
    PostMessageA(main_window, WM_COMMAND, FRAME_COMMAND_OPTIONS, 0);
  }
}

void popup_menu_main_area(LPARAM) {
  HMENU menu = popup_menu_main_area_build();
  if (!menu) return;
  if (main_window && GetForegroundWindow() != main_window) SetForegroundWindow(main_window);
  POINT point;
  GetCursorPos(&point);
  int item = static_cast<int>(TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON |
                                                       TPM_RETURNCMD | TPM_NONOTIFY,
                                             point.x, point.y, 0, main_window, nullptr));
  DestroyMenu(menu);
  if (item) popup_menu_main_area_choose(item);
}

namespace {

// What the listed items of the Window and Help menus stand for, by their place in the list.
std::vector<HWND> window_menu_windows;
std::vector<std::string> help_menu_files;

// Takes out the items (and the separator) a refresh added: their ids lie in [first, last].
void menu_items_remove(HMENU menu, UINT first, UINT last) {
  for (int i = GetMenuItemCount(menu) - 1; i >= 0; i--) {
    UINT id = GetMenuItemID(menu, i);
    if (id >= first && id <= last) DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
  }
}

// A window's name as its menu item shows it: long names end in "...".
std::string menu_window_name(const char* name) {
  constexpr size_t most = 40;
  std::string text = name ? name : "";
  if (text.size() > most) text = text.substr(0, most - 3) + "...";
  // A "&" of the name is shown, not taken as the item's key.
  std::string shown;
  for (char c : text) {
    if (c == '&') shown += '&';
    shown += c;
  }
  return shown;
}

void window_menu_fill(HMENU menu) {
  menu_items_remove(menu, POPUP_WINDOW_ITEM_FIRST, POPUP_WINDOW_ITEM_LAST);
  window_menu_windows.clear();
  for (window_rec* rec = window_list; rec; rec = rec->next) {
    if (!rec->hwnd || !IsWindow(rec->hwnd)) continue;
    if (window_menu_windows.size() >= POPUP_WINDOW_ITEM_LAST - POPUP_WINDOW_ITEM_FIRST) break;
    if (window_menu_windows.empty())
      AppendMenuA(menu, MF_SEPARATOR, POPUP_WINDOW_ITEM_LAST, nullptr);
    window_menu_windows.push_back(rec->hwnd);
    char text[TEXT_MAX];
    snprintf(text, sizeof text, "&%d %s", static_cast<int>(window_menu_windows.size()),
             menu_window_name(rec->name).c_str());
    UINT flags = MF_STRING | (rec->hwnd == active_window ? MF_CHECKED : 0);
    AppendMenuA(menu, flags,
                POPUP_WINDOW_ITEM_FIRST + static_cast<UINT>(window_menu_windows.size() - 1), text);
  }
}

void help_menu_fill(HMENU menu) {
  menu_items_remove(menu, POPUP_HELP_ITEM_FIRST, POPUP_HELP_ITEM_LAST);
  help_menu_files.clear();
  for (const char* pattern : {"%s*.hlp", "%s*.txt", "%s*.htm", "%s*.chm"}) {
    char mask[MAX_PATH + 8];
    snprintf(mask, sizeof mask, pattern, program_folder);
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(mask, &found);
    if (find == INVALID_HANDLE_VALUE) continue;
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      if (help_menu_files.size() >= POPUP_HELP_ITEM_LAST - POPUP_HELP_ITEM_FIRST) break;
      if (help_menu_files.empty()) AppendMenuA(menu, MF_SEPARATOR, POPUP_HELP_ITEM_LAST, nullptr);
      help_menu_files.push_back(found.cFileName);
      AppendMenuA(menu, MF_STRING,
                  POPUP_HELP_ITEM_FIRST + static_cast<UINT>(help_menu_files.size() - 1),
                  menu_window_name(found.cFileName).c_str());
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }
}

}  // namespace

// The Window menu lists the open windows; the Help menu the help files of the program folder.
void popup_menu_refresh_items(HMENU menu) {
  if (!menu) return;
  if (menu == frame_submenus[3]) window_menu_fill(menu);
  if (menu == frame_submenus[4]) help_menu_fill(menu);
}

int popup_menu_listed_item(int id) {
  if (id >= POPUP_WINDOW_ITEM_FIRST && id < POPUP_WINDOW_ITEM_LAST) {
    size_t index = static_cast<size_t>(id - POPUP_WINDOW_ITEM_FIRST);
    if (index >= window_menu_windows.size()) return 1;
    HWND window = window_menu_windows[index];
    // The window may have closed since the menu was filled.
    if (window_find_by_hwnd(window)) window_show(window, 1);
    return 1;
  }
  if (id >= POPUP_HELP_ITEM_FIRST && id < POPUP_HELP_ITEM_LAST) {
    size_t index = static_cast<size_t>(id - POPUP_HELP_ITEM_FIRST);
    if (index >= help_menu_files.size()) return 1;
    char path[MAX_PATH + 8];
    snprintf(path, sizeof path, "%s%s", program_folder, help_menu_files[index].c_str());
    HINSTANCE opened = ShellExecuteA(main_window, "open", path, nullptr, program_folder,
                                     SW_SHOWNORMAL);
    if (reinterpret_cast<INT_PTR>(opened) <= 32 && status_window) {
      char format[TEXT_MAX], text[TEXT_MAX + MAX_PATH];
      snprintf(text, sizeof text, string_table_get(STR_POPUP_UNABLE_TO_OPEN, format), path);
      window_print(status_window, text, colour_info);
    }
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------- running an item

int popup_item_run(HWND window, int kind, int id) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return 0;
  line_list* lines = kind == POPUP_MENUBAR ? menubar_lines : shown_lines;
  line_list* line = lines;
  while (line && line->w3 != id) line = line->next;
  if (!line) return 0;
  popup_line parsed = popup_line_parse(line->text);
  // The command and the lines of its block, as a list of their own.
  line_list* block = nullptr;
  if (!append_copy(&block, parsed.command.c_str())) return 0;
  int depth = script_brace_depth(parsed.command.c_str(), 0);
  for (line_list* next = line->next; next && depth > 0; next = next->next) {
    depth = script_brace_depth(next->text ? next->text : "", depth);
    append_copy(&block, next->text);
  }
  std::string parameters = parameters_of(kind, rec);
  HWND target = window;
  if (rec->type == WINDOW_NOTIFY && parameter_kind(kind, rec) == PARAMETERS_QUERY) target = status_window;
  script_run_block(target, block, parameters.c_str(), COMMAND_MODE_COMMAND);
  line_list_free(block);
  return 1;
}
