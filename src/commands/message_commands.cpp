/*
 * Implements the commands that send text to IRC targets and DCC chats, along with the helpers
 * other command files share for echoing and error reporting. Each command parses argv, returns
 * through message_error or message_fail when arguments or the connection are missing, then builds
 * a PRIVMSG, NOTICE, NICK or QUIT line. Long text goes through message_send_split, or through
 * send_to_targets when there are several targets, and each line is sent with server_send_line
 * under the caller's send tag. A target starting with "=" goes instead through dcc_chat_send_line.
 * When show is set, message_echo prints what was sent, in the conversation window or the window
 * from message_window.
 */
#include "commands/message_commands.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "commands/command_common.h"
#include "commands/message_split.h"
#include "script/talk_strings.h"
#include "commands/text_line.h"
#include "core/app.h"
#include "core/options_irc.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "dcc/chat.h"
#include "irc/channel.h"
#include "irc/messages.h"
#include "irc/numerics.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "remote/events.h"
#include "script/command.h"
#include "script/id_window.h"
#include "script/userhost.h"
#include "ui/colours.h"
#include "ui/completion.h"
#include "ui/lock.h"
#include "ui/mouse_strings.h"
#include "ui/nick_colours.h"
#include "ui/nicklist.h"
#include "ui/sound.h"
#include "ui/switchbar.h"
#include "ui/window.h"

