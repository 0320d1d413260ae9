/*
 * Builds a raw IRC line from a command that is neither an alias nor built in, and sends it to the
 * server. Before sending, it records state for some commands so that their replies can be handled:
 * the away flag, USERHOST requests, WHO channels, the WHOIS window and a single ISON nick. A table
 * gives, for each known command, the parameter index that gets a " :" prefix. Unknown commands get
 * only blanks between their words.
 */
#include "commands/passthrough.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/command_common.h"
#include "commands/message_commands.h"
#include "core/app.h"
#include "core/util.h"
#include "irc/numerics.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "script/command.h"
#include "script/userhost.h"
#include "ui/titles.h"

namespace {

// No parameter index reaches this value unless a line has more than 50 parameters, so a command
// with this value gets no " :" marker.
constexpr int COLON_NONE = 50;

struct passthrough_command {
  const char* word;
  // The number of parameters that come before the free-text one. For example, 1 for privmsg turns
  // "privmsg nick hi there" into "privmsg nick :hi there".
  int colon;   // parameters before the trailing one
};

// Known commands whose last parameter is free text.
const passthrough_command passthrough_table[] = {
    {"away", 0},     {"connect", 2},  {"cnotice", 2},   {"cprivmsg", 2}, {"error", 0},
    {"globops", 0},  {"kick", 2},     {"kill", 1},      {"locops", 0},   {"oper", COLON_NONE},
    {"privmsg", 1},  {"summon", 2},   {"squery", 1},    {"squit", 1},    {"swallops", 0},
    {"topic", 1},    {"trace", COLON_NONE}, {"user", 3}, {"userhost", COLON_NONE},
    {"wallops", 0},  {"who", COLON_NONE}, {"whois", COLON_NONE}, {"whowas", COLON_NONE},
};

}  // namespace

int cmd_server_passthrough(HWND window, char** argv, char* a, char* b, int send, int show) {
  // /wallchops goes to /omsg before the connection check here.
  if (_stricmp(argv[0], "wallchops") == 0) return cmd_omsg(window, argv, a, b, send, show);
  if (!server_is_connected(2))
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_NOT_CONNECTED);
  // Commands not in the table keep COLON_NONE and are sent with blanks only.
  int colon = COLON_NONE;
  for (const passthrough_command& known : passthrough_table) {
    if (_stricmp(known.word, argv[0]) != 0) continue;
    colon = known.colon;
    break;
  }
  // count is the number of parameters after the command word.
  int count = 0;
  while (argv[count + 1]) count++;
  if (_stricmp(argv[0], "away") == 0) {
    // A bare AWAY clears the away mark, and an AWAY with text sets it.
    server_connection.away = count > 0;
    status_title_set(1);
  } else if (_stricmp(argv[0], "userhost") == 0) {
    // The reply is the user's: the request waits in the USERHOST queue in its turn.
    std::string nicks;
    for (int i = 1; argv[i]; i++) {
      if (!nicks.empty()) nicks += ' ';
      nicks += argv_word(argv[i]);
    }
    // Passes all the nicks asked for, separated by blanks.
    userhost_note_asked(nicks.c_str());
  } else if (_stricmp(argv[0], "who") == 0) {
    // Only a WHO whose first parameter is a channel name is remembered.
    if (count > 0 && is_channel_name(argv_word(argv[1]))) who_pending_add(argv_word(argv[1]));
  } else if (_stricmp(argv[0], "whois") == 0 || _stricmp(argv[0], "whowas") == 0) {
    whois_window = window;
  } else if (_stricmp(argv[0], "ison") == 0) {
    // The nick is remembered only when ISON names exactly one; otherwise the stored nick is
    // cleared.
    str_copy(ison_single_nick, count == 1 ? argv_word(argv[1]) : "", sizeof ison_single_nick);
  }
  char line[TEXT_MAX + 2];
  size_t n = 0;
  auto append = [&](const char* text) {
    // Copying stops at TEXT_MAX - 1 bytes, so the newline and the terminator still fit in the
    // buffer of TEXT_MAX + 2 bytes. Longer text is cut off.
    for (; *text && n < TEXT_MAX - 1; text++) line[n++] = *text;
    line[n] = 0;
  };
  line[0] = 0;
  append(argv[0]);
  for (int i = 1; argv[i]; i++) {
    // Parameter i gets " :" when i - 1 equals colon. For kick (colon 2), "kick #c bob go away"
    // becomes "kick #c bob :go away".
    append(i - 1 == colon ? " :" : " ");
    append(argv_word(argv[i]));
  }
  line[n++] = '\n';
  line[n] = 0;
  server_send_line(line, send);
  return 1;
}
