#include "irc/command_line.h"

#include <cstdlib>
#include <cstring>

#include "core/settings.h"
#include "core/util.h"

command_line_rec command_line_values;

namespace {

constexpr int WORD_SIZE = MAX_PATH + 40;

int is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Before any server is known the channel types are the defaults, "#" and "&".
int has_channel_type(const char* name) { return name[0] == '#' || name[0] == '&'; }

// "#%s" when the name lacks a channel type; at most size-1 characters.
void channel_name_set(char* out, size_t size, const char* name) {
  if (!name[0] || has_channel_type(name)) {
    str_copy(out, name, size);
    return;
  }
  out[0] = '#';
  str_copy(out + 1, name, size - 1);
}

// server[:port]: a port that is not a number from 1 to 65535 means the default (0).
void server_and_port_set(link_target* target, const char* text) {
  const char* colon = std::strchr(text, ':');
  size_t length = colon ? static_cast<size_t>(colon - text) : std::strlen(text);
  if (length >= sizeof target->server) length = sizeof target->server - 1;
  std::memcpy(target->server, text, length);
  target->server[length] = 0;
  target->port = 0;
  if (colon) {
    char* end = nullptr;
    long port = std::strtol(colon + 1, &end, 10);
    if (end != colon + 1 && *end == 0 && port > 0 && port <= 65535)
      target->port = static_cast<unsigned short>(port);
  }
}

// nick[,alternative]
void nicks_set(command_line_rec* out, const char* text) {
  const char* comma = std::strchr(text, ',');
  size_t length = comma ? static_cast<size_t>(comma - text) : std::strlen(text);
  if (length >= sizeof out->nick) length = sizeof out->nick - 1;
  std::memcpy(out->nick, text, length);
  out->nick[length] = 0;
  out->alt_nick[0] = 0;
  if (comma) str_copy(out->alt_nick, comma + 1, sizeof out->alt_nick);
}

// The settings file name: ".ini" is added when the name has no extension.
void ini_name_set(command_line_rec* out, const char* name) {
  str_copy(out->ini_name, name, sizeof out->ini_name);
  const char* base = out->ini_name;
  for (const char* p = out->ini_name; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  if (*base && !std::strchr(base, '.')) {
    size_t length = std::strlen(out->ini_name);
    if (length + 4 < sizeof out->ini_name) std::memcpy(out->ini_name + length, ".ini", 5);
  }
}

// A folder that holds the settings file: the default file name in it.
void ini_folder_set(command_line_rec* out, const char* folder) {
  size_t length = std::strlen(folder);
  const char* separator = (length && (folder[length - 1] == '\\' || folder[length - 1] == '/'))
                              ? "" : "\\";
  if (length + std::strlen(separator) + std::strlen("varn.ini") >= sizeof out->ini_name) {
    out->ini_name[0] = 0;
    return;
  }
  std::strcpy(out->ini_name, folder);
  std::strcat(out->ini_name, separator);
  std::strcat(out->ini_name, "varn.ini");
}

int ends_with_nocase(const char* text, const char* tail) {
  size_t a = std::strlen(text), b = std::strlen(tail);
  return a >= b && _stricmp(text + a - b, tail) == 0;
}

}  // namespace

int command_line_next_word(const char** cursor, char* out, size_t size) {
  const char* p = *cursor;
  if (size) out[0] = 0;
  if (!p) return 0;
  while (is_blank(*p)) p++;
  if (!*p) {
    *cursor = p;
    return 0;
  }
  size_t length = 0;
  int quoted = 0;
  for (; *p; p++) {
    if (*p == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && is_blank(*p)) break;
    if (length + 1 < size) out[length++] = *p;
  }
  if (size) out[length] = 0;
  *cursor = p;
  return 1;
}

int command_line_has_word(const char* text, const char* word) {
  char current[WORD_SIZE];
  const char* cursor = text;
  while (command_line_next_word(&cursor, current, sizeof current))
    if (_stricmp(current, word) == 0) return 1;
  return 0;
}

int command_line_parse(const char* text, command_line_rec* out) {
  std::memset(out, 0, sizeof *out);
  char word[WORD_SIZE];
  char value[WORD_SIZE];
  int recognised = 0;
  const char* cursor = text;
  while (command_line_next_word(&cursor, word, sizeof word)) {
    // Switches that take the next word as their value.
    const char* switches[] = {"-s", "-j", "-n", "-i", "-r", "-p"};
    int which = -1;
    for (int i = 0; i < 6; i++)
      if (_stricmp(word, switches[i]) == 0) which = i;
    if (which >= 0) {
      if (!command_line_next_word(&cursor, value, sizeof value)) break;
      recognised++;
      switch (which) {
        case 0:
          server_and_port_set(&out->target, value);
          out->server_given = out->target.server[0] != 0;
          break;
        case 1:
          channel_name_set(out->target.channel, sizeof out->target.channel, value);
          out->channel_given = out->target.channel[0] != 0;
          break;
        case 2:
          nicks_set(out, value);
          out->nick_given = out->nick[0] != 0;
          break;
        case 3:
          ini_name_set(out, value);
          out->ini_given = out->ini_name[0] != 0;
          break;
        case 4:
          ini_folder_set(out, value);
          out->ini_given = out->ini_name[0] != 0;
          break;
        default:  // "-p": its value is read and not used
          break;
      }
      continue;
    }
    if (_stricmp(word, "-d") == 0 || _stricmp(word, "-service") == 0 ||
        _stricmp(word, "-uninstall") == 0) {
      recognised++;
      continue;
    }
    if (_strnicmp(word, "irc:", 4) == 0) {
      recognised++;
      link_target target = {};
      if (irc_url_open(word, &target) && target.server[0]) {
        out->target = target;
        out->server_given = 1;
        out->channel_given = target.channel[0] != 0;
      }
      continue;
    }
    if (ends_with_nocase(word, ".chat") || ends_with_nocase(word, ".cha")) {
      recognised++;
      link_target target = {};
      if (chat_file_open(word, &target) && target.server[0]) {
        out->target = target;
        out->server_given = 1;
        out->channel_given = target.channel[0] != 0;
      }
      continue;
    }
  }
  return recognised;
}

void command_line_switches(const char* text) {
  command_line_parse(text, &command_line_values);
  if (command_line_values.ini_given)
    str_copy(ini_path, command_line_values.ini_name, sizeof ini_path);
}

int irc_url_open(const char*, link_target*) { return 0; }

int chat_file_open(const char*, link_target*) { return 0; }
