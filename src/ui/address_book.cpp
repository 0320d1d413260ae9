#include "ui/address_book.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/line_list.h"
#include "core/util.h"

void address_book_open() { not_yet_available("Address Book"); }
// The dialog is not built yet, so its ignore page is never open.
int address_book_ignore_page_open() { return 0; }

// The message's words reach the capture through the server code's reader of messages; with
// no dialog open nothing is pending, so nothing is taken.
int address_book_whois_reply(irc_message*) { return 0; }

namespace {

// The lines of a text file without their line ends; 0 when it cannot be opened.
int file_lines_read(const char* file, std::vector<std::string>* lines) {
  FILE* f = fopen(file, "rb");
  if (!f) return 0;
  std::string line;
  int c;
  while ((c = fgetc(f)) != EOF) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines->push_back(line);
      line.clear();
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
  if (!line.empty()) {
    if (line.back() == '\r') line.pop_back();
    lines->push_back(line);
  }
  fclose(f);
  return 1;
}

// Writes the lines to a file beside the target and puts it in the target's place, so a
// failed write leaves the old file whole. 1 on success.
int file_lines_write(const char* file, const std::vector<std::string>& lines) {
  std::string temporary = std::string(file) + ".tmp";
  FILE* f = fopen(temporary.c_str(), "wb");
  if (!f) return 0;
  int ok = 1;
  for (const std::string& line : lines) {
    if (fwrite(line.data(), 1, line.size(), f) != line.size() || fputc('\n', f) == EOF) ok = 0;
  }
  if (fclose(f) != 0) ok = 0;
  if (ok && !MoveFileExA(temporary.c_str(), file, MOVEFILE_REPLACE_EXISTING)) ok = 0;
  if (!ok) DeleteFileA(temporary.c_str());
  return ok;
}

// 1 when the line starts a section; name gets its name.
int section_of(const std::string& line, std::string* name) {
  char buffer[1024];
  if (!abook_section_name(line.c_str(), buffer, sizeof buffer)) return 0;
  *name = buffer;
  return 1;
}

// Removes the section of nick (its header up to the next header); 1 when it was there.
int lines_drop_section(std::vector<std::string>* lines, const char* nick) {
  std::vector<std::string> kept;
  int dropping = 0, found = 0;
  std::string name;
  for (const std::string& line : *lines) {
    if (section_of(line, &name)) dropping = _stricmp(name.c_str(), nick) == 0;
    if (dropping) {
      found = 1;
      continue;
    }
    kept.push_back(line);
  }
  lines->swap(kept);
  return found;
}

// The value cut at its first line break, so no value can start a line of its own.
std::string single_line(const char* text) {
  std::string value(text ? text : "");
  size_t end = value.find_first_of("\r\n");
  if (end != std::string::npos) value.resize(end);
  return value;
}

int nick_usable(const char* nick) { return nick && *nick && !strpbrk(nick, "\r\n"); }

}  // namespace

int abook_section_name(const char* line, char* out, size_t size) {
  if (size) out[0] = 0;
  if (!line) return 0;
  while (*line == ' ' || *line == '\t') line++;
  if (*line != '[') return 0;
  const char* close = strrchr(line, ']');
  if (!close) return 0;
  size_t length = static_cast<size_t>(close - line - 1);
  if (!size) return 1;
  if (length >= size) length = size - 1;
  memcpy(out, line + 1, length);
  out[length] = 0;
  return 1;
}

