/*
 * Carries out the channel, list and server commands of the interpreter. Each cmd_ function reads
 * its argv words, checks the server connection where one is needed, and then either sends a raw
 * line through server_send_line or passes the work to the module that owns the list (ignore,
 * auto-op, auto-voice, protect, servers list, channel list). When a command needs an address that
 * the internal address list cannot supply, address_word_mask returns 0 and address_request queues
 * a USERHOST lookup, which finishes the command when the reply arrives. An immediately run lambda
 * fills list_hooks when this file's statics are initialised, so that the list windows can call
 * back into these commands.
 */
#include <winsock2.h>

#include "commands/channel_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/command_common.h"
#include "core/connect_request.h"
#include "commands/list_menus.h"
#include "commands/message_commands.h"
#include "commands/message_split.h"
#include "core/join_pending.h"
#include "script/talk_strings.h"
#include "core/app.h"
#include "core/ids.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "irc/chanlist.h"
#include "irc/chanmodes.h"
#include "irc/dns.h"
#include "irc/finger.h"
#include "irc/links.h"
#include "irc/notify.h"
#include "irc/channel.h"
#include "irc/ial.h"
#include "irc/ignore.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "irc/server_list.h"
#include "script/autoop.h"
#include "script/autovoice.h"
#include "script/command.h"
#include "script/protect.h"
#include "script/userhost.h"
#include "core/wildcard.h"
#include "ui/address_book.h"
#include "ui/colours.h"
#include "ui/list_windows.h"
#include "ui/lock.h"
#include "ui/nick_colours.h"
#include "ui/nicklist.h"
#include "ui/popup_menu.h"
#include "ui/window.h"