namespace {

// /query cuts a longer target to this many characters before opening its window.
constexpr size_t QUERY_NICK_MAX = 60;
constexpr size_t QUERY_RENAME_MAX = 90;

// Uppercases ASCII letters only: "ping" becomes "PING", and other bytes are left as they are.
std::string upper(const char* text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

// The pattern takes up to two %s arguments; a result longer than TEXT_MAX - 1 is cut.
std::string format(const char* pattern, const char* a, const char* b = "") {
  char text[TEXT_MAX];
  snprintf(text, sizeof text, pattern, a, b);
  return text;
}

// Matches only private query windows with a live handle, never DCC chat or file server queries.
window_rec* query_named(const char* nick) {
  window_rec* rec = window_find_by_name(nick);
  return rec && rec->hwnd && rec->type == WINDOW_QUERY && rec->subtype == QUERY_PRIVATE ? rec
                                                                                       : nullptr;
}

// The channel or query window of a target, or NULL.
window_rec* conversation_named(const char* target) {
  window_rec* rec = window_find_by_name(target);
  if (!rec || !rec->hwnd) return nullptr;
  if (rec->type == WINDOW_CHANNEL) return rec;
  return rec->type == WINDOW_QUERY && rec->subtype == QUERY_PRIVATE ? rec : nullptr;
}

// The name of a query window may not begin below "!" nor hold these.
bool query_name_valid(const char* name) {
  // The first byte is read as unsigned, so a space or control character is refused while bytes
  // above 127 pass this test.
  if (static_cast<unsigned char>(name[0]) < '!') return false;
  return !strpbrk(name, "!\xa3$%&*()+=#:;@<>,.?/\\\"");
}

// /queryrn old new
int query_rename(char** argv) {
  // Fails when the old name is not an open private query, or the new name is already used by any
  // window or is not a valid query name; the new name is cut to QUERY_RENAME_MAX first.
  if (!argv[1] || !argv[2]) return message_error(argv, SCRIPT_ERROR_PARAMETERS);
  char fresh[QUERY_RENAME_MAX + 1];
  str_copy(fresh, argv_word(argv[2]), sizeof fresh);
  window_rec* rec = query_named(argv_word(argv[1]));
  if (!rec || window_find_by_name(fresh) || !query_name_valid(fresh))
    return message_error(argv, SCRIPT_ERROR_WINDOW);
  window_name_set(rec, fresh);
  // The title and switchbar button are refreshed after the rename so they show the new name.
  query_set_title(nullptr, rec->hwnd, nullptr, nullptr, 0);
  switchbar_window_renamed();
  switchbar_refresh(rec->hwnd);
  return 1;
}

// Shows the query window of a nick, creating it when none is open (not for a channel name).
void query_show(const char* nick, int minimised) {
  window_rec* rec = query_named(nick);
  if (rec) {
    if (minimised)
      ShowWindow(rec->hwnd, SW_SHOWMINNOACTIVE);
    else
      window_activate(rec->hwnd, active_window);
    return;
  }
  // A channel name never opens a query; the call then does nothing.
  if (is_channel_name(nick)) return;
  // Flag 1: the private message beep and flash options take effect in the window, as in a
  // query opened by a message.
  HWND window = window_create(nick, WINDOW_QUERY, QUERY_PRIVATE, 1);
  if (!window) return;
  if (minimised) ShowWindow(window, SW_SHOWMINNOACTIVE);
  query_set_title(nullptr, window, nullptr, nullptr, 0);
}

// The chat of a "=nick" target. NULL after the failure was reported (`inactive_id` names
// the message of a chat that is not connected).
dcc_chat_rec* chat_target(const char* command, const char* target, int inactive_id) {
  // target + 1 skips the leading "=" of "=nick".
  dcc_chat_rec* chat = dcc_chat_find(target + 1);
  if (!chat) {
    message_fail(STR_MSG_NO_SUCH_NICK, command);
    return nullptr;
  }
  if (!dcc_chat_connected(chat)) {
    message_fail(inactive_id, command);
    return nullptr;
  }
  return chat;
}

// Says a text over a chat and echoes it in the chat's window.
int chat_say(dcc_chat_rec* chat, const char* window_name, const std::string& text, int action,
             int show) {
  // An action is wrapped in byte-1 CTCP markers; a failed send still returns 1 but nothing is
  // echoed.
  std::string line = action ? "\x01" "ACTION " + text + "\x01" : text;
  if (!dcc_chat_send_line(chat, line.c_str())) return 1;
  window_rec* rec = id_window_named(window_name);
  if (show && rec && rec->hwnd) {
    const char* nick = message_own_nick(rec->hwnd);
    std::string echo = action ? format("* %s %s", nick, text.c_str())
                              : format("<%s> %s", nick, text.c_str());
    message_echo(rec->hwnd, echo.c_str(), action ? colour_action : colour_own, 1);
  }
  return 1;
}

// Sends head_word + targets + " :" + lead + piece + tail for every piece of the text, to as
// few lines as the line length allows; echo(piece, names, context) after each line.
void send_to_targets(const char* head_word, const std::vector<std::string>& names,
                     const char* lead, const char* tail, const std::string& text, int tag,
                     void (*echo)(const std::string& piece, const std::vector<std::string>& names,
                                  void* context),
                     void* context) {
  // The longest target name sets the worst case, so any piece fits on a line to any single target.
  size_t longest = 0;
  for (const std::string& name : names) longest = name.size() > longest ? name.size() : longest;
  // The room of a line to one target: the server relays a message to each target alone.
  std::string single_head = std::string(head_word) + std::string(longest, 'x') + " :" + lead;
  size_t room = message_text_room(single_head.c_str(), tail);
  for (const std::string& piece : message_split(text.c_str(), room)) {
    // The line length without its targets: head, the " :" separator, lead, piece and tail, plus
    // two more bytes; message_target_groups packs as many names around this as fit.
    size_t fixed = strlen(head_word) + 2 + strlen(lead) + piece.size() + strlen(tail) + 2;
    for (const std::vector<std::string>& group : message_target_groups(names, fixed)) {
      std::string line = std::string(head_word) + message_targets_joined(group) + " :" + lead +
                         piece + tail + "\n";
      server_send_line(line.c_str(), tag);
      // Echo runs once per line sent, with the group that line went to.
      if (echo) echo(piece, group, context);
    }
  }
}

struct amsg_context {
  int action;
  int show;
};

void amsg_echo(const std::string& piece, const std::vector<std::string>& names, void* context) {
  const amsg_context* c = static_cast<const amsg_context*>(context);
  // Actions are echoed whenever show is set; plain text is echoed only when OPT_OWN_NICK is on.
  if (!c->show || (!c->action && !option_get(OPT_OWN_NICK))) return;
  for (const std::string& name : names) {
    window_rec* rec = channel_find(name.c_str());
    if (!rec || !rec->hwnd) continue;
    const char* nick = message_own_nick(rec->hwnd);
    std::string echo = c->action ? format("* %s %s", nick, piece.c_str())
                                 : format("<%s> %s", nick, piece.c_str());
    message_echo(rec->hwnd, echo.c_str(), c->action ? colour_action : colour_own, 1);
  }
}

struct ops_context {
  HWND window;
  std::string channel;
  int show;
};

void ops_echo(const std::string& piece, const std::vector<std::string>&, void* context) {
  const ops_context* c = static_cast<const ops_context*>(context);
  if (!c->show) return;
  // One "-> Ops" echo per line sent, in the command's window or the status window.
  std::string echo = format("-> Ops %s: %s", c->channel.c_str(), piece.c_str());
  message_echo(message_window(c->window), echo.c_str(), colour_own, 0);
}

// The CTCP body cut so that the line keeps its closing byte 1 (a CTCP is never split).
std::string ctcp_body_fit(const char* head, const std::string& body) {
  // Only the byte-1 closer is reserved after the body; a longer body is cut at the offset
  // text_character_start gives for the room.
  size_t room = message_text_room(head, "\x01");
  if (body.size() <= room) return body;
  return body.substr(0, text_character_start(body.c_str(), room));
}

}  // namespace

// ---------------------------------------------------------------- shared helpers

void message_echo(HWND window, const char* text, int colour, int is_message) {
  // Resets the print flags before printing; line_from_message is set only for this one print and
  // cleared afterwards, so later prints do not inherit it.
  if (!window) return;
  next_line_flag = 0;
  print_indent = 2;
  print_timestamp = 1;
  if (is_message) line_from_message = 1;
  window_print(window, text, colour);
  line_from_message = 0;
}

const char* message_own_nick(HWND window) {
  const char* nick = server_own_nick();
  // With OPT_OWN_NICK on, the nick gets its nick colour for that window.
  if (option_get(OPT_OWN_NICK)) return nick_coloured_text(window, nick);
  return nick;
}

void message_auto_unaway(int tag) {
  // Sends a bare AWAY only when the option is on and the connection is marked away.
  if (option_get(OPT_AUTO_UNAWAY) && server_connection.away) server_send_line("AWAY\n", tag);
}

// The joined text is limited to TEXT_MAX; with trim the result goes through argv_word.
std::string message_text(char* const* argv, int first, int trim) {
  char text[TEXT_MAX];
  text[0] = 0;
  argv_join(first, text, argv, sizeof text);
  return trim ? argv_word(text) : text;
}

int message_error(char* const* argv, int code) {
  return script_error(nullptr, argv[0], nullptr, code);
}

int message_server_needed(char* const* argv) {
  return server_is_connected(2) ? 1 : message_error(argv, SCRIPT_ERROR_NOT_CONNECTED);
}

// *at advances only when a channel name is given; otherwise the current window must itself be a
// channel. The name is filled in even when no open window is found.
window_rec* message_channel_argument(HWND window, char* const* argv, int* at, std::string* name) {
  window_rec* rec = nullptr;
  name->clear();
  if (argv[*at] && is_channel_name(argv_word(argv[*at]))) {
    *name = argv_word(argv[(*at)++]);
    rec = channel_find(name->c_str());
  } else {
    rec = window_find_by_hwnd(window);
    if (!rec || rec->type != WINDOW_CHANNEL) return nullptr;
    *name = rec->name;
  }
  return rec && rec->hwnd ? rec : nullptr;
}

int message_fail(int id, const char* first, const char* second) {
  char text[TEXT_MAX];
  // Missing arguments become empty strings, so a format with two %s is always given two strings.
  snprintf(text, sizeof text, string_table_get(id), first ? first : "", second ? second : "");
  return script_error(nullptr, text, nullptr, SCRIPT_ERROR_TEXT);
}

HWND message_window(HWND window) {
  // Text meant for a window that cannot be printed to goes to the status window instead.
  return window_is_printable(window) ? window : status_window;
}

// Only DCC chat and file server queries have a chat.
dcc_chat_rec* message_window_chat(const window_rec* rec) {
  if (!rec || rec->type != WINDOW_QUERY) return nullptr;
  if (rec->subtype != QUERY_CHAT && rec->subtype != QUERY_FSERV) return nullptr;
  // The session whose window this is: its nick may have changed since the window was named
  // (a DCC Server answers with the peer's nick).
  for (dcc_chat_rec* chat = dcc_chat_list; chat; chat = chat->next)
    if (chat->window && chat->window == rec->hwnd) return chat;
  // Falls back to the window name without its prefix: "=bob", "Chat bob" and "Serve bob" all look
  // up "bob".
  const char* nick = rec->name;
  if (nick[0] == '=') nick++;
  else if (!_strnicmp(nick, "Chat ", 5)) nick += 5;
  else if (!_strnicmp(nick, "Serve ", 6)) nick += 6;
  return dcc_chat_find(nick);
}

int message_is_operator(window_rec* channel, const char* nick) {
  uint32_t mask = channel_nick_rank(channel, nick);
  uint32_t op = rank_of_symbol('@');
  return mask && op && mask >= op;   // ranks are powers of 2, higher symbols larger
}

int message_window_is_single(const window_rec* rec) {
  return rec && rec->type == WINDOW_QUERY && _stricmp(rec->name, MESSAGE_WINDOW_NAME) == 0;
}

// ---------------------------------------------------------------- commands

int cmd_msg(HWND window, char** argv, char*, char*, int send, int show) {
  // /queryrn shares this entry point.
  if (!_stricmp(argv[0], "queryrn")) return query_rename(argv);
  int query = !_stricmp(argv[0], "query");
  int minimised = 0;
  int at = 1;
  // -s makes /msg open a query like /query; -n does the same but leaves the query minimised.
  if (argv[1] && argv_is_switch(argv[1])) {
    if (argv_switch_has(argv[1], 's')) query = 1;
    if (argv_switch_has(argv[1], 'n')) query = minimised = 1;
    at = 2;
  }
  if (!argv[at]) return message_error(argv, SCRIPT_ERROR_PARAMETERS);
  char target[TEXT_MAX];
  str_copy(target, argv_word(argv[at]), sizeof target);
  std::string text = message_text(argv, at + 1);
  // "=nick" sends over the DCC chat; empty text succeeds without sending anything.
  if (target[0] == '=') {
    dcc_chat_rec* chat = chat_target(argv[0], target, STR_MSG_CHAT_INACTIVE);
    if (!chat) return 0;
    return text.empty() ? 1 : chat_say(chat, target, text, 0, show);
  }
  // "@#channel" is refused here.
  if (target[0] == '@' && is_channel_name(target + 1))
    return message_error(argv, SCRIPT_ERROR_WINDOW);
  if (query) {
    if (strlen(target) > QUERY_NICK_MAX) target[QUERY_NICK_MAX] = 0;
    query_show(target, minimised);
    // /query with no text only opens the window; /msg with no text is an error.
    if (text.empty()) return 1;
  } else if (text.empty()) {
    return message_error(argv, SCRIPT_ERROR_PARAMETERS);
  }
  if (!message_server_needed(argv)) return 0;
  window_rec* own_query = query_named(target);
  // Unless messages are copied to the query, a /msg typed elsewhere echoes where it ran.
  if (own_query && own_query->hwnd != window && option_get(OPT_MSG_ECHO_OUTSIDE_QUERY))
    own_query = nullptr;
  // A message to an open query echoes there as "<nick> text"; otherwise it echoes as "-> *target*
  // text" in the command's window.
  HWND echo_window = own_query ? own_query->hwnd : message_window(window);
  std::string head = std::string("PRIVMSG ") + target + " :";
  message_send_split(head.c_str(), "", text.c_str(), send, [&](const char* piece) {
    if (!show) return;
    std::string echo = own_query ? format("<%s> %s", message_own_nick(echo_window), piece)
                                 : format("-> *%s* %s", target, piece);
    message_echo(echo_window, echo.c_str(), colour_own, own_query != nullptr);
  });
  // A nick messaged is one Tab brings back as "/msg nick "; channels and lists of targets
  // are not kept.
  if (!is_channel_name(target) && !strpbrk(target, ",@")) msg_history_add(target);
  return 1;
}

int cmd_notice(HWND window, char** argv, char*, char*, int send, int show) {
  if (!argv[1] || !argv[2]) return message_error(argv, SCRIPT_ERROR_PARAMETERS);
  if (!message_server_needed(argv)) return 0;
  std::string target = argv_word(argv[1]);
  std::string head = "NOTICE " + target + " :";
  HWND echo_window = message_window(window);
  message_send_split(head.c_str(), "", message_text(argv, 2).c_str(), send, [&](const char* piece) {
    if (show) message_echo(echo_window, format("-> -%s- %s", target.c_str(), piece).c_str(),
                           colour_own, 0);
  });
  return 1;
}

int cmd_me(HWND window, char** argv, char*, char*, int send, int show) {
  std::string text = message_text(argv, 1);
  // /me works only in a channel or query window and not in the single message window.
  if (text.empty()) return message_error(argv, SCRIPT_ERROR_PARAMETERS);
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec || (rec->type != WINDOW_CHANNEL && rec->type != WINDOW_QUERY))
    return message_fail(STR_MSG_WRONG_WINDOW, argv[0], argv[0]);
  if (message_window_is_single(rec)) return message_fail(STR_MSG_USE_MSG, argv[0]);
  // In a DCC chat or file server query the action goes over the chat.
  if (rec->type == WINDOW_QUERY && rec->subtype != QUERY_PRIVATE) {
    dcc_chat_rec* chat = message_window_chat(rec);
    if (!chat || !dcc_chat_connected(chat))
      return message_error(argv, SCRIPT_ERROR_WINDOW);
    return chat_say(chat, rec->name, text, 1, show);
  }
  if (!message_server_needed(argv)) return 0;
  // Each split piece gets the CTCP opener from the head and the byte-1 tail, so every line is a
  // complete action.
  std::string head = std::string("PRIVMSG ") + rec->name + " :\x01" "ACTION ";
  message_send_split(head.c_str(), "\x01", text.c_str(), send, [&](const char* piece) {
    if (show)
      message_echo(window, format("* %s %s", message_own_nick(window), piece).c_str(),
                   colour_action, 1);
  });
  // Sending an action clears away when auto unaway is on; /msg and /notice do not.
  message_auto_unaway(send);
  return 1;
}