line_list* abook_read_record(const char* file, const char* nick, int mode) {
  std::vector<std::string> lines;
  if (!file || !file_lines_read(file, &lines)) return nullptr;
  line_list* record = nullptr;
  int inside = 0;
  std::string name;
  for (const std::string& line : lines) {
    if (section_of(line, &name)) {
      if (mode == ABOOK_LIST_NICKS) {
        if (!name.empty()) record = line_list_insert(record, name.c_str(), LINE_APPEND, 0);
        continue;
      }
      if (inside) break;  // the record ends at the next section
      inside = nick && _stricmp(name.c_str(), nick) == 0;
      continue;
    }
    if (mode == ABOOK_LIST_NICKS || !inside) continue;
    size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string key = line.substr(0, equals);
    const char* value = line.c_str() + equals + 1;
    int field = 0;
    if (_stricmp(key.c_str(), "name") == 0) field = ABOOK_NAME;
    else if (_stricmp(key.c_str(), "email") == 0) field = ABOOK_EMAIL;
    else if (_stricmp(key.c_str(), "website") == 0) field = ABOOK_WEBSITE;
    else if (_stricmp(key.c_str(), "ipaddr") == 0) field = ABOOK_ADDRESS;
    else if (_strnicmp(key.c_str(), "note", 4) == 0) field = ABOOK_NOTE;
    else if (_stricmp(key.c_str(), "picture") == 0) field = ABOOK_PICTURE;
    if (!field) continue;
    if (field == ABOOK_PICTURE) {
      if (!*value) continue;
      value = path_absolute(value);
      if (!file_exists(value, FILE_PLAIN)) continue;
    }
    record = line_list_insert(record, value, LINE_APPEND, field);
  }
  return record;
}

const char* abook_field_get(const line_list* record, int field) {
  for (const line_list* node = record; node; node = node->next)
    if (node->tag == field) return node->text ? node->text : "";
  return "";
}

int abook_write_record(const char* file, const char* nick, const line_list* record) {
  if (!file || !nick_usable(nick)) return 0;
  std::vector<std::string> lines;
  file_lines_read(file, &lines);
  lines_drop_section(&lines, nick);
  if (!lines.empty() && !lines.back().empty()) lines.push_back("");
  lines.push_back(std::string("[") + nick + "]");
  static const struct {
    int field;
    const char* key;
  } keys[] = {{ABOOK_NAME, "name"},
              {ABOOK_EMAIL, "email"},
              {ABOOK_WEBSITE, "website"},
              {ABOOK_ADDRESS, "ipaddr"},
              {ABOOK_PICTURE, "picture"}};
  for (const auto& key : keys) {
    std::string value = single_line(abook_field_get(record, key.field));
    if (key.field == ABOOK_PICTURE && !value.empty())
      value = path_strip_program_dir(value.c_str());
    if (!value.empty()) lines.push_back(std::string(key.key) + "=" + value);
  }
  int number = 0;
  for (const line_list* node = record; node; node = node->next) {
    if (node->tag != ABOOK_NOTE) continue;
    std::string value = single_line(node->text);
    lines.push_back("note" + std::to_string(number++) + "=" + value);
  }
  return file_lines_write(file, lines);
}

int abook_delete_record(const char* file, const char* nick) {
  if (!file || !nick_usable(nick)) return 0;
  std::vector<std::string> lines;
  if (!file_lines_read(file, &lines)) return 0;
  if (!lines_drop_section(&lines, nick)) return 0;
  return file_lines_write(file, lines);
}

int abook_migrate_usercentral(const char* ini_file, const char* book_file) {
  if (!ini_file || !book_file) return 0;
  std::vector<char> section(32768);
  DWORD length = GetPrivateProfileSectionA("usercentral", section.data(),
                                           static_cast<DWORD>(section.size()), ini_file);
  if (!length) return 0;
  std::vector<std::string> lines;
  file_lines_read(book_file, &lines);
  int moved = 0;
  for (const char* entry = section.data(); *entry; entry += strlen(entry) + 1) {
    // nick : name : e-mail
    std::string text(entry), parts[3];
    // The settings reader drops trailing blanks, so the last " : " may be left as " :".
    for (int i = 0; i < 3; i++) {
      size_t cut = std::string::npos;
      for (size_t at = text.find(" :"); i < 2 && at != std::string::npos;
           at = text.find(" :", at + 1)) {
        if (at + 2 == text.size() || text[at + 2] == ' ') {
          cut = at;
          break;
        }
      }
      parts[i] = text.substr(0, cut);
      text = cut == std::string::npos ? "" : text.substr(std::min(cut + 3, text.size()));
    }
    std::string nick = parts[0];
    size_t start = nick.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    nick = nick.substr(start);
    nick.resize(nick.find_last_not_of(' ') + 1);
    if (!lines.empty() && !lines.back().empty()) lines.push_back("");
    lines.push_back("[" + nick + "]");
    lines.push_back("name=" + parts[1]);
    lines.push_back("email=" + parts[2]);
    lines.push_back("");
    moved++;
  }
  if (moved && !file_lines_write(book_file, lines)) return 0;
  WritePrivateProfileStringA("usercentral", nullptr, nullptr, ini_file);
  return moved;
}