namespace {

// The longest time of a timed ban or ignore: a year.
constexpr long SECONDS_MAX = 86400L * 365;

// Prints into the message window of the command's window. When show is 0 or the window is null,
// nothing is printed, so a quiet command stays silent.
void info(HWND window, const char* text, int show = 1) {
  if (show && window) window_print(message_window(window), text, colour_info);
}

// The string-table entry is the printf format, and a and b are its %s arguments. Both default to
// empty strings, so an entry with fewer placeholders still receives valid pointers.
void info_id(HWND window, int id, const char* a = "", const char* b = "", int show = 1) {
  char text[TEXT_MAX];
  snprintf(text, sizeof text, string_table_get(id), a, b);
  info(window, text, show);
}

// The channel window the command runs in, or NULL.
window_rec* window_channel(HWND window) {
  // Only a channel-type record counts. A query or Status window gives NULL, and the caller then
  // reports a parameter error.
  window_rec* rec = window_find_by_hwnd(window);
  return rec && rec->type == WINDOW_CHANNEL ? rec : nullptr;
}

void print_state(HWND window, int on, int on_id, int off_id, int show) {
  if (show)
    window_print(message_window(window), string_table_get(on ? on_id : off_id), colour_info);
}

// Every channel in a join list "#a,#b" that the channel lock refuses: 1 when any is.
bool channels_refused(const char* list) {
  // Splits the list at commas and skips empty names. The loop runs while start <= size so the
  // piece after the last comma is checked too: for "#a,#b" (size 5) it checks "#a" (0..2), then
  // "#b" (3..5), and stops when start reaches 6.
  std::string names = list;
  size_t start = 0;
  while (start <= names.size()) {
    size_t end = names.find(',', start);
    if (end == std::string::npos) end = names.size();
    std::string name = names.substr(start, end - start);
    if (!name.empty() && lock_channel_refused(name.c_str())) return true;
    start = end + 1;
  }
  return false;
}

// Brings up the window of a joined channel, or notes the window flags for its JOIN.
void join_window_flags(const char* list, int flags) {
  // For each name, an open window is minimised, maximised through the MDI client, or activated. A
  // window that does not exist yet only matters when flags are given: join_pending_add records
  // them so the window made by the server's JOIN gets them. A name equal to the remembered
  // invitation clears it, so /join -i cannot use it twice.
  std::string names = list;
  size_t start = 0;
  while (start < names.size()) {
    size_t end = names.find(',', start);
    if (end == std::string::npos) end = names.size();
    std::string name = names.substr(start, end - start);
    start = end + 1;
    if (name.empty()) continue;
    if (_stricmp(name.c_str(), channel_invited) == 0) channel_invited[0] = 0;
    window_rec* rec = channel_find(name.c_str());
    if (rec && rec->hwnd) {
      if (flags & JOIN_MINIMISED)
        ShowWindow(rec->hwnd, SW_MINIMIZE);
      else if (flags & JOIN_MAXIMISED)
        SendMessageA(mdi_client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(rec->hwnd), 0);
      else
        window_activate(rec->hwnd, active_window);
    } else if (flags) {
      join_pending_add(name.c_str(), flags);
    }
  }
}

// The key is appended only when it is non-empty, giving "JOIN #a" or "JOIN #a key". The tag is
// passed through to server_send_line unchanged.
void send_join(const char* channel, const char* key, int tag) {
  std::string line = std::string("JOIN ") + channel;
  if (key && *key) line += std::string(" ") + key;
  line += "\n";
  server_send_line(line.c_str(), tag);
}

// /hop and /join -c on an open channel: PART and JOIN again, the window kept.
void rejoin(window_rec* rec, const std::string& message, int tag) {
  rec->joined = CHANNEL_STATE_JOINING;   // the PART leaves the window open
  // The part message goes after " :" so that it can contain spaces. The JOIN that follows reuses
  // the record's channel_text2 as its key.
  std::string part = std::string("PART ") + rec->name +
                     (message.empty() ? std::string() : " :" + message) + "\n";
  server_send_line(part.c_str(), tag);
  send_join(rec->name, rec->channel_text2, tag);
  window_print(rec->hwnd, string_table_get(STR_REJOINING), colour_info);
}

// A /aop, /avoice or /protect command.
int mask_list_cmd(const mask_list_kind& kind, int userhost_kind, int on_id, int off_id,
                  HWND window, char** argv, int send, int show) {
  // With no argument the current state is only printed. A lone "on" or "off" sets the state first,
  // so "/aop on" enables the list, and "/aop on x" goes on to the add/remove path.
  if (!argv[1] || (!argv[2] && (word_is_on(argv[1]) || word_is_off(argv[1])))) {
    if (argv[1]) mask_list_enable(kind, word_is_on(argv[1]));
    print_state(window, mask_list_enabled(kind), on_id, off_id, show);
    return 1;
  }
  // -a adds and -r removes. Because -r is tested last, it wins when both are given. Without a
  // switch the mask is toggled.
  int at = 1;
  int mode = MASK_LIST_TOGGLE;
  if (argv_is_switch(argv[1])) {
    if (argv_switch_has(argv[1], 'a')) mode = MASK_LIST_ADD;
    if (argv_switch_has(argv[1], 'r')) mode = MASK_LIST_REMOVE;
    at = 2;
  }
  if (!argv[at]) return message_error(argv, SCRIPT_ERROR_PARAMETERS);
  const char* who = argv_word(argv[at++]);
  std::string channels;
  // The channel list is optional and is taken only when the next word starts with '#'. Otherwise
  // that word is read as the mask type.
  if (argv[at] && argv_word(argv[at])[0] == '#') channels = argv_word(argv[at++]);
  int type = address_type_word(argv[at]);
  if (type < 0) return message_error(argv, SCRIPT_ERROR_INVALID);
  char mask[TEXT_MAX];
  // A nick whose address is not known locally needs the server. The request carries the mode and
  // the userhost kind, so the reply can finish this same list command.
  if (!address_word_mask(who, type, mask, sizeof mask)) {
    if (!message_server_needed(argv)) return 0;
    return address_request(argv[0], who, "", channels.c_str(), type, window, show, mode, 0, send,
                           userhost_kind);
  }
  mask_list_command(kind, window, mode, mask, channels.c_str(), show);
  return 1;
}

// The ignore list into the window.
void ignore_list_print(HWND window) {
  // Entries are stored as "mask,words" and printed as "mask (words)": "*!*@h,private,ctcp" prints
  // "*!*@h (private,ctcp)". An entry with no comma, or nothing after its comma, prints as the bare
  // mask.
  if (!ignore_list) {
    info_id(window, STR_IGNORE_EMPTY);
    return;
  }
  info_id(window, STR_IGNORE_LIST);
  for (const line_list* node = ignore_list; node; node = node->next) {
    if (!node->text) continue;
    std::string text = node->text;
    size_t comma = text.find(',');
    std::string line = text.substr(0, comma);
    if (comma != std::string::npos && comma + 1 < text.size())
      line += " (" + text.substr(comma + 1) + ")";
    window_print(message_window(window), line.c_str(), colour_info2);
  }
}

// The ignore switch words of a switch group.
std::string ignore_words(const char* group) {
  // The words follow table order, not switch order, and are joined by commas: "-tp" gives
  // "private,ctcp". Letters outside the table, such as r or u, add nothing.
  static const struct {
    char letter;
    const char* word;
  } letters[] = {{'p', "private"}, {'c', "channel"}, {'n', "notice"}, {'t', "ctcp"},
                 {'d', "dcc"},     {'i', "invite"},  {'k', "codes"},  {'x', "exclude"}};
  std::string words;
  for (const auto& l : letters)
    if (argv_switch_has(group, l.letter)) words += std::string(words.empty() ? "" : ",") + l.word;
  return words;
}

// The pieces of a servers-list entry that /server -a takes from its sub-switches; a piece
// not given keeps the entry's own (or the default port).
struct server_entry_words {
  std::string host, ports, group, description, password;
  bool has_ports = false, has_group = false, has_description = false, has_password = false;
};

// Reads "/server -a host [-p port] [-g group] [-d description] [-w password]". 0 for a
// malformed entry.
int server_entry_read(char** argv, server_entry_words* out) {
  // The host must be the word after the switch. Each sub-switch must be a dash and exactly one
  // letter, followed by at least one word. Its value collects words up to the next switch, joined
  // by single spaces: "-d My Net -p 6667" gives the description "My Net" and the ports "6667". An
  // unknown letter makes the entry malformed.
  if (!argv[2] || argv_is_switch(argv[2])) return 0;
  out->host = argv_word(argv[2]);
  for (int i = 3; argv[i]; i++) {
    const char* word = argv_word(argv[i]);
    if (word[0] != '-' || !word[1] || word[2] || !argv[i + 1]) return 0;
    std::string value;
    while (argv[i + 1] && !argv_is_switch(argv[i + 1]))
      value += (value.empty() ? "" : " ") + std::string(argv_word(argv[++i]));
    switch (word[1]) {
      case 'p': out->ports = value, out->has_ports = true; break;
      case 'g': out->group = value, out->has_group = true; break;
      case 'd': out->description = value, out->has_description = true; break;
      case 'w': out->password = value, out->has_password = true; break;
      default: return 0;
    }
  }
  // Rejects any of the given characters, and the "SERVER:" and "GROUP:" markers that
  // server_entry_text writes between the pieces. The host and password may contain neither ':' nor
  // a space, and the group may not contain ':'. The description has an empty character set, so
  // only the markers are checked. Ports may use only digits, commas and hyphens, as in
  // "6660-6669,7000".
  auto bad = [](const std::string& text, const char* chars) {
    return text.find_first_of(chars) != std::string::npos ||
           text.find("SERVER:") != std::string::npos || text.find("GROUP:") != std::string::npos;
  };
  if (out->host.empty() || bad(out->host, ": ") || bad(out->group, ":") ||
      bad(out->description, "") || bad(out->password, ": ") ||
      (out->has_ports &&
       (out->ports.empty() || out->ports.find_first_not_of("0123456789,-") != std::string::npos)))
    return 0;
  return 1;
}

// The entry text of the words, over the pieces of an existing entry (or none).
std::string server_entry_text(const server_entry_words& words, const char* existing) {
  // The stored ports piece may hold "ports:password" and is split at its first colon. Pieces that
  // are not given keep the stored ones. A description equal to the host is dropped. The ports fall
  // back to 6667 when they are neither given nor stored. Host "irc.a.net" with only "-p 7000" and
  // no stored entry gives "SERVER:irc.a.net:7000GROUP:".
  server_entry_parts parts = {};
  if (existing) server_entry_split(existing, &parts);
  std::string old_ports = parts.ports, old_password;
  size_t colon = old_ports.find(':');
  if (colon != std::string::npos) {
    old_password = old_ports.substr(colon + 1);
    old_ports.resize(colon);
  }
  std::string description = words.has_description ? words.description : parts.description;
  if (description == words.host) description.clear();
  std::string ports = words.has_ports ? words.ports : old_ports.empty() ? "6667" : old_ports;
  std::string password = words.has_password ? words.password : old_password;
  std::string group = words.has_group ? words.group : parts.group;
  return description + "SERVER:" + words.host + ":" + ports +
         (password.empty() ? "" : ":" + password) + "GROUP:" + group;
}

// The servers-list entry of a host or description, or NULL.
line_list* server_entry_of(line_list* list, const char* name) {
  // Matches the host or the right-trimmed description, ignoring case, and returns the first match.
  // Lines that server_entry_split cannot parse are skipped.
  for (line_list* node = list; node; node = node->next) {
    server_entry_parts parts;
    if (!node->text || !server_entry_split(node->text, &parts)) continue;
    str_trim_right(parts.description);
    if (!_stricmp(parts.host, name) || !_stricmp(parts.description, name)) return node;
  }
  return nullptr;
}

// /server -a, -r, -s: the servers list is edited and written back.
int server_list_command(char** argv, int show) {
  // The list is loaded from the file on every call and freed at the end. Each branch writes the
  // file back only after changing the list. The switches are tried in the order s, r, a, so a
  // group such as "-sa" only sorts.
  const char* group = argv[1];
  const char* file = server_list_file();
  line_list* list = server_list_load(file);
  int result = 1;
  if (argv_switch_has(group, 's')) {
    list = server_list_sort_entries(list);
    server_list_save(list, file);
  } else if (argv_switch_has(group, 'r')) {
    if (!argv[2]) {
      result = message_error(argv, SCRIPT_ERROR_PARAMETERS);
    } else if (line_list* node = server_entry_of(list, argv_word(argv[2]))) {
      list = line_list_remove(list, node);
      server_list_save(list, file);
      info_id(status_window, STR_SERVER_REMOVED, argv_word(argv[2]), "", show);
    } else {
      result = message_fail(STR_SERVER_MISSING, argv_word(argv[2]));
    }
  } else if (argv_switch_has(group, 'a')) {
    server_entry_words words;
    if (!server_entry_read(argv, &words)) {
      result = message_fail(STR_SERVER_BAD_FORMAT, "");
    } else {
      line_list* node = server_entry_of(list, words.host.c_str());
      std::string entry = server_entry_text(words, node ? node->text : nullptr);
      if (node) {
        list = line_text_replace(list, node, entry.c_str());
      } else if (line_list* head = line_list_insert(list, entry.c_str(), LINE_APPEND, 0)) {
        list = head;
      }
      server_list_save(list, file);
      info_id(status_window, node ? STR_SERVER_UPDATED : STR_SERVER_ADDED, words.host.c_str(), "",
              show);
    }
  } else {
    result = message_error(argv, SCRIPT_ERROR_INVALID);
  }
  line_list_free(list);
  return result;
}

}  // namespace