int cmd_describe(HWND window, char** argv, char*, char*, int send, int show) {
  if (!argv[1] || !argv[2]) return message_error(argv, SCRIPT_ERROR_PARAMETERS);
  std::string target = argv_word(argv[1]);
  std::string text = message_text(argv, 2);
  if (target[0] == '=') {
    dcc_chat_rec* chat = chat_target(argv[0], target.c_str(), STR_MSG_INACTIVE_WINDOW);
    return chat ? chat_say(chat, target.c_str(), text, 1, show) : 0;
  }
  if (!message_server_needed(argv)) return 0;
  // When the target has an open channel or query, the action echoes there as "* nick text";
  // otherwise as "-> *target*".
  window_rec* own = conversation_named(target.c_str());
  HWND echo_window = own ? own->hwnd : message_window(window);
  std::string head = "PRIVMSG " + target + " :\x01" "ACTION ";
  message_send_split(head.c_str(), "\x01", text.c_str(), send, [&](const char* piece) {
    if (!show) return;
    std::string echo = own ? format("* %s %s", message_own_nick(echo_window), piece)
                           : format("-> *%s* %s", target.c_str(), piece);
    message_echo(echo_window, echo.c_str(), own ? colour_action : colour_own, own != nullptr);
  });
  message_auto_unaway(send);
  return 1;
}

