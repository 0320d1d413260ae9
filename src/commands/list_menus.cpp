/*
 * Builds the list windows' popup menus and carries out the item chosen from them. list_menus_build
 * picks a builder by menu kind, and list_menus_command answers the chosen id for the same kind.
 * The DCC menu uses the fixed DCC_MENU_* ids, which dcc_menu_choose turns back into option values.
 * The other menus number their items from POPUP_ID_FIRST by position in a list, and the choice is
 * mapped back by walking that list again, so an id stands for whatever entry holds that position
 * when it is read the second time.
 */
#include <winsock2.h>

#include "commands/list_menus.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/ids.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "dcc/dcc_common.h"
#include "dcc/chat.h"
#include "dcc/dcc_options.h"
#include "dcc/dcc_server.h"
#include "dcc/send.h"
#include "irc/chanfolder.h"
#include "irc/finger.h"
#include "irc/server.h"
#include "irc/server_list.h"
#include "script/command.h"
#include "ui/colours.h"
#include "ui/list_windows.h"
#include "ui/lock.h"
#include "ui/popup_menu.h"
#include "ui/window.h"

namespace {

// Texts of the DCC menu (string table).
enum {
  STR_DCC_SEND = 3859, STR_DCC_SHOW_GET = 3860, STR_DCC_AUTO_GET = 3861, STR_DCC_SEND_IGNORE = 3862,
  STR_DCC_CHAT = 3863, STR_DCC_SHOW_CHAT = 3864, STR_DCC_AUTO_CHAT = 3865, STR_DCC_CHAT_IGNORE = 3866,
  STR_DCC_IGNORE = 3867, STR_DCC_IGNORE_ON = 3868, STR_DCC_IGNORE_OFF = 3869, STR_DCC_SERVER = 3870,
  STR_DCC_SERVER_ON = 3871, STR_DCC_SERVER_OFF = 3872,
};
constexpr int STR_CHANNELS_LOCKED = 2224;
// Menu items show at most this many characters of a description or channel.
constexpr size_t ITEM_TEXT_MAX = 90;

// Appends one text item, with a check mark when checked; the text comes from the string table by
// its id.
void item(HMENU menu, int id, int text, bool checked) {
  AppendMenuA(menu, MF_STRING | (checked ? MF_CHECKED : 0), static_cast<UINT_PTR>(id),
              string_table_get(text));
}

// A submenu of three or two choices, the one in force checked.
void submenu(HMENU menu, int title, const int* texts, int first_id, int count, int chosen) {
  // If the submenu cannot be created, its title is left out and the rest of the menu still builds.
  HMENU sub = CreatePopupMenu();
  if (!sub) return;
  for (int i = 0; i < count; i++) item(sub, first_id + i, texts[i], i == chosen);
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), string_table_get(title));
}

HMENU dcc_menu_build() {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  static const int send[] = {STR_DCC_SHOW_GET, STR_DCC_AUTO_GET, STR_DCC_SEND_IGNORE};
  static const int chat[] = {STR_DCC_SHOW_CHAT, STR_DCC_AUTO_CHAT, STR_DCC_CHAT_IGNORE};
  static const int ignore[] = {STR_DCC_IGNORE_ON, STR_DCC_IGNORE_OFF};
  static const int server[] = {STR_DCC_SERVER_ON, STR_DCC_SERVER_OFF};
  // The option value is the index of the checked choice, and item i gets the id base + i;
  // dcc_menu_choose subtracts the same base, so the ids and the option values stay in step.
  submenu(menu, STR_DCC_SEND, send, DCC_MENU_SEND_ASK, 3, option_get(OPT_DCC_SEND_REQUEST));
  submenu(menu, STR_DCC_CHAT, chat, DCC_MENU_CHAT_ASK, 3, option_get(OPT_DCC_CHAT_REQUEST));
  // Index 0 is the "on" item and index 1 the "off" item, so the checked one follows the setting.
  submenu(menu, STR_DCC_IGNORE, ignore, DCC_MENU_IGNORE_ON, 2, dcc_settings.ignore_on ? 0 : 1);
  submenu(menu, STR_DCC_SERVER, server, DCC_MENU_SERVER_ON, 2, dcc_server_listening() ? 0 : 1);
  return menu;
}

std::string item_text(const std::string& text) {
  // Cuts the text to ITEM_TEXT_MAX characters before the ampersands are doubled, so the result can
  // be longer: "R&D" becomes "R&&D".
  std::string shown = text.substr(0, ITEM_TEXT_MAX);
  // "&" would underline the next letter: doubled, it shows as itself.
  std::string out;
  for (char c : shown) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

HMENU server_menu_build() {
  line_list* list = server_list_load(server_list_file());
  HMENU menu = list ? CreatePopupMenu() : nullptr;
  int id = POPUP_ID_FIRST;
  // The id advances for every node, including entries that fail to split, so the ids keep matching
  // list positions for server_menu_description; a skipped entry leaves a gap in the ids.
  for (const line_list* node = list; menu && node; node = node->next, id++) {
    server_entry_parts parts;
    if (!server_entry_split(node->text, &parts)) continue;
    str_trim_right(parts.description);
    AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(id), item_text(parts.description).c_str());
  }
  line_list_free(list);
  return menu;
}