// ---------------------------------------------------------------- shared with the user lists

int address_type_word(const char* word) {
  // A missing word gives the default mask type from the options. "3" gives 3, while "12" or "x"
  // gives -1, which the callers report as an invalid parameter.
  if (!word) return option_get(OPT_MASK_TYPE);
  const char* text = argv_word(word);
  if (!is_integer(text)) return -1;
  long type = strtol(text, nullptr, 10);
  return type >= 0 && type <= 9 ? static_cast<int>(type) : -1;
}

int address_word_mask(const char* word, int type, char* out, size_t size) {
  // A word containing '@', '!' or '.' is taken as a ready mask and copied as it is. A plain nick
  // is looked up in the internal address list. Its "nick!user@host" is split at the first '!' and
  // the first '@', and address_mask_make then builds the mask of the requested type. It returns 0
  // when the nick is unknown or the address lacks '!' before '@'.
  if (strpbrk(word, "@!.")) {
    str_copy(out, word, size);
    return 1;
  }
  char address[IAL_ADDRESS_MAX + 1];
  if (!ial_get_address(word, address, sizeof address)) return 0;
  std::string text = address;
  size_t bang = text.find('!'), at = text.find('@');
  if (bang == std::string::npos || at == std::string::npos || at < bang) return 0;
  std::string nick = text.substr(0, bang), user = text.substr(bang + 1, at - bang - 1);
  str_copy(out, address_mask_make(nick.c_str(), user.c_str(), text.c_str() + at + 1, type), size);
  return 1;
}

int address_request(const char* command, const char* nick, const char* parameter,
                    const char* second, int type, HWND window, int show, int flag2, int flag3,
                    int send, int kind) {
  // When userhost_request returns 0 the command fails with STR_USERHOST_FULL, filled with the
  // command's name.
  if (!userhost_request(nick, parameter, second, type, window, show, flag2, flag3, send, kind,
                        send))
    return message_fail(STR_USERHOST_FULL, command);
  return 1;
}