int cmd_say(HWND window, char** argv, char* a, char* b, char*, int send) {
  std::string text = message_text(argv, 1);
  if (text.empty()) return message_error(argv, SCRIPT_ERROR_PARAMETERS);
  // The text goes through text_line_send as if it were typed in the window.
  return text_line_send(window, a, b, text.c_str(), send) ? 1 : 0;
}

int cmd_amsg(HWND, char** argv, char*, char*, char*, int send, int show, int code) {
  std::string text = message_text(argv, 1);
  if (text.empty()) return message_error(argv, SCRIPT_ERROR_PARAMETERS);
  if (!message_server_needed(argv)) return 0;
  std::vector<std::string> names;
  // Collects every channel the user is still joined to; a channel marked left is skipped.
  for (window_rec* rec = window_list; rec; rec = rec->next)
    if (rec->type == WINDOW_CHANNEL && rec->hwnd && rec->joined == CHANNEL_STATE_JOINED &&
        rec->subtype != CHANNEL_LEFT)
      names.push_back(rec->name);
  if (names.empty()) return message_fail(STR_MSG_NOT_ON_CHANNEL, argv[0]);
  // code 1 makes /amsg send an action.
  amsg_context context = {code == 1, show};
  send_to_targets("PRIVMSG ", names, code == 1 ? "\x01" "ACTION " : "", code == 1 ? "\x01" : "",
                  text, send, amsg_echo, &context);
  return 1;
}

