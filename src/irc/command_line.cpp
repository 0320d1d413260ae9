/*
 * Turns the program's command line into connection settings. command_line_next_word splits the
 * text into words, honouring double quotes. command_line_parse walks those words: "-s", "-j",
 * "-n", "-i" and "-r" fill a link_target and the nick and settings-file fields; irc: links go
 * through irc_url_open, and ".chat"/".cha" files go through chat_file_open. A chat file is read
 * first as a profile section and then, if that gives no server, as plain key/value lines. Every
 * value passes through text_clean, so control bytes never reach the stored names.
 * command_line_switches stores the result in command_line_values and copies a given settings file
 * name into ini_path.
 */
#include "irc/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/settings.h"
#include "core/util.h"

command_line_rec command_line_values;

namespace {

// The buffer for one word. next_word cuts longer words to WORD_SIZE-1 characters.
constexpr int WORD_SIZE = MAX_PATH + 40;

int is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Before any server is known the channel types are the defaults, "#" and "&".
int has_channel_type(const char* name) { return name[0] == '#' || name[0] == '&'; }

// Copies at most `length` characters of `text` into `out` (size bytes) without the
// control bytes (below 32, and 127); always terminated.
void text_clean(char* out, size_t size, const char* text, size_t length) {
  // Reading goes on after out is full but copies nothing more. For "a\tbc" with length 4 and size
  // 3, the tab is skipped, "ab" is copied and 'c' is dropped.
  size_t n = 0;
  for (size_t i = 0; i < length && text[i]; i++) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 32 || c == 127) continue;
    if (n + 1 < size) out[n++] = static_cast<char>(c);
  }
  if (size) out[n] = 0;
}

// "#%s" when the name lacks a channel type; at most size-1 characters. The name is taken
// up to the first blank or "," (one channel only) without control bytes.
void channel_name_set(char* out, size_t size, const char* text) {
  char name[TEXT_MAX];
  text_clean(name, sizeof name, text, std::strlen(text));
  // Tabs were already removed as control bytes, so only a space or a comma ends the name.
  // "foo,bar" gives "#foo", while "&x" stays "&x". An empty name gives an empty result, never a
  // lone "#".
  name[std::strcspn(name, " ,")] = 0;
  if (!name[0] || has_channel_type(name)) {
    str_copy(out, name, size);
    return;
  }
  out[0] = '#';
  str_copy(out + 1, name, size - 1);
}

// A port number of 1 to 65535 written in decimal digits alone; anything else gives 0.
unsigned short port_parse(const char* text) {
  long value = 0;
  if (!*text) return 0;
  for (const char* p = text; *p; p++) {
    if (*p < '0' || *p > '9') return 0;
    value = value * 10 + (*p - '0');
    // Checking after each digit returns 0 as soon as the value passes 65535, so long digit strings
    // cannot overflow. "6697" gives 6697, "70000" gives 0 at its fifth digit, and "0", "+1" and ""
    // all give 0, the default.
    if (value > 65535) return 0;
  }
  return static_cast<unsigned short>(value);
}

// server[:port]: a port that is not a number from 1 to 65535 means the default (0).
void server_and_port_set(link_target* target, const char* text) {
  // The text is split at the first colon. "host:7000" gives server "host" and port 7000, while
  // "host:" or "host:x" gives port 0.
  const char* colon = std::strchr(text, ':');
  size_t length = colon ? static_cast<size_t>(colon - text) : std::strlen(text);
  text_clean(target->server, sizeof target->server, text, length);
  target->port = 0;
  if (colon) {
    char port[TEXT_MAX];
    text_clean(port, sizeof port, colon + 1, std::strlen(colon + 1));
    target->port = port_parse(port);
  }
}

// nick[,alternative]
void nicks_set(command_line_rec* out, const char* text) {
  // Only the first comma separates the two nicks, so the alternative keeps any later commas.
  const char* comma = std::strchr(text, ',');
  size_t length = comma ? static_cast<size_t>(comma - text) : std::strlen(text);
  text_clean(out->nick, sizeof out->nick, text, length);
  out->alt_nick[0] = 0;
  if (comma) text_clean(out->alt_nick, sizeof out->alt_nick, comma + 1, std::strlen(comma + 1));
}