// ---------------------------------------------------------------- channels

int cmd_join(HWND window, char** argv, char*, char*, int send) {
  if (!message_server_needed(argv)) return 0;
  // /hop shares this function. It always cycles and takes no switches. For /join, -c cycles, -i
  // uses the last invitation, -n joins minimised and -x maximised; -n wins when both are given.
  bool hop = !_stricmp(argv[0], "hop");
  bool cycle = hop, invited = false;
  int flags = 0, at = 1;
  if (!hop && argv[1] && argv_is_switch(argv[1])) {
    cycle = argv_switch_has(argv[1], 'c');
    invited = argv_switch_has(argv[1], 'i');
    if (argv_switch_has(argv[1], 'n')) flags = JOIN_MINIMISED;
    else if (argv_switch_has(argv[1], 'x')) flags = JOIN_MAXIMISED;
    at = 2;
  }
  std::string channel, rest;
  // With -i the remembered invitation is the channel, and the words after the switch become the
  // rest of the line. Without a remembered invitation, a message is printed and the command still
  // succeeds.
  if (invited) {
    if (!channel_invited[0]) {
      info_id(window, STR_JOIN_NO_INVITE);
      return 1;
    }
    channel = channel_invited;
    rest = message_text(argv, at, 1);
  } else if (hop && !(argv[at] && is_channel_name(argv_word(argv[at])))) {
    window_rec* rec = window_channel(window);
    if (!rec) return message_error(argv, SCRIPT_ERROR_PARAMETERS);
    channel = rec->name;
    rest = message_text(argv, at, 1);
  } else {
    if (!argv[at]) return message_error(argv, SCRIPT_ERROR_PARAMETERS);
    channel = argv_word(argv[at]);
    rest = message_text(argv, at + 1, 1);
  }
  // Cycling applies only to a channel whose window is open, and only /hop passes a part message to
  // rejoin. When no window is open, the command goes on as an ordinary JOIN.
  if (cycle) {
    window_rec* rec = channel_find(channel.c_str());
    if (rec && rec->hwnd) {
      rejoin(rec, hop ? rest : std::string(), send);
      return 1;
    }
  }
  // The whole list is refused, and nothing is sent, when any one of its channels is locked.
  if (channels_refused(channel.c_str())) {
    info_id(window, STR_CHANNELS_LOCKED);
    return 1;
  }
  // The key is the word after the channel list.
  std::string key = rest.substr(0, rest.find(' '));
  // For /hop, rest holds the part message rather than a key, so no key is sent.
  send_join(channel.c_str(), hop ? "" : key.c_str(), send);
  // A window kept after a kick or a refusal waits for the server's answer to this JOIN.
  for (size_t start = 0; start < channel.size();) {
    size_t end = channel.find(',', start);
    if (end == std::string::npos) end = channel.size();
    std::string name = channel.substr(start, end - start);
    start = end + 1;
    // Only a window in the parted state moves to joining. Windows that are already joined or
    // joining, and names without a window, are left as they are.
    window_rec* rec = name.empty() ? nullptr : channel_find(name.c_str());
    if (rec && rec->joined == CHANNEL_STATE_PARTED) rec->joined = CHANNEL_STATE_JOINING;
  }
  // The window flags are applied after the JOIN is sent. A channel without a window gets them
  // later, through the pending list.
  join_window_flags(channel.c_str(), flags);
  return 1;
}

int cmd_part(HWND window, char** argv, char*, int send) {
  int at = 1;
  window_rec* rec = nullptr;
  std::string channel;
  // A channel word names the channel to leave. A single non-channel word that names a window
  // closes that window. Anything else uses the current channel window, and the remaining words
  // become the part message.
  if (argv[1] && is_channel_name(argv_word(argv[1]))) {
    channel = argv_word(argv[1]);
    rec = channel_find(channel.c_str());
    at = 2;
  } else if (argv[1] && !argv[2] && window_find_by_name(argv_word(argv[1]))) {
    // A named window that is not a channel window is closed instead.
    window_rec* named = window_find_by_name(argv_word(argv[1]));
    if (named->hwnd) SendMessageA(named->hwnd, WM_CLOSE, 0, 0);
    return 1;
  } else {
    rec = window_channel(window);
    if (!rec) return message_error(argv, SCRIPT_ERROR_PARAMETERS);
    channel = rec->name;
  }
  // When offline, no PART is sent and the channel's window is closed directly. A named channel
  // that has no window does nothing.
  if (!server_is_connected(2)) {
    if (rec && rec->hwnd) SendMessageA(rec->hwnd, WM_CLOSE, 0, 0);
    return 1;
  }
  std::string message = message_text(argv, at, 1);
  std::string line = "PART " + channel + (message.empty() ? "" : " :" + message) + "\n";
  server_send_line(line.c_str(), send);
  return 1;
}

int cmd_partall(char** argv, char*, char*, int send, int show) {
  // While connected, channels that are joined and not marked CHANNEL_LEFT are parted. Every other
  // channel window, or all of them when offline, is closed. The handles are gathered first and
  // closed after the walk, and IsWindow skips any that an earlier close already destroyed.
  bool connected = server_is_connected(2);
  std::vector<std::string> names;
  std::vector<HWND> closing;
  for (window_rec* rec = window_list; rec; rec = rec->next) {
    if (rec->type != WINDOW_CHANNEL || !rec->hwnd) continue;
    if (connected && rec->joined == CHANNEL_STATE_JOINED && rec->subtype != CHANNEL_LEFT)
      names.push_back(rec->name);
    else
      closing.push_back(rec->hwnd);
  }
  for (HWND window : closing)
    if (IsWindow(window)) SendMessageA(window, WM_CLOSE, 0, 0);
  if (!connected) {
    info_id(status_window, STR_CLOSED_ALL, "", "", show);
    return 1;
  }
  std::string message = message_text(argv, 1, 1);
  std::string tail = message.empty() ? "" : " :" + message;
  // The names are grouped so that each PART line fits. The room kept free for each line is "PART
  // ", the message tail and 2 more characters.
  for (const std::vector<std::string>& group :
       message_target_groups(names, strlen("PART ") + tail.size() + 2)) {
    std::string line = "PART " + message_targets_joined(group) + tail + "\n";
    server_send_line(line.c_str(), send);
  }
  info_id(status_window, STR_PARTING_ALL, "", "", show);
  return 1;
}