int cmd_omsg(HWND window, char** argv, char*, char*, int send, int show) {
  int at = 1;
  std::string name;
  window_rec* channel = message_channel_argument(window, argv, &at, &name);
  std::string text = message_text(argv, at);
  if (text.empty()) return message_error(argv, SCRIPT_ERROR_PARAMETERS);
  if (!message_server_needed(argv)) return 0;
  // The user must be joined and be an operator in the channel.
  if (!channel || channel->joined != CHANNEL_STATE_JOINED)
    return message_fail(STR_MSG_NOT_ON_CHANNEL, argv[0]);
  if (!message_is_operator(channel, server_own_nick()))
    return message_fail(STR_MSG_NOT_OP, argv[0], channel->name);
  const char* word = !_stricmp(argv[0], "onotice") ? "NOTICE " : "PRIVMSG ";
  ops_context context = {window, channel->name, show};
  std::vector<std::string> names;
  // When the server lists "@" as a prefix symbol, one message goes to "@#channel"; otherwise it
  // goes to each other operator by nick, and fails when there are none.
  if (strchr(server_features.prefix_symbols, '@')) {
    names.push_back(std::string("@") + channel->name);
  } else {
    for (const line_list* node = channel->nicks; node; node = node->next) {
      const char* nick = nicklist_nick_of(node);
      if (_stricmp(nick, server_own_nick()) != 0 && message_is_operator(channel, nick))
        names.push_back(nick);
    }
    if (names.empty()) return message_fail(STR_MSG_NO_OTHER_OPS, argv[0], channel->name);
  }
  send_to_targets(word, names, "", "", text, send, ops_echo, &context);
  return 1;
}