HMENU folder_menu_build() {
  std::vector<std::string> entries = chanfolder_read();
  // An empty folder gives no menu, so the caller gets NULL, just as it does for an unknown kind.
  if (entries.empty()) return nullptr;
  HMENU menu = CreatePopupMenu();
  for (size_t i = 0; menu && i < entries.size(); i++) {
    char channel[TEXT_MAX];
    // Field 1 holds the channel name. The item's id is POPUP_ID_FIRST + i even when earlier
    // entries were skipped, which lets chanfolder_menu_join use id - POPUP_ID_FIRST as the entry
    // number.
    chanfolder_parse_entry(entries[i].c_str(), 1, channel, sizeof channel);
    if (!channel[0]) continue;
    AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(POPUP_ID_FIRST + static_cast<int>(i)),
                item_text(channel).c_str());
  }
  return menu;
}

// A menu of the texts of a history list, in its order (the newest first).
HMENU history_menu_build(const line_list* history) {
  HMENU menu = history ? CreatePopupMenu() : nullptr;
  int id = POPUP_ID_FIRST;
  for (const line_list* node = history; menu && node; node = node->next, id++)
    if (node->text && node->text[0])
      AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(id), item_text(node->text).c_str());
  return menu;
}

// The text of a history list shown at a menu id; "" when there is none.
std::string history_text(const line_list* history, int id) {
  // Counts ids in the same order history_menu_build used, so an empty text at a matched id gives
  // "" and the caller does nothing.
  int index = POPUP_ID_FIRST;
  for (const line_list* node = history; node; node = node->next, index++)
    if (index == id) return node->text ? node->text : "";
  return std::string();
}

// The description of the server list's entry shown at a menu id.
std::string server_menu_description(int id) {
  // Reads the server list file again for each choice, so the id picks whichever entry is now at
  // that position.
  line_list* list = server_list_load(server_list_file());
  int index = POPUP_ID_FIRST;
  std::string description;
  for (const line_list* node = list; node; node = node->next, index++) {
    server_entry_parts parts;
    if (index == id && server_entry_split(node->text, &parts)) description = parts.description;
  }
  line_list_free(list);
  return description;
}

bool same_description(const char* a, const char* b) {
  // Both sides lose their trailing blanks, so a description trimmed for the menu still matches the
  // untrimmed one in the file.
  char left[90], right[90];
  str_copy(left, a, sizeof left);
  str_copy(right, b, sizeof right);
  str_trim_right(left);
  str_trim_right(right);
  return _stricmp(left, right) == 0;
}

// A fixed command run in the Status window with the text as its parameters, never evaluated.
void run_fixed(const char* command, const char* parameters) {
  // The parameters fill $1 and $2 of the fixed command, so a channel, key or server name is passed
  // as data and is never read as command text.
  command_run_line(status_window, command, parameters, COMMAND_MODE_COMMAND, nullptr, nullptr);
}

}  // namespace

HMENU list_menus_build(int kind) {
  switch (kind) {
    case POPUP_DCC: return dcc_menu_build();
    case POPUP_SERVER_LIST: return server_menu_build();
    case POPUP_FOLDER_ENTRIES: return folder_menu_build();
    case POPUP_FINGER_HISTORY: return history_menu_build(finger_history);
    case POPUP_DCC_CHAT_NICKS:
    case POPUP_DCC_SEND_NICKS: return history_menu_build(dcc_nick_history);
    default: return nullptr;
  }
}

int list_menus_command(HWND, int kind, int id) {
  switch (kind) {
    case POPUP_DCC:
      return dcc_menu_choose(id);
    case POPUP_SERVER_LIST: {
      std::string description = server_menu_description(id);
      // An id with no entry, or an entry with an empty description, returns 0 without reading the
      // file again.
      return !description.empty() && server_menu_connect(description.c_str());
    }
    case POPUP_FOLDER_ENTRIES:
      // An id below POPUP_ID_FIRST would give a negative entry number, so it is refused here.
      return id >= POPUP_ID_FIRST && chanfolder_menu_join(id - POPUP_ID_FIRST);
    case POPUP_FINGER_HISTORY: {
      // The address is fingered as it stands: it goes to the finger client, not to a command.
      std::string address = history_text(finger_history, id);
      return !address.empty() && finger_request(address.c_str(), status_window) == 1;
    }
    case POPUP_DCC_CHAT_NICKS:
    case POPUP_DCC_SEND_NICKS: {
      std::string nick = history_text(dcc_nick_history, id);
      if (nick.empty()) return 0;
      if (kind == POPUP_DCC_CHAT_NICKS) dcc_chat_open(nick.c_str(), 0, nullptr, 0, nullptr);
      else dcc_send_start(nick.c_str(), "", 0, 0, 0);
      return 1;
    }
    default:
      return 0;
  }
}