int cmd_ban(HWND window, char** argv, char*, char*, int send) {
  if (!message_server_needed(argv)) return 0;
  int at = 1, remove = 0, seconds = 0;
  if (argv[1] && argv_is_switch(argv[1])) {
    remove = argv_switch_has(argv[1], 'r');
    // "-u5" gives 10 seconds and "-u600" gives 600, while anything above a year is cut to
    // SECONDS_MAX. A negative value from argv_switch_number leaves seconds at 0, so no unban timer
    // is set.
    long value = argv_switch_number(argv[1], 'u', 30);
    // -u alone waits 30 seconds, a number below 10 is taken as 10.
    if (value >= 0) seconds = static_cast<int>(value < 10 ? 10 : std::min(value, SECONDS_MAX));
    at = 2;
  }
  std::string channel;
  // The channel comes from the next word or from the current channel window, and at is advanced
  // past a word that was used.
  message_channel_argument(window, argv, &at, &channel);
  if (channel.empty()) return message_error(argv, SCRIPT_ERROR_INVALID);
  if (!argv[at]) return message_error(argv, SCRIPT_ERROR_PARAMETERS);
  const char* who = argv_word(argv[at]);
  int type = address_type_word(argv[at + 1]);
  if (type < 0) return message_error(argv, SCRIPT_ERROR_INVALID);
  char mask[TEXT_MAX];
  // An unknown address is looked up first. A removal passes 0 seconds, and the userhost kind
  // chooses between a ban and an unban when the reply arrives.
  if (!address_word_mask(who, type, mask, sizeof mask))
    return address_request(argv[0], who, channel.c_str(), "", type, window, 1,
                           remove ? 0 : seconds, 0, send,
                           remove ? USERHOST_UNBAN : USERHOST_BAN);
  std::string line = "MODE " + channel + (remove ? " -b " : " +b ") + mask + "\n";
  server_send_line(line.c_str(), send);
  // Any existing unban timer for the same channel and mask is removed first, so a repeated timed
  // ban restarts the countdown and does not leave two timers.
  if (!remove && seconds) {
    unban_timer_remove(channel.c_str(), mask);
    unban_timer_add(channel.c_str(), mask, seconds);
  }
  return 1;
}

int cmd_pop(HWND window, char** argv) {
  int at = 1;
  std::string name;
  window_rec* rec = message_channel_argument(window, argv, &at, &name);
  if (!argv[at]) return message_error(argv, SCRIPT_ERROR_PARAMETERS);
  if (!rec || rec->joined != CHANNEL_STATE_JOINED)
    return message_fail(STR_MSG_NOT_ON_CHANNEL, argv[0]);
  if (!message_server_needed(argv)) return 0;
  // Checks our own nick's status on the channel. Without op, a note is printed and 1 is returned.
  // A nick who is not on the channel, or who already ranks at '@' or above, also returns 1 without
  // sending anything.
  if (!message_is_operator(rec, server_own_nick())) {
    info_id(window, STR_POP_NOT_OP, rec->name);
    return 1;
  }
  const char* nick = argv_word(argv[at]);
  // Only a member who is not an operator yet.
  if (!channel_nick_find(rec, nick) || channel_nick_rank(rec, nick) >= rank_of_symbol('@'))
    return 1;
  std::string line = std::string("MODE ") + rec->name + " +o " + nick + "\n";
  server_send_line(line.c_str(), 0);
  return 1;
}

// ---------------------------------------------------------------- lists