int cmd_ctcp(HWND window, char** argv, char*, char*, int send, int show) {
  if (!argv[1] || !argv[2]) return message_error(argv, SCRIPT_ERROR_PARAMETERS);
  // The CTCP name is uppercased; DCC requests are refused here and must be made with /dcc.
  std::string command = upper(argv_word(argv[2]));
  if (command == "DCC") return message_fail(STR_CTCP_USE_DCC, argv[0]);
  if (!message_server_needed(argv)) return 0;
  std::string target = argv_word(argv[1]);
  std::string body = command;
  // PING gets the current time as its argument, and any words after it are dropped; the echo shows
  // only "PING".
  if (command == "PING") {
    char stamp[32];
    snprintf(stamp, sizeof stamp, " %lld", static_cast<long long>(time_now()));
    body += stamp;
  } else if (argv[3]) {
    body += " " + message_text(argv, 3);
  }
  std::string head = "PRIVMSG " + target + " :\x01";
  // A CTCP is cut to one line rather than split.
  body = ctcp_body_fit(head.c_str(), body);
  server_send_line((head + body + "\x01\n").c_str(), send);
  if (show)
    message_echo(message_window(window),
                 format("-> [%s] %s", target.c_str(), command == "PING" ? "PING" : body.c_str())
                     .c_str(),
                 colour_misc_a, 0);
  return 1;
}

int cmd_ctcpreply(HWND window, char** argv, char*, char*, int send, int show) {
  if (!argv[1] || !argv[2]) return message_error(argv, SCRIPT_ERROR_PARAMETERS);
  if (!message_server_needed(argv)) return 0;
  std::string target = argv_word(argv[1]);
  std::string body = message_text(argv, 2);
  while (!body.empty() && body[0] == ' ') body.erase(0, 1);
  std::string head = "NOTICE " + target + " :\x01";
  body = ctcp_body_fit(head.c_str(), body);
  server_send_line((head + body + "\x01\n").c_str(), send);
  if (show)
    message_echo(message_window(window), format("-> [%s] %s", target.c_str(), body.c_str()).c_str(),
                 colour_misc_a, 0);
  return 1;
}