// ---- the Info record

namespace {

char whois_nick[256];
int whois_ended;
std::string info_fields[ABOOK_INFO_FIELDS + 1];

// The words from `first` joined with blanks.
std::string words_join(const char* const* words, int count, int first) {
  std::string out;
  for (int i = first; i < count; i++) {
    if (!words[i]) break;
    if (!out.empty()) out += ' ';
    out += words[i];
  }
  return out;
}

}  // namespace

void abook_whois_begin(const char* nick) {
  str_copy(whois_nick, nick ? nick : "", sizeof whois_nick);
  whois_ended = 0;
  for (std::string& field : info_fields) field.clear();
}

int abook_whois_pending(const char* nick) {
  return whois_nick[0] && nick && _stricmp(whois_nick, nick) == 0;
}

int abook_whois_capture(int numeric, const char* const* words, int count, int trailing) {
  if (!words || count < 4 || !words[3] || !abook_whois_pending(words[3])) return 0;
  switch (numeric) {
    case 311:  // nick user host * :name
      if (count < 6) return 0;
      info_fields[ABOOK_INFO_ADDRESS] = std::string(words[4]) + "@" + words[5];
      info_fields[ABOOK_INFO_NAME] =
          words_join(words, count, trailing > 5 ? trailing : count > 7 ? 7 : 6);
      return 1;
    case 319: {  // nick :channels
      std::string channels = words_join(words, count, 4);
      if (!info_fields[ABOOK_INFO_CHANNELS].empty() && !channels.empty())
        info_fields[ABOOK_INFO_CHANNELS] += ' ';
      info_fields[ABOOK_INFO_CHANNELS] += channels;
      return 1;
    }
    case 312:  // nick server :information
      if (count < 5) return 0;
      info_fields[ABOOK_INFO_SERVER] =
          std::string(words[4]) + " (" + words_join(words, count, 5) + ")";
      return 1;
    case 317:  // nick seconds [signon] :text
      if (count < 5) return 0;
      info_fields[ABOOK_INFO_IDLE] = duration_text(strtol(words[4], nullptr, 10), 0);
      return 1;
    case 301:  // nick :away text
      info_fields[ABOOK_INFO_AWAY] = words_join(words, count, 4);
      return 1;
    case 307: case 308: case 309: case 310: case 313: case 320: {
      std::string status = words_join(words, count, 4);
      if (!info_fields[ABOOK_INFO_STATUS].empty() && !status.empty())
        info_fields[ABOOK_INFO_STATUS] += ", ";
      info_fields[ABOOK_INFO_STATUS] += status;
      return 1;
    }
    case 318:
      whois_ended = 1;
      whois_nick[0] = 0;
      return 1;
    case 401:
      info_fields[ABOOK_INFO_STATUS] = words_join(words, count, 4);
      whois_ended = 1;
      whois_nick[0] = 0;
      return 2;
  }
  return 0;
}

const char* abook_info_get(int field) {
  if (field < 1 || field > ABOOK_INFO_FIELDS) return "";
  const std::string& value = info_fields[field];
  if (value.empty() && whois_ended) {
    if (field == ABOOK_INFO_CHANNELS || field == ABOOK_INFO_IDLE || field == ABOOK_INFO_AWAY)
      return "none";
    if (field == ABOOK_INFO_STATUS) return "Normal user";
  }
  return value.c_str();
}

void abook_info_copy_text(const char* nick, char* out, size_t size) {
  static const struct {
    const char* label;
    int field;
  } rows[] = {{"Name: ", ABOOK_INFO_NAME},       {"Address: ", ABOOK_INFO_ADDRESS},
              {"Channels: ", ABOOK_INFO_CHANNELS}, {"Idle time: ", ABOOK_INFO_IDLE},
              {"Away info: ", ABOOK_INFO_AWAY},  {"Server: ", ABOOK_INFO_SERVER},
              {"Status: ", ABOOK_INFO_STATUS}};
  std::string text = std::string("Nick: ") + (nick ? nick : "");
  for (const auto& row : rows) text += std::string("\r\n") + row.label + abook_info_get(row.field);
  str_copy(out, text.c_str(), size);
}