namespace {

constexpr int STR_CHANNEL_NOT_ON_ONE = 3875;   // "* /%s: you're not on a channel"
constexpr int STR_CHANNEL_NOT_ON_THAT = 3876;  // "* /%s: you're not on that channel"
constexpr int STR_CHANNEL_WAITING = 3877;      // "*** Waiting for reply to previous request..."
constexpr int STR_CHANNEL_RETRIEVING = 3882;   // "*** Retrieving %s info..."

constexpr int STR_LIST_IN_PROGRESS = 3874;   // "* /%s: listing in progress..."

// Runs a fixed script line as a command, in the given window or in Status. The parameters fill its
// $1, so "/server $1" with "irc.a.net" runs "/server irc.a.net".
int run_fixed(HWND window, const char* command, const char* parameters) {
  return command_run_line(window ? window : status_window, command, parameters,
                          COMMAND_MODE_COMMAND, nullptr, nullptr);
}

// "/server" with the name, as typed: a connection in use is left first.
void connect_server(const char* server) { run_fixed(status_window, "/server $1", server); }

// Adapter with the hook's signature around join_pending_add.
void join_pending(const char* channel, int flags) { join_pending_add(channel, flags); }

// The commands of the list windows' own menus.
int list_popup_command(HWND window, int kind, int id) {
  // The list windows' menu items come here by popup kind. For POPUP_FINGER, id 0 asks for the
  // check state (1 while a finger is running). The first item cancels a running finger or posts
  // CMD_FINGER to the frame, and any other id returns 0.
  switch (kind) {
    case POPUP_CHANNELS_LIST:
      return chanlist_popup_command(window, id);
    case POPUP_LINKS_LIST:
      return links_popup_command(window, id);
    case POPUP_NOTIFY_LIST:
      return notify_popup_command(window, id);
    case POPUP_DCC:
    case POPUP_SERVER_LIST:
    case POPUP_FOLDER_ENTRIES:
    case POPUP_FINGER_HISTORY:
    case POPUP_DCC_CHAT_NICKS:
    case POPUP_DCC_SEND_NICKS:
      return list_menus_command(window, kind, id);
    case POPUP_FINGER:
      if (id == 0) return finger_state ? 1 : 0;
      if (id != POPUP_ID_FIRST) return 0;
      if (finger_state) {
        finger_cancel();
      } else if (main_window) {
        PostMessageA(main_window, WM_COMMAND, CMD_FINGER, 0);
      }
      return 1;
    default:
      return 0;
  }
}

// The list windows and channel lists reach the interpreter and the commands through these.
const int list_hooks_filled = [] {
  // Filled once, when this file's statics are initialised. The int is a placeholder that exists
  // only to run the lambda.
  list_hooks.popup_command = list_popup_command;
  list_hooks.menu_build = list_menus_build;
  list_hooks.match = wildcard_match;
  list_hooks.join_pending_add = join_pending;
  list_hooks.run_fixed = run_fixed;
  list_hooks.connect_server = connect_server;
  return 1;
}();

// "-min N", "-max N", ">N" (more than N) and "<N" (fewer than N).
bool list_bound(char** argv, int* at, chanlist_criteria* criteria) {
  // ">N" means more than N and "<N" fewer than N: ">10" gives min 11 (capped at 9999) and "<5"
  // gives max 4 (never below 0). "-min" and "-max" read the next word, clamp it to 0..9999 and
  // move *at past it. Any other word returns false, and the caller treats it as a possible mask.
  const char* word = argv_word(argv[*at]);
  if (word[0] == '>' || word[0] == '<') {
    long value = strtol(word + 1, nullptr, 10);
    if (word[0] == '>') criteria->min_users = static_cast<int>(std::min(value + 1, 9999L));
    else criteria->max_users = static_cast<int>(std::max(value - 1, 0L));
    return true;
  }
  bool min = !_stricmp(word, "-min"), max = !_stricmp(word, "-max");
  if ((!min && !max) || !argv[*at + 1]) return false;
  long value = strtol(argv_word(argv[++*at]), nullptr, 10);
  if (value < 0) value = 0;
  if (value > 9999) value = 9999;
  if (min) criteria->min_users = static_cast<int>(value);
  else criteria->max_users = static_cast<int>(value);
  return true;
}

}  // namespace

int cmd_list(char** argv, char*) {
  // A new /list is refused while the replies of an earlier one are still arriving.
  if (chanlist_receiving) return message_fail(STR_LIST_IN_PROGRESS, argv_word(argv[0]));
  if (!message_server_needed(argv)) return 0;
  std::string mask;
  chanlist_criteria bounds = chanlist_options;
  bool bounded = false;
  for (int at = 1; argv[at]; at++) {
    if (list_bound(argv, &at, &bounds)) {
      bounded = true;
      continue;
    }
    const char* word = argv_word(argv[at]);
    // Only the first word that looks like a channel or starts with '*' becomes the mask. Any later
    // ones are ignored.
    if (mask.empty() && (is_channel_name(word) || word[0] == '*')) mask = word;
  }
  // The bounds are kept in chanlist_options only when some were given. A maximum below the minimum
  // is raised to it: "-min 50 -max 10" stores 50 and 50.
  if (bounded) {
    if (bounds.max_users < bounds.min_users) bounds.max_users = bounds.min_users;
    chanlist_options.min_users = bounds.min_users;
    chanlist_options.max_users = bounds.max_users;
  }
  chanlist_request(mask.empty() ? nullptr : mask.c_str());
  return 1;
}

int cmd_channel(HWND window, char** argv, char*) {
  // A named channel must be joined. With no name, the current window must be a joined channel.
  // Each case fails with its own message.
  window_rec* rec = nullptr;
  if (argv[1]) {
    rec = channel_find(argv_word(argv[1]));
    if (!rec || rec->joined != CHANNEL_STATE_JOINED)
      return message_fail(STR_CHANNEL_NOT_ON_THAT, argv_word(argv[0]));
  } else {
    rec = window_find_by_hwnd(window);
    if (!rec || rec->type != WINDOW_CHANNEL || rec->joined != CHANNEL_STATE_JOINED)
      return message_fail(STR_CHANNEL_NOT_ON_ONE, argv_word(argv[0]));
  }
  if (!message_server_needed(argv)) return 0;
  char text[TEXT_MAX], format[TEXT_MAX];
  // A 0 from chanmodes_request_all means an earlier request has not been answered. Only the
  // waiting note is printed, and the command still succeeds.
  if (!chanmodes_request_all(rec->hwnd)) {
    window_print(rec->hwnd, string_table_get(STR_CHANNEL_WAITING, text), colour_info);
    return 1;
  }
  snprintf(text, sizeof text, string_table_get(STR_CHANNEL_RETRIEVING, format), rec->name);
  window_print(rec->hwnd, text, colour_info);
  return 1;
}
// /uwho [nick]: the address book on the nick's record, its Info page looking the nick up
// with WHOIS; /abook [nick] shows the record on the Address page and asks the server
// nothing. Without a nick the book opens on the page last shown.
int cmd_uwho(char** argv, char*) {
  constexpr int STR_UWHO_LOOKING = 3883;   // "* Looking up %s user info..."
  // /abook opens the Address page and never sends a WHOIS. The lookup note is printed only for
  // /uwho with a nick while connected.
  const char* nick = argv[1] && *argv[1] ? argv_word(argv[1]) : nullptr;
  bool lookup = _stricmp(argv[0], "abook") != 0;
  if (lookup && nick && server_is_connected(2)) {
    HWND window = active_window ? active_window : status_window;
    info_id(window, STR_UWHO_LOOKING, nick);
  }
  address_book_prepare(nick, lookup ? ABOOK_FOR_INFO : ABOOK_FOR_ADDRESS);
  return 1;
}