int cmd_sound(HWND window, char** argv, char*, char*, int send, int show) {
  // With no arguments, or a single on or off, only the sound request option is set and reported.
  if (!argv[1] || (!argv[2] && (word_is_on(argv[1]) || word_is_off(argv[1])))) {
    if (argv[1]) option_set(OPT_SOUND_REQUESTS, word_is_on(argv[1]));
    if (show)
      window_print(message_window(window),
                   string_table_get(option_get(OPT_SOUND_REQUESTS) ? STR_SOUND_ON : STR_SOUND_OFF),
                   colour_info);
    return 1;
  }
  // The target: a channel, "=nick", or a word before a sound file; else the window's own.
  int at = 1;
  std::string target;
  const char* first = argv_word(argv[1]);
  const char* second = argv[2] ? argv_word(argv[2]) : "";
  // The first word is a target when it is not quoted and is a channel, a "=nick", or is followed
  // by a quoted word or a word sound_kind_of accepts: "#chan hi.wav" targets #chan.
  if (first[0] != '"' && (is_channel_name(first) || first[0] == '=' ||
                          (second[0] && (second[0] == '"' || sound_kind_of(second))))) {
    target = first;
    at = 2;
  }
  char name[MAX_PATH];
  // last is the index of the final word of the file name, so any words after it are the text.
  int last = argv_quoted_token(argv, at, name, sizeof name, 0);
  if (last < 0 || !name[0]) return message_error(argv, SCRIPT_ERROR_PARAMETERS);
  bool quoted = argv_word(argv[at])[0] == '"';
  std::string text = argv[last + 1] ? message_text(argv, last + 1, 1) : std::string();

  dcc_chat_rec* chat = nullptr;
  window_rec* own = nullptr;
  // Without a target the current window is used: a DCC chat or file server query sends over its
  // chat; other windows must be a channel or query.
  if (target.empty()) {
    window_rec* rec = window_find_by_hwnd(window);
    if (message_window_is_single(rec)) return message_fail(STR_MSG_USE_MSG, argv[0]);
    if (rec && rec->type == WINDOW_QUERY && rec->subtype != QUERY_PRIVATE) {
      chat = message_window_chat(rec);
      if (!chat) return message_fail(STR_SOUND_NO_CHAT, argv[0]);
      if (!dcc_chat_connected(chat)) return message_fail(STR_MSG_CHAT_INACTIVE, argv[0]);
    } else if (!rec || (rec->type != WINDOW_CHANNEL && rec->type != WINDOW_QUERY)) {
      return message_fail(STR_MSG_NOT_ON_CHANNEL, argv[0]);
    }
    target = rec->name;
    own = rec;
  } else if (target[0] == '=') {
    chat = dcc_chat_find(target.c_str() + 1);
    if (!chat) return message_fail(STR_SOUND_NO_CHAT, argv[0]);
    if (!dcc_chat_connected(chat)) return message_fail(STR_MSG_CHAT_INACTIVE, argv[0]);
    own = window_find_by_name(target.c_str());
  } else {
    own = conversation_named(target.c_str());
  }

  // find_sound_file returns an empty path when no file is found; a bare name is then reported with
  // waves_dir in front of it.
  const char* path = find_sound_file(name, 0);
  if (!path[0]) {
    char shown[MAX_PATH + 2];
    snprintf(shown, sizeof shown, "%s%s", strpbrk(name, "\\/:") ? "" : waves_dir, name);
    return message_fail(STR_SOUND_UNABLE_TO_PLAY, argv[0], shown);
  }
  char found[MAX_PATH];
  str_copy(found, path, sizeof found);
  // Played here; a machine without sound plays nothing, and the request still goes.
  play_sound_file(found, 0);
  // Only the file name after the last backslash is sent, quoted again if the user quoted it.
  const char* file = strrchr(found, '\\');
  file = file ? file + 1 : found;
  std::string body = std::string("SOUND ") + (quoted ? "\"" : "") + file + (quoted ? "\"" : "");
  if (!text.empty()) body += " " + text;

  if (chat) {
    dcc_chat_send_line(chat, ("\x01" + body + "\x01").c_str());
  } else {
    if (!message_server_needed(argv)) return 0;
    std::string head = "PRIVMSG " + target + " :\x01";
    body = ctcp_body_fit(head.c_str(), body);
    server_send_line((head + body + "\x01\n").c_str(), send);
  }
  if (!show) return 1;
  // Text is echoed as an action; without text the echo is "[SOUND]" in the conversation window, or
  // "-> [target] SOUND" elsewhere.
  HWND echo_window = own && own->hwnd ? own->hwnd : message_window(window);
  if (!text.empty())
    message_echo(echo_window, format("* %s %s", message_own_nick(echo_window), text.c_str()).c_str(),
                 colour_action, own != nullptr);
  else if (own)
    message_echo(echo_window, "[SOUND]", colour_misc_a, 0);
  else
    message_echo(echo_window, format("-> [%s] SOUND", target.c_str()).c_str(), colour_misc_a, 0);
  return 1;
}