int dcc_menu_choose(int id) {
  switch (id) {
    case DCC_MENU_SEND_ASK: case DCC_MENU_SEND_ACCEPT: case DCC_MENU_SEND_IGNORE:
      // The offset from the first item is the option value: DCC_MENU_SEND_ACCEPT (1301) - 1300
      // gives 1.
      option_set(OPT_DCC_SEND_REQUEST, id - DCC_MENU_SEND_ASK);
      break;
    case DCC_MENU_CHAT_ASK: case DCC_MENU_CHAT_ACCEPT: case DCC_MENU_CHAT_IGNORE:
      option_set(OPT_DCC_CHAT_REQUEST, id - DCC_MENU_CHAT_ASK);
      break;
    case DCC_MENU_IGNORE_ON: case DCC_MENU_IGNORE_OFF:
      dcc_settings.ignore_on = id == DCC_MENU_IGNORE_ON;
      dcc_settings_save();
      break;
    case DCC_MENU_SERVER_ON: case DCC_MENU_SERVER_OFF:
      // The flag is set before listening starts or stops, and the DCC Server settings are saved
      // afterwards.
      dcc_server_enabled = id == DCC_MENU_SERVER_ON;
      dcc_server_listen(dcc_server_enabled);
      dcc_server_settings_save();
      break;
    default:
      return 0;
  }
  // Runs only for a recognised id; an unknown id has already returned 0 without saving anything.
  settings_save();
  return 1;
}

int server_menu_connect(const char* description) {
  if (!description || !*description) return 0;
  const char* file = server_list_file();
  line_list* list = server_list_load(file);
  line_list* found = nullptr;
  for (line_list* node = list; node && !found; node = node->next) {
    server_entry_parts parts;
    if (server_entry_split(node->text, &parts) && same_description(parts.description, description))
      found = node;
  }
  if (!found) {
    line_list_free(list);
    return 0;
  }
  // The chosen entry first, the others after it in their order.
  std::string entry = found->text;
  line_list* reordered = line_list_insert(nullptr, entry.c_str(), LINE_APPEND, 0);
  for (line_list* node = list; node; node = node->next)
    if (node != found) reordered = line_list_insert(reordered, node->text, LINE_APPEND, 0);
  line_list_free(list);
  server_list_save(reordered, file);
  line_list_free(reordered);
  server_connection_rec& c = server_connection;
  // Any live connection, attempt, pending retry or lookup is closed before the chosen entry is
  // parsed.
  if (c.connected || c.connecting || c.retry_pending || c.local_lookup_pending)
    server_close_connection();
  server_entry_parse(entry.c_str());
  server_list_pick(description);
  // The connect starts on the reconnect timer's first tick, once the QUIT has gone.
  c.attempts = 0;
  c.closed = 0;
  c.reconnect_timer = 1;
  c.retry_pending = 1;
  // With neither window present the flags stay set, but no timer is started.
  HWND owner = server_notify_window ? server_notify_window : main_window;
  if (owner) SetTimer(owner, TIMER_RECONNECT, 500, nullptr);
  return 1;
}

int chanfolder_menu_join(int number) {
  std::vector<std::string> entries = chanfolder_read();
  // A negative or past-the-end number returns 0 before any field is read.
  if (number < 0 || static_cast<size_t>(number) >= entries.size()) return 0;
  char name[TEXT_MAX], key[TEXT_MAX], server[TEXT_MAX];
  chanfolder_parse_entry(entries[static_cast<size_t>(number)].c_str(), 1, name, sizeof name);
  chanfolder_parse_entry(entries[static_cast<size_t>(number)].c_str(), 3, key, sizeof key);
  chanfolder_parse_entry(entries[static_cast<size_t>(number)].c_str(), 4, server, sizeof server);
  if (!name[0]) return 0;
  std::string channel = chanfolder_channel_name(name);
  // A refused channel still counts as handled and returns 1; the lock message goes to the Status
  // window only if that window exists.
  if (lock_channel_refused(channel.c_str())) {
    char text[TEXT_MAX];
    if (status_window)
      window_print(status_window, string_table_get(STR_CHANNELS_LOCKED, text),
                   colour_item_table[COLOUR_ITEM_INFO2].index);
    return 1;
  }
  // Names and keys go to the server as they are: the commands are fixed and take them as
  // parameters.
  std::string parameters = key[0] ? channel + " " + key : channel;
  if (window_server_connected(0)) {
    run_fixed(key[0] ? "/join $1 $2" : "/join $1", parameters.c_str());
    return 1;
  }
  // Kept so the channel, with its key, can be joined once the connection started below is made.
  str_copy(connect_join_channel, parameters.c_str(), sizeof connect_join_channel);
  // "All" or no network: the server in use (or the one chosen last).
  if (server[0] && _stricmp(server, "All")) run_fixed("/server $1", server);
  else run_fixed("/server", "");
  return 1;
}