// ---------------------------------------------------------------- servers

int cmd_server(HWND window, char** argv, char*, char*, int show) {
  (void)window;
  // Any switch word routes to the servers-list editor instead of connecting.
  if (argv[1] && argv_is_switch(argv[1])) return server_list_command(argv, show);
  server_connection_rec& c = server_connection;
  char host[256] = "";
  unsigned short port = 0;
  if (argv[1]) {
    const char* target = argv_word(argv[1]);
    // A number picks the N-th entry, counting from 1: "/server 3" steps past two nodes.
    // server_entry_parse fills the connection's host and port, which are read back before the list
    // is freed.
    if (is_integer(target)) {
      // The N-th entry of the servers list.
      long number = strtol(target, nullptr, 10);
      line_list* list = server_list_load(server_list_file());
      line_list* node = list;
      for (long i = 1; node && i < number; i++) node = node->next;
      if (number < 1 || !node) {
        line_list_free(list);
        return message_fail(STR_SERVER_BAD_NUMBER, "");
      }
      server_entry_parse(node->text);
      line_list_free(list);
      str_copy(host, c.server_host, sizeof host);
      port = c.server_port;
    } else {
      // "host:port" is split at its first colon. A port outside 1..65535 leaves 0, which becomes
      // the default port below.
      str_copy(host, target, sizeof host);
      char* colon = strchr(host, ':');
      if (colon) {
        *colon = 0;
        long value = strtol(colon + 1, nullptr, 10);
        if (value > 0 && value <= 65535) port = static_cast<unsigned short>(value);
      }
      // A word with no dot that server_is_dotted rejects is taken as a group name. The group is
      // reloaded and its first entry becomes the host and port, and an empty or unknown group
      // prints a note and ends the command. A typed host starts with an empty password unless the
      // fourth word supplies one.
      if (!strchr(host, '.') && !server_is_dotted(host, nullptr)) {
        char entry[TEXT_MAX];
        if (!server_list_reload(host) || !server_list_next(entry)) {
          if (status_window) window_print(status_window, "*** No such server group", colour_info);
          return 1;
        }
        str_copy(host, c.server_host, sizeof host);
        port = c.server_port;
      } else {
        server_password[0] = 0;
      }
      // A second word overrides the port. A third word sets the password, and "none" (any case)
      // clears it.
      if (argv[2]) {
        long value = strtol(argv_word(argv[2]), nullptr, 10);
        if (value > 0 && value <= 65535) port = static_cast<unsigned short>(value);
        if (argv[3]) {
          const char* password = argv_word(argv[3]);
          str_copy(server_password, _stricmp(password, "none") ? password : "",
                   sizeof server_password);
        }
      }
      if (!port) port = server_default_port;
    }
  }
  // Any live connection, attempt in progress, pending retry or local lookup is closed before the
  // new target is stored.
  if (c.connected || c.connecting || c.retry_pending || c.local_lookup_pending)
    server_close_connection();
  // With no argument the host stays empty and the current server is used again.
  if (host[0]) {
    str_copy(c.server_host, host, sizeof c.server_host);
    str_copy(c.server_name, host, sizeof c.server_name);
    c.server_port = port;
  }
  // The connect starts on the reconnect timer, once the QUIT has gone.
  c.attempts = 0;
  c.closed = 0;
  c.reconnect_timer = 1;
  c.retry_pending = 1;
  // The reconnect timer goes to the notify window when there is one, otherwise to the frame, after
  // 500 ms.
  HWND owner = server_notify_window ? server_notify_window : main_window;
  if (owner) SetTimer(owner, TIMER_RECONNECT, 500, nullptr);
  return 1;
}

int cmd_disconnect() {
  server_close_connection();
  return 1;
}

int cmd_localinfo(char** argv, char*) {
  if (argv[1] && argv_is_switch(argv[1])) {
    // -u asks the server for our own address with USERHOST. -h resolves the system's host name
    // again. Any other switch is an error.
    if (argv_switch_has(argv[1], 'u')) {
      if (!message_server_needed(argv)) return 0;
      return address_request(argv[0], server_own_nick(), "", "", 0, status_window, 1, 0, 0, 0,
                             USERHOST_LOCALINFO);
    }
    if (!argv_switch_has(argv[1], 'h'))
      return message_error(argv, SCRIPT_ERROR_INVALID);
    // The local host again from the system: its name, whose first address the lookup queue
    // stores with it when the answer comes.
    char name[100];
    if (gethostname(name, sizeof name) != 0)
      return message_error(argv, SCRIPT_ERROR_INVALID);
    // gethostname may leave the name unterminated when it is cut short, so the last byte is forced
    // to 0.
    name[sizeof name - 1] = 0;
    dns_lookup_local_host(name);
    return 1;
  } else if (argv[1]) {
    // "/localinfo host ip" needs both words, a parseable dotted address and a host name under 100
    // characters, since it is copied into 100 bytes. The address is kept in host byte order.
    if (!argv[2]) return message_error(argv, SCRIPT_ERROR_PARAMETERS);
    const char* ip = argv_word(argv[2]);
    unsigned long address = inet_addr(ip);
    if (address == INADDR_NONE || strlen(argv_word(argv[1])) >= 100)
      return message_error(argv, SCRIPT_ERROR_INVALID);
    str_copy(local_host_setting, argv_word(argv[1]), 100);
    str_copy(local_address_setting, ip, sizeof local_address_setting);
    local_address_number = ntohl(address);
  }
  // Reached with no argument and after setting the host and address; the -u and -h paths return
  // earlier.
  server_set_local_host();
  return 1;
}