int cmd_nick(HWND, char** argv, char*, int send, int show) {
  if (!argv[1]) return message_error(argv, SCRIPT_ERROR_PARAMETERS);
  // The buffer matches the stored nick's size, so copying it back cannot overflow.
  char nick[sizeof server_connection.nick[0]];
  str_copy(nick, argv_word(argv[1]), sizeof nick);
  // Removes CR and LF so the nick cannot end the NICK line early.
  str_remove_chars(nick, "\r\n");
  server_connection_rec& c = server_connection;
  char text[TEXT_MAX];
  // /anick sets only the alternate nick, in memory and in the ini file; nothing is sent.
  if (_stricmp(argv[0], "anick") == 0) {
    str_copy(identity_alt_nick, nick, sizeof identity_alt_nick);
    str_copy(c.nick[1], nick, sizeof c.nick[1]);
    ini_write("varn", "anick", identity_alt_nick, ini_path);
    snprintf(text, sizeof text, string_table_get(STR_ANICK_NOW), nick);
    if (show && status_window) window_print(status_window, text, colour_info);
    return 1;
  }
  str_copy(identity_nick, nick, sizeof identity_nick);
  // Connected, only the NICK request is sent; not connected, the first nick slot is set and
  // nick_index goes back to 0.
  if (server_is_connected(2)) {
    // Only the nick goes: a further word is never part of it.
    snprintf(text, sizeof text, "NICK %s\n", nick);
    server_send_line(text, send);
  } else {
    str_copy(c.nick[0], nick, sizeof c.nick[0]);
    c.nick_index = 0;
    snprintf(text, sizeof text, string_table_get(STR_NICK_NOW), nick);
    if (show && status_window) window_print(status_window, text, colour_info);
  }
  // The nick is written to the ini file in both cases.
  ini_write("varn", "nick", identity_nick, ini_path);
  return 1;
}

int cmd_raw(HWND window, char** argv, char*, char*, int send, int show) {
  int first = 1;
  int quiet = 0;
  // -q hides the "-> Server" echo.
  if (argv[1] && argv_is_switch(argv[1]) && argv_switch_has(argv[1], 'q')) {
    quiet = 1;
    first = 2;
  }
  // /raw alone, or with a single on or off, toggles remote_raw_enabled; the -q form and other
  // command names always send.
  if (_stricmp(argv[0], "raw") == 0 && first == 1 &&
      (!argv[1] || (!argv[2] && (word_is_on(argv[1]) || word_is_off(argv[1]))))) {
    if (argv[1]) remote_raw_enabled = word_is_on(argv[1]);
    if (show)
      window_print(message_window(window),
                   string_table_get(remote_raw_enabled ? STR_RAW_ON : STR_RAW_OFF), colour_info);
    return 1;
  }
  if (!argv[first]) return message_error(argv, SCRIPT_ERROR_PARAMETERS);
  if (!message_server_needed(argv)) return 0;
  std::string line = message_text(argv, first);
  const char* text = argv_word(line.c_str());
  // A JOIN of a channel the lock does not allow is never sent: the user is told so instead
  // of seeing it echoed as sent.
  if (!lock_check_join(text)) {
    if (show && status_window)
      window_print(status_window, string_table_get(STR_CHANNELS_LOCKED), colour_info);
    return 1;
  }
  // A QUIT sent through raw marks the connection as quitting.
  if (!_stricmp(text, "quit") || !_strnicmp(text, "quit ", 5)) server_connection.quitting = 1;
  // The requests whose replies are matched to the asker, noted as the pass-through does.
  size_t command_length = strcspn(text, " ");
  const char* rest = text + command_length + strspn(text + command_length, " ");
  if (command_length == 8 && !_strnicmp(text, "userhost", 8)) {
    userhost_note_asked(rest);
  } else if (((command_length == 5 && !_strnicmp(text, "whois", 5)) ||
              (command_length == 6 && !_strnicmp(text, "whowas", 6))) && *rest) {
    whois_window = window;
  }
  server_send_line((std::string(text) + "\n").c_str(), send);
  if (show && !quiet && status_window)
    window_print(status_window, format("-> Server: %s", text).c_str(), colour_info);
  return 1;
}

int cmd_quit(char** argv, char*) {
  server_connection_rec& c = server_connection;
  // While a connection is still being set up, /quit cancels it and sends nothing.
  if (!c.connected && (c.connecting || c.retry_pending || c.local_lookup_pending)) {
    server_close_connection();
    return 1;
  }
  if (!message_server_needed(argv)) return 0;
  if (argv[1]) {
    // Given words become the QUIT text; without them server_send_quit uses quit_message.
    std::string line = "QUIT :" + std::string(argv_word(message_text(argv, 1).c_str())) + "\n";
    server_send_line(line.c_str(), 0);
    c.quitting = 1;
  } else {
    char buffer[TEXT_MAX];
    server_send_quit(buffer, quit_message);
  }
  return 1;
}
