#include "commands/text_line.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "commands/message_commands.h"
#include "commands/message_split.h"
#include "core/line_list.h"
#include "script/talk_strings.h"
#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "dcc/chat.h"
#include "dcc/get.h"
#include "irc/channel.h"
#include "irc/server.h"
#include "script/command.h"
#include "ui/colours.h"
#include "ui/nick_colours.h"

namespace {

void echo_own(HWND window, const char* text) {
  char line[TEXT_MAX];
  snprintf(line, sizeof line, "<%s> %s", message_own_nick(window), text);
  message_echo(window, line, colour_own, 1);
}

// A channel line "!nick file.ext ..." with the private sound-request option on: when the
// nick is on the channel and the file is a sound file, the request goes to that nick alone.
int private_sound_request(window_rec* rec, const char* text, int tag) {
  if (!option_get(OPT_SOUND_PRIVATE) || text[0] != '!') return 0;
  const char* nick_start = text + 1;
  size_t nick_length = strcspn(nick_start, " ");
  std::string nick(nick_start, nick_length);
  if (nick.empty() || !channel_nick_find(rec, nick.c_str())) return 0;
  const char* file_start = nick_start + nick_length;
  while (*file_start == ' ') file_start++;
  std::string file(file_start, strcspn(file_start, " "));
  // The file's name and extension only, without a folder.
  size_t slash = file.find_last_of("\\/:");
  if (slash != std::string::npos) file = file.substr(slash + 1);
  size_t dot = file.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return 0;
  std::string extension = file.substr(dot);
  if (_stricmp(extension.c_str(), ".wav") && _stricmp(extension.c_str(), ".mid") &&
      _stricmp(extension.c_str(), ".mp3"))
    return 0;
  char line[TEXT_MAX];
  snprintf(line, sizeof line, "PRIVMSG %s :!%s %s\n", nick.c_str(), nick.c_str(), file.c_str());
  server_send_line(line, tag);
  snprintf(line, sizeof line, "-> *%s* !%s %s", nick_coloured_text(rec->hwnd, nick.c_str()),
           nick.c_str(), file.c_str());
  message_echo(rec->hwnd, line, colour_own, 0);
  return 1;
}

}  // namespace

int text_line_send(HWND window, char*, char*, const char* text, int tag) {
  if (!text || !text[0]) return 0;
  window_rec* rec = window_find_by_hwnd(window);
  if (rec && rec->type == WINDOW_CUSTOM) return 1;   // custom windows read the INPUT event
  if (!rec || (rec->type != WINDOW_CHANNEL && rec->type != WINDOW_QUERY)) {
    if (server_is_connected(1))
      script_error(message_window(window), string_table_get(STR_TEXT_NOT_ON_CHANNEL), nullptr,
                   SCRIPT_ERROR_TEXT);
    return 1;
  }
  if (message_window_is_single(rec)) {
    script_error(window, string_table_get(STR_TEXT_USE_MSG), nullptr, SCRIPT_ERROR_TEXT);
    return 1;
  }
  if (rec->type == WINDOW_QUERY && rec->subtype != QUERY_PRIVATE) {
    // A chat or file-server window: only over a connected chat.
    dcc_chat_rec* chat = message_window_chat(rec);
    if (!chat || !dcc_chat_connected(chat)) return 1;
    // A chat line holds at most LINE_TEXT_MAX characters: a longer text goes as several.
    for (const std::string& piece : message_split(text, LINE_TEXT_MAX)) {
      dcc_chat_send_line(chat, piece.c_str());
      echo_own(window, piece.c_str());
    }
    // "get <file>" in a session of the peer's file server: its offer of the file is taken.
    const char* asked = text + strspn(text, " ");
    if (chat->serve && !chat->serving && !_strnicmp(asked, "get ", 4))
      dcc_get_request(chat->nick, nullptr, asked + 4 + strspn(asked + 4, " "));
    return 1;
  }
  if (rec->type == WINDOW_CHANNEL && private_sound_request(rec, text, tag)) return 1;
  char head[TEXT_MAX];
  snprintf(head, sizeof head, "PRIVMSG %s :", rec->name);
  message_send_split(head, "", text, tag, [&](const char* piece) { echo_own(window, piece); });
  message_auto_unaway(tag);
  return 1;
}