// ---------------------------------------------------------------- lists

int cmd_ial(HWND window, char** argv, char*, char*, int show, int code) {
  // code selects the command: 0 switches the list on or off, 1 sets or clears a nick's mark, and
  // any other value deletes one nick or empties the list. The option stores "off", so it is set to
  // the negation. Switching off also empties the list.
  if (code == 0) {
    if (argv[1] && (word_is_on(argv[1]) || word_is_off(argv[1]))) {
      int on = word_is_on(argv[1]);
      option_set(OPT_IAL_OFF, !on);
      if (!on) ial_clear(0);
    }
    print_state(window, !option_get(OPT_IAL_OFF), STR_IAL_ON, STR_IAL_OFF, show);
    return 1;
  }
  if (code == 1) {
    if (!argv[1]) return message_error(argv, SCRIPT_ERROR_PARAMETERS);
    const char* nick = argv_word(argv[1]);
    std::string mark = message_text(argv, 2, 1);
    // No mark text clears the nick's mark. An unknown nick fails with STR_MSG_NO_SUCH_NICK.
    if (!ial_mark_set(nick, mark.empty() ? nullptr : mark.c_str()))
      return message_fail(STR_MSG_NO_SUCH_NICK, argv[0]);
    if (mark.empty())
      info_id(window, STR_IAL_UNMARKED, nick, "", show);
    else
      info_id(window, STR_IAL_MARKED, nick, mark.c_str(), show);
    return 1;
  }
  if (argv[1])
    ial_find(argv_word(argv[1]), nullptr, IAL_DELETE, nullptr);
  else
    ial_clear(0);
  return 1;
}

int cmd_ignore(HWND window, char** argv, char*, char*, int send, int show) {
  // No argument, or -l with nothing after it, prints the list.
  if (!argv[1] || (argv_is_switch(argv[1]) && argv_switch_has(argv[1], 'l') && !argv[2])) {
    ignore_list_print(window);
    return 1;
  }
  if (!argv[2] && (word_is_on(argv[1]) || word_is_off(argv[1]))) {
    option_set(OPT_IGNORE_OFF, word_is_off(argv[1]));
    print_state(window, !option_get(OPT_IGNORE_OFF), STR_IGNORE_ON, STR_IGNORE_OFF, show);
    return 1;
  }
  // A quiet call adds IGNORE_QUIET. A -u value above 0 makes the ignore timed, capped at a year;
  // otherwise it is permanent.
  int at = 1, flags = show ? 0 : IGNORE_QUIET, seconds = 0;
  std::string words;
  if (argv_is_switch(argv[1])) {
    if (argv_switch_has(argv[1], 'r')) flags |= IGNORE_REMOVE;
    long value = argv_switch_number(argv[1], 'u', 0);
    if (value > 0) seconds = static_cast<int>(std::min(value, SECONDS_MAX));
    words = ignore_words(argv[1]);
    at = 2;
  }
  if (!argv[at]) {
    if (!(flags & IGNORE_REMOVE))
      return message_error(argv, SCRIPT_ERROR_PARAMETERS);
    // -r alone empties the list.
    line_list_free(ignore_list);
    ignore_list = nullptr;
    line_list_free(ignore_timed_list);
    ignore_timed_list = nullptr;
    cnick_recolour_all();
    info_id(window, STR_IGNORE_CLEARED, "", "", show);
    return 1;
  }
  const char* who = argv_word(argv[at]);
  int type = address_type_word(argv[at + 1]);
  if (type < 0) return message_error(argv, SCRIPT_ERROR_INVALID);
  char mask[TEXT_MAX];
  if (!address_word_mask(who, type, mask, sizeof mask)) {
    if (!message_server_needed(argv)) return 0;
    // IGNORE_QUIET is taken out of the flags sent with the request, and show is passed separately.
    return address_request(argv[0], who, "", words.c_str(), type, window, show,
                           flags & ~IGNORE_QUIET, seconds, send, USERHOST_IGNORE);
  }
  // A failure is reported only for a removal, as a mask that is not in the list.
  if (!ignore_command(window, flags, mask, words.c_str(), seconds) && (flags & IGNORE_REMOVE))
    return message_fail(STR_IGNORE_NOT_LISTED, mask);
  return 1;
}

// /aop, /avoice and /protect share mask_list_cmd. They differ only in the list kind, the USERHOST
// kind used for lookups and the on/off messages.
int cmd_aop(HWND window, char** argv, char*, char*, int send, int show) {
  return mask_list_cmd(autoop_kind, USERHOST_AOP, STR_AUTOOP_ON, STR_AUTOOP_OFF, window, argv,
                       send, show);
}

int cmd_avoice(HWND window, char** argv, char*, char*, int send, int show) {
  return mask_list_cmd(autovoice_kind, USERHOST_AVOICE, STR_AUTOVOICE_ON, STR_AUTOVOICE_OFF,
                       window, argv, send, show);
}

int cmd_protect(HWND window, char** argv, char*, char*, int send, int show) {
  return mask_list_cmd(protect_kind, USERHOST_PROTECT, STR_PROTECT_ON, STR_PROTECT_OFF, window,
                       argv, send, show);
}

int cmd_updatenl(char*, char*) {
  // Recolours the nicks, then refreshes each channel window's title and repaints its nick list
  // box, when it has one.
  cnick_recolour_all();
  for (window_rec* rec = window_list; rec; rec = rec->next) {
    if (rec->type != WINDOW_CHANNEL) continue;
    channel_update_title(rec);
    if (rec->listbox) InvalidateRect(rec->listbox, nullptr, TRUE);
  }
  return 1;
}