// The settings file name: ".ini" is added when the name has no extension.
void ini_name_set(command_line_rec* out, const char* name) {
  str_copy(out->ini_name, name, sizeof out->ini_name);
  const char* base = out->ini_name;
  // base is the part after the last "\", "/" or ":", so a dot in a folder name does not count as
  // an extension. "a.b\c" becomes "a.b\c.ini". A name ending in a separator gets nothing added.
  for (const char* p = out->ini_name; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  if (*base && !std::strchr(base, '.')) {
    size_t length = std::strlen(out->ini_name);
    // Needs room for the four characters and the terminator; a name with no room stays without
    // ".ini".
    if (length + 4 < sizeof out->ini_name) std::memcpy(out->ini_name + length, ".ini", 5);
  }
}

// A folder that holds the settings file: the default file name in it.
void ini_folder_set(command_line_rec* out, const char* folder) {
  size_t length = std::strlen(folder);
  const char* separator = (length && (folder[length - 1] == '\\' || folder[length - 1] == '/'))
                              ? "" : "\\";
  // A result that would not fit leaves ini_name empty, so the caller's ini_given becomes 0 instead
  // of pointing at a cut path.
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
  // With only blanks left, the cursor is moved to the end so later calls return 0 at once.
  if (!*p) {
    *cursor = p;
    return 0;
  }
  size_t length = 0;
  int quoted = 0;
  for (; *p; p++) {
    // A quote toggles quoting anywhere in a word: a"b c"d is read as "ab cd". An unmatched quote
    // takes the rest of the line.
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
  // The words of the text are cut to WORD_SIZE-1 characters before being compared.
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
      // A value switch that ends the line stops the parse and is not counted.
      if (!command_line_next_word(&cursor, value, sizeof value)) break;
      recognised++;
      // A switch given twice overwrites its earlier value.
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
        // "-d", "-service" and "-uninstall" below are counted and otherwise ignored; any other
        // word is skipped without being counted.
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
      // The link counts as recognised even when it gives no server. A usable one replaces the
      // whole target, including any channel set earlier by "-j".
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
      // A chat file is tried whenever the word ends in ".chat" or ".cha", and on success it
      // replaces the target in the same way as an irc: link.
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
  // ini_path is left as it was unless "-i" or "-r" gave a usable name.
  if (command_line_values.ini_given)
    str_copy(ini_path, command_line_values.ini_name, sizeof ini_path);
}

namespace {

// Settings-form and plain-form values of a chat file.
int chat_flag(const char* value) {
  char text[16];
  text_clean(text, sizeof text, value, std::strlen(value));
  str_trim_right(text);
  // Values are cut to 15 characters. Empty, "0", "no", "false" and "off" (any case) give 0;
  // anything else, "yes" or "1" included, gives 1.
  if (!text[0]) return 0;
  return !(_stricmp(text, "0") == 0 || _stricmp(text, "no") == 0 ||
           _stricmp(text, "false") == 0 || _stricmp(text, "off") == 0);
}

// Fills the target from the values of a chat file; an empty or unusable port gives 6667.
int chat_target_set(link_target* target, const char* server, const char* port,
                    const char* channel, const char* password, const char* confirm) {
  std::memset(target, 0, sizeof *target);
  text_clean(target->server, sizeof target->server, server, std::strlen(server));
  str_trim_right(target->server);
  // A server name that is empty after cleaning fails the target, which stays zeroed.
  if (!target->server[0]) return 0;
  char port_text[TEXT_MAX];
  text_clean(port_text, sizeof port_text, port, std::strlen(port));
  str_trim_right(port_text);
  target->port = port_parse(port_text);
  if (!target->port) target->port = 6667;
  // The channel goes through channel_name_set, so "chat" becomes "#chat" and a list "a,b" keeps
  // only "#a".
  channel_name_set(target->channel, sizeof target->channel, channel);
  text_clean(target->password, sizeof target->password, password, std::strlen(password));
  target->confirm = chat_flag(confirm);
  return 1;
}

// The plain form: "key=value" lines (also "key: value" or "key value").
int chat_file_plain(const char* path, link_target* target) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return 0;
  char values[5][TEXT_MAX] = {};
  const char* keys[5] = {"server", "port", "channel", "password", "confirm"};
  char line[TEXT_MAX];
  int lines = 0;
  // At most 1000 lines are read.
  while (lines++ < 1000 && std::fgets(line, sizeof line, file)) {
    size_t length = std::strlen(line);
    // A line that fills the buffer without its newline, before the end of the file, was cut by
    // fgets.
    if (length && line[length - 1] != '\n' && !std::feof(file)) {
      // An overlong line: its rest is dropped, not read as a line of its own.
      int c;
      while ((c = std::fgetc(file)) != EOF && c != '\n') {}
    }
    char* p = line;
    while (*p == ' ' || *p == '\t') p++;
    size_t key_length = std::strcspn(p, "=: \t\r\n");
    for (int i = 0; i < 5; i++) {
      // Keys match whole and ignoring case, so "servername" does not match "server". A later line
      // with the same key overwrites an earlier one.
      if (key_length != std::strlen(keys[i]) || _strnicmp(p, keys[i], key_length) != 0) continue;
      char* value = p + key_length;
      while (*value == ' ' || *value == '\t') value++;
      // "Port: 7000", "port=7000" and "port 7000" all give the value "7000".
      if (*value == '=' || *value == ':') value++;
      while (*value == ' ' || *value == '\t') value++;
      value[std::strcspn(value, "\r\n")] = 0;
      str_copy(values[i], value, sizeof values[i]);
    }
  }
  std::fclose(file);
  // Keys never seen stay empty. A file with no server line therefore fails in chat_target_set.
  return chat_target_set(target, values[0], values[1], values[2], values[3], values[4]);
}

}  // namespace

int irc_url_open(const char* link, link_target* target) {
  std::memset(target, 0, sizeof *target);
  if (!link || _strnicmp(link, "irc:", 4) != 0) return 0;
  const char* p = link + 4;
  for (int i = 0; i < 2 && *p == '/'; i++) p++;
  char text[TEXT_MAX];
  text_clean(text, sizeof text, p, std::strlen(p));
  size_t length = std::strlen(text);
  while (length && text[length - 1] == '/') text[--length] = 0;
  char* slash = std::strrchr(text, '/');
  if (slash) {
    *slash = 0;
    channel_name_set(target->channel, sizeof target->channel, slash + 1);
  }
  server_and_port_set(target, text);
  if (!target->server[0]) {
    // Clearing again also drops a channel already taken from the link, so a failed link leaves the
    // target empty.
    std::memset(target, 0, sizeof *target);
    return 0;
  }
  return 1;
}

int chat_file_open(const char* path, link_target* target) {
  std::memset(target, 0, sizeof *target);
  if (!path || !path[0]) return 0;
  // The profile functions look in the Windows folder for a relative name.
  char full[MAX_PATH];
  DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
  // A path that does not fit, or names nothing on disk, is refused before the profile functions
  // are called.
  if (length == 0 || length >= sizeof full) return 0;
  if (GetFileAttributesA(full) == INVALID_FILE_ATTRIBUTES) return 0;
  char server[TEXT_MAX], port[TEXT_MAX], channel[TEXT_MAX], confirm[TEXT_MAX];
  GetPrivateProfileStringA("nschat", "serverName", "", server, sizeof server, full);
  // The profile form is tried first and never carries a password. With no serverName, or a server
  // that cleans to empty, the same file is read again in the plain form.
  if (server[0]) {
    GetPrivateProfileStringA("nschat", "port", "6667", port, sizeof port, full);
    GetPrivateProfileStringA("nschat", "channelName", "", channel, sizeof channel, full);
    GetPrivateProfileStringA("nschat", "confirmPrompt", "", confirm, sizeof confirm, full);
    if (chat_target_set(target, server, port, channel, "", confirm)) return 1;
  }
  return chat_file_plain(full, target);
}
