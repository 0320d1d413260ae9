/*
 * Keeps the address book, a text file of [nick] sections with name, email, website, ipaddr,
 * picture and noteN keys, and runs the five-page Address Book dialog over it. Records are read
 * into tagged line_list nodes and written back by rebuilding the whole file through a temporary
 * file. WHOIS replies reach file-scope Info fields through address_book_whois_reply and
 * abook_whois_capture and are shown after a short timer. The Notify, Control and Nick pages edit
 * copies that are written back only on OK, through the services table that address_book_open holds
 * for the modal run alone.
 */
#include "ui/address_book.h"

#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/line_list.h"
#include "core/app.h"
#include "core/dialog.h"
#include "core/options_irc.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/ids.h"
#include "resource.h"
#include "ui/nick_colours.h"
#include "ui/paged_dialog.h"
#include "ui/pictures.h"
#include "ui/sound.h"
#include "ui/url_list.h"
#include "ui/window.h"

namespace {

// The lines of a text file without their line ends; 0 when it cannot be opened.
int file_lines_read(const char* file, std::vector<std::string>* lines) {
  // Reads byte by byte in binary mode, so both "\n" and "\r\n" ends are taken, one '\r' stripped
  // from each. Empty lines are kept and a last line without an end is still returned. Example:
  // "a\r\n\r\nb" gives "a", "" and "b".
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
  // The temporary file sits beside the target with ".tmp" appended, and every line ends in a bare
  // "\n", so a book read with "\r\n" ends is rewritten with "\n" ends.
  std::string temporary = std::string(file) + ".tmp";
  FILE* f = fopen(temporary.c_str(), "wb");
  if (!f) return 0;
  int ok = 1;
  for (const std::string& line : lines) {
    // A failed write marks the result but the loop goes on; fclose's own error also counts, since
    // it flushes the buffered lines.
    if (fwrite(line.data(), 1, line.size(), f) != line.size() || fputc('\n', f) == EOF) ok = 0;
  }
  if (fclose(f) != 0) ok = 0;
  if (ok && !MoveFileExA(temporary.c_str(), file, MOVEFILE_REPLACE_EXISTING)) ok = 0;
  // On any failure the temporary file is removed and the target is left as it was.
  if (!ok) DeleteFileA(temporary.c_str());
  return ok;
}

// 1 when the line starts a section; name gets its name.
int section_of(const std::string& line, std::string* name) {
  // Section names longer than 1023 characters are cut by abook_section_name to fit the buffer.
  char buffer[1024];
  if (!abook_section_name(line.c_str(), buffer, sizeof buffer)) return 0;
  *name = buffer;
  return 1;
}

// Removes the section of nick (its header up to the next header); 1 when it was there.
int lines_drop_section(std::vector<std::string>* lines, const char* nick) {
  // Every section whose name equals nick without regard to case is dropped, duplicates included;
  // lines before the first header are always kept. Example: [A] x [b] y [a] z dropping "a" keeps
  // [b] y.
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
  // A null text gives an empty value; "abc\r\ndef" gives "abc".
  std::string value(text ? text : "");
  size_t end = value.find_first_of("\r\n");
  if (end != std::string::npos) value.resize(end);
  return value;
}

// A nick must be non-empty and hold no line break, since it is written into a "[nick]" header
// line.
int nick_usable(const char* nick) { return nick && *nick && !strpbrk(nick, "\r\n"); }

}  // namespace

// Splits at the first and the last tab, so tabs inside the note stay in the note. Examples:
// "1\tnote\tx.wav" gives whois "1", note "note", sound "x.wav"; "1\tnote" gives no sound; "1"
// gives only whois.
abook_notify_fields abook_notify_fields_split(const std::string& text) {
  abook_notify_fields fields;
  size_t first = text.find('\t');
  fields.whois = text.substr(0, first);
  if (first == std::string::npos) return fields;
  size_t last = text.rfind('\t');
  if (last == first) {
    fields.note = text.substr(first + 1);
    return fields;
  }
  fields.note = text.substr(first + 1, last - first - 1);
  fields.sound = text.substr(last + 1);
  return fields;
}

// Leading blanks and tabs are skipped and the name runs to the last ']' on the line, so "[a]b]"
// gives "a]b" and text after it is ignored. "[]" gives an empty name and returns 1. The copy is
// cut to size - 1; size 0 only tests.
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

// ABOOK_LIST_NICKS returns every non-empty section name in file order, tag 0. Any other mode
// returns the fields of the first section named nick, compared without case, up to the next
// header, each node tagged with its field. Null when the file cannot be read or nothing matched;
// the caller frees the list.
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
      // A null nick matches no section, so the record stays empty.
      inside = nick && _stricmp(name.c_str(), nick) == 0;
      continue;
    }
    if (mode == ABOOK_LIST_NICKS || !inside) continue;
    // Lines without '=' and lines outside the matching section are skipped; keys are not trimmed,
    // so "name = x" is not read as a name.
    size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string key = line.substr(0, equals);
    const char* value = line.c_str() + equals + 1;
    int field = 0;
    // Keys compare without case; any key starting with "note", such as note0 or note12, is a note,
    // so notes come back in the order the file lists them.
    if (_stricmp(key.c_str(), "name") == 0) field = ABOOK_NAME;
    else if (_stricmp(key.c_str(), "email") == 0) field = ABOOK_EMAIL;
    else if (_stricmp(key.c_str(), "website") == 0) field = ABOOK_WEBSITE;
    else if (_stricmp(key.c_str(), "ipaddr") == 0) field = ABOOK_ADDRESS;
    else if (_strnicmp(key.c_str(), "note", 4) == 0) field = ABOOK_NOTE;
    else if (_stricmp(key.c_str(), "picture") == 0) field = ABOOK_PICTURE;
    if (!field) continue;
    // A picture is kept only when its path, made absolute by path_absolute, names an existing
    // plain file; an empty or stale picture key is dropped.
    if (field == ABOOK_PICTURE) {
      if (!*value) continue;
      value = path_absolute(value);
      if (!file_exists(value, FILE_PLAIN)) continue;
    }
    record = line_list_insert(record, value, LINE_APPEND, field);
  }
  return record;
}

// The first node with the tag wins; a missing field or a null record gives "" rather than null, so
// results go straight into SetDlgItemTextA or std::string.
const char* abook_field_get(const line_list* record, int field) {
  for (const line_list* node = record; node; node = node->next)
    if (node->tag == field) return node->text ? node->text : "";
  return "";
}

// A missing or unreadable book reads as empty, so the first write creates the file. The nick's old
// sections are dropped and the new one is appended at the end, so an updated record moves to the
// end of the book.
int abook_write_record(const char* file, const char* nick, const line_list* record) {
  if (!file || !nick_usable(nick)) return 0;
  std::vector<std::string> lines;
  file_lines_read(file, &lines);
  lines_drop_section(&lines, nick);
  // One blank line separates the new section from the text before it, unless the book is empty or
  // already ends in a blank line.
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
  // Fields go out in this fixed order and empty ones are left out; the picture path passes through
  // path_strip_program_dir before it is written.
  for (const auto& key : keys) {
    std::string value = single_line(abook_field_get(record, key.field));
    if (key.field == ABOOK_PICTURE && !value.empty())
      value = path_strip_program_dir(value.c_str());
    if (!value.empty()) lines.push_back(std::string(key.key) + "=" + value);
  }
  int number = 0;
  // Every note node is written, empty ones too, numbered from note0 in list order, so blank lines
  // of the notes box survive a save and a read as empty "noteN=" keys.
  for (const line_list* node = record; node; node = node->next) {
    if (node->tag != ABOOK_NOTE) continue;
    std::string value = single_line(node->text);
    lines.push_back("note" + std::to_string(number++) + "=" + value);
  }
  return file_lines_write(file, lines);
}

// 0 when the arguments are unusable, the file cannot be read or holds no such section (nothing
// changed); -1 when the section was found but the rewrite failed; 1 when it is gone.
int abook_delete_record(const char* file, const char* nick) {
  if (!file || !nick_usable(nick)) return 0;
  std::vector<std::string> lines;
  if (!file_lines_read(file, &lines)) return 0;
  if (!lines_drop_section(&lines, nick)) return 0;
  return file_lines_write(file, lines) ? 1 : -1;
}

// Moves the [usercentral] section of the settings file into the book as [nick] sections with name
// and email, then deletes the section (a null key deletes it whole). Returns the count moved, or 0
// when the section is empty or the book cannot be written, in which case the section stays.
int abook_migrate_usercentral(const char* ini_file, const char* book_file) {
  if (!ini_file || !book_file) return 0;
  std::vector<char> section(32768);
  DWORD length = GetPrivateProfileSectionA("usercentral", section.data(),
                                           static_cast<DWORD>(section.size()), ini_file);
  if (!length) return 0;
  std::vector<std::string> lines;
  file_lines_read(book_file, &lines);
  int moved = 0;
  // The section arrives as zero-ended strings, the list ended by an empty one; each entry is taken
  // whole.
  for (const char* entry = section.data(); *entry; entry += strlen(entry) + 1) {
    // nick : name : e-mail
    std::string text(entry), parts[3];
    // The settings reader drops trailing blanks, so the last " : " may be left as " :".
    for (int i = 0; i < 3; i++) {
      // Parts 0 and 1 end at the first " :" followed by a blank or by the end; part 2 takes the
      // rest. Trace: "bob : Bob : b@x" gives "bob", "Bob", "b@x"; "bob : Bob :" gives "bob", "Bob"
      // and an empty email, the cut clamped at the text's end.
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
    // Only the nick is trimmed of blanks, and an all-blank nick skips the entry; name and email
    // are written as split.
    std::string nick = parts[0];
    size_t start = nick.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    nick = nick.substr(start);
    nick.resize(nick.find_last_not_of(' ') + 1);
    // Migrated sections are appended without dropping existing ones of the same name;
    // abook_read_record reads the first, so an existing record of that nick is the one shown.
    if (!lines.empty() && !lines.back().empty()) lines.push_back("");
    lines.push_back("[" + nick + "]");
    lines.push_back("name=" + parts[1]);
    lines.push_back("email=" + parts[2]);
    lines.push_back("");
    moved++;
  }
  // When every entry was skipped nothing is written, but the section is still deleted.
  if (moved && !file_lines_write(book_file, lines)) return 0;
  WritePrivateProfileStringA("usercentral", nullptr, nullptr, ini_file);
  return moved;
}

int abook_migrate_usercentral() { return abook_migrate_usercentral(ini_path, addrbk_file); }

// ---- the Info record

namespace {

// The nick whose WHOIS replies are awaited; empty when none is pending, which makes
// abook_whois_capture take no reply.
char whois_nick[256];
// The nick the Info record is about (kept after its lookup ended).
std::string info_nick;
// Set by the end or no-such-user reply; abook_info_get then shows defaults for empty fields.
int whois_ended;
// Indexed by the ABOOK_INFO_ field numbers from 1, so index 0 is unused.
std::string info_fields[ABOOK_INFO_FIELDS + 1];
// A field that replies add to (channels, status) holds at most this much: a server may send
// replies without end.
constexpr size_t INFO_FIELD_MAX = 4000;

// Adds a reply's text to a field, with the separator, while the field has room.
void info_append(int field, const std::string& text, const char* separator) {
  // Example: a status field of 3990 characters gets ", " and at most the first 8 characters of the
  // text, reaching 4000; once full, further replies are dropped.
  std::string& value = info_fields[field];
  if (text.empty() || value.size() >= INFO_FIELD_MAX) return;
  if (!value.empty()) value += separator;
  value.append(text, 0, INFO_FIELD_MAX - std::min(value.size(), INFO_FIELD_MAX));
}

// The words from `first` joined with blanks.
std::string words_join(const char* const* words, int count, int first) {
  // Stops at the first null word even before count; a first at or past count gives an empty
  // string.
  std::string out;
  for (int i = first; i < count; i++) {
    if (!words[i]) break;
    if (!out.empty()) out += ' ';
    out += words[i];
  }
  return out;
}

}  // namespace

// A null nick leaves nothing pending, which stops capture; WM_DESTROY relies on that. Every field,
// the CTCP reply too, is cleared.
void abook_whois_begin(const char* nick) {
  str_copy(whois_nick, nick ? nick : "", sizeof whois_nick);
  info_nick = whois_nick;
  whois_ended = 0;
  for (std::string& field : info_fields) field.clear();
}

// Compared without case, and only while a lookup is pending.
int abook_whois_pending(const char* nick) {
  return whois_nick[0] && nick && _stricmp(whois_nick, nick) == 0;
}

int abook_whois_capture(int part, const char* const* words, int count, int trailing) {
  // words[3] must be the nick asked about; fewer than four words, a null word or another nick
  // gives 0. Returns 1 when taken and 2 for the no-such-user reply.
  if (!words || count < 4 || !words[3] || !abook_whois_pending(words[3])) return 0;
  switch (part) {
    case ABOOK_WHOIS_USER:  // nick user host * :name
      if (count < 6) return 0;
      info_fields[ABOOK_INFO_ADDRESS] = std::string(words[4]) + "@" + words[5];
      // The name starts at the trailing parameter's index when it is past 5, else at word 7 when
      // there are more than seven words, else at word 6. Example: count 9 with trailing 7 joins
      // words 7 and 8.
      info_fields[ABOOK_INFO_NAME] =
          words_join(words, count, trailing > 5 ? trailing : count > 7 ? 7 : 6);
      return 1;
    case ABOOK_WHOIS_CHANNELS:  // nick :channels
      // Channel replies accumulate, joined by blanks, up to INFO_FIELD_MAX.
      info_append(ABOOK_INFO_CHANNELS, words_join(words, count, 4), " ");
      return 1;
    case ABOOK_WHOIS_SERVER:  // nick server :information
      if (count < 5) return 0;
      // Word 4 followed by the remaining words in parentheses.
      info_fields[ABOOK_INFO_SERVER] =
          std::string(words[4]) + " (" + words_join(words, count, 5) + ")";
      return 1;
    case ABOOK_WHOIS_IDLE:  // nick seconds [signon] :text
      if (count < 5) return 0;
      // A word that is not a number reads as 0 seconds through strtol before duration_text formats
      // it.
      info_fields[ABOOK_INFO_IDLE] = duration_text(strtol(words[4], nullptr, 10), 0);
      return 1;
    case ABOOK_WHOIS_AWAY:  // nick :away text
      info_fields[ABOOK_INFO_AWAY] = words_join(words, count, 4);
      return 1;
    case ABOOK_WHOIS_STATUS:
    case ABOOK_WHOIS_OPERATOR:
      // An operator is named as such, whatever words the server uses for it.
      info_append(ABOOK_INFO_STATUS,
                  part == ABOOK_WHOIS_OPERATOR ? std::string(string_table_get(IDS_ABOOK_IRC_OPERATOR)) : words_join(words, count, 4),
                  ", ");
      return 1;
    // Clearing the pending nick ends capture, so later replies for it are not taken.
    case ABOOK_WHOIS_END:
      whois_ended = 1;
      whois_nick[0] = 0;
      return 1;
    case ABOOK_WHOIS_NO_SUCH_USER:
      info_fields[ABOOK_INFO_STATUS] = string_table_get(IDS_ABOOK_NO_SUCH_USER);
      whois_ended = 1;
      whois_nick[0] = 0;
      return 2;
  }
  return 0;
}

const char* abook_info_get(int field) {
  // Outside 1..ABOOK_INFO_FIELDS the result is "". After the replies ended, empty channels, idle
  // and away fields read "none" and an empty status "Normal user"; before that they read "". The
  // pointer stays valid until the field changes.
  if (field < 1 || field > ABOOK_INFO_FIELDS) return "";
  const std::string& value = info_fields[field];
  if (value.empty() && whois_ended) {
    if (field == ABOOK_INFO_CHANNELS || field == ABOOK_INFO_IDLE || field == ABOOK_INFO_AWAY)
      return "none";
    if (field == ABOOK_INFO_STATUS) return "Normal user";
  }
  return value.c_str();
}

// Rows follow "Nick: " in this fixed order, each after "\r\n", with abook_info_get's defaults; the
// CTCP reply is not included.
std::string abook_info_copy_text(const char* nick) {
  static const struct {
    const char* label;
    int field;
  } rows[] = {{"Name: ", ABOOK_INFO_NAME},       {"Address: ", ABOOK_INFO_ADDRESS},
              {"Channels: ", ABOOK_INFO_CHANNELS}, {"Idle time: ", ABOOK_INFO_IDLE},
              {"Away info: ", ABOOK_INFO_AWAY},  {"Server: ", ABOOK_INFO_SERVER},
              {"Status: ", ABOOK_INFO_STATUS}};
  std::string text = std::string("Nick: ") + (nick ? nick : "");
  for (const auto& row : rows) text += std::string("\r\n") + row.label + abook_info_get(row.field);
  return text;
}

void abook_info_copy_text(const char* nick, char* out, size_t size) {
  // The text is cut to size by str_copy.
  str_copy(out, abook_info_copy_text(nick).c_str(), size);
}

// ---- entries of the Control page's lists

namespace {

// This order is the order the switch words take in a built ignore entry.
const struct {
  int bit;
  const char* word;
} ignore_words[] = {
    {ABOOK_IGNORE_PRIVATE, "private"}, {ABOOK_IGNORE_CHANNEL, "channel"},
    {ABOOK_IGNORE_NOTICE, "notice"},   {ABOOK_IGNORE_CTCP, "ctcp"},
    {ABOOK_IGNORE_DCC, "dcc"},         {ABOOK_IGNORE_INVITE, "invite"},
    {ABOOK_IGNORE_CODES, "codes"},     {ABOOK_IGNORE_EXCLUDE, "exclude"},
};

std::string text_lower(std::string text) {
  // tolower gets each byte as unsigned char, since a negative char is not a valid argument.
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

// Blanks, tabs, CR and LF are trimmed from both ends; an all-blank or null text gives "".
std::string text_trim(const char* text) {
  std::string value = text ? text : "";
  size_t start = value.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return "";
  size_t end = value.find_last_not_of(" \t\r\n");
  return value.substr(start, end - start + 1);
}

}  // namespace

// Empty when the trimmed text is empty, holds a comma or whitespace (commas separate an entry's
// parts), or the result passes 400 characters. Text with neither '!' nor '@' is a nick: "bob"
// becomes "bob!*@*", while "*@host" stays.
std::string abook_address_mask(const char* address) {
  std::string mask = text_trim(address);
  if (mask.empty() || mask.find_first_of(", \t\r\n") != std::string::npos) return "";
  if (mask.find('!') == std::string::npos && mask.find('@') == std::string::npos)
    mask += "!*@*";
  if (mask.size() > 400) return "";
  return mask;
}

// Example: "bob" with the private and dcc bits gives "bob!*@*,private,dcc".
std::string abook_ignore_entry(const char* address, int switches) {
  std::string entry = abook_address_mask(address);
  if (entry.empty()) return "";
  for (const auto& word : ignore_words)
    if (switches & word.bit) entry += std::string(",") + word.word;
  return entry;
}

// The mask is the text before the first comma; each later word is lowercased and unknown ones are
// ignored. "all" sets every bit of the low byte but ABOOK_IGNORE_EXCLUDE, so "x,ALL,exclude" sets
// those and the exclude bit; an entry without commas gives switches 0.
void abook_ignore_entry_split(const char* entry, std::string* mask, int* switches) {
  std::string text = entry ? entry : "";
  size_t comma = text.find(',');
  *mask = text.substr(0, comma);
  *switches = 0;
  while (comma != std::string::npos) {
    size_t next = text.find(',', comma + 1);
    std::string word = text_lower(text.substr(comma + 1, next == std::string::npos
                                                             ? std::string::npos
                                                             : next - comma - 1));
    if (word == "all") *switches |= ~ABOOK_IGNORE_EXCLUDE & 0xff;
    for (const auto& known : ignore_words)
      if (word == known.word) *switches |= known.bit;
    comma = next;
  }
}

// Channels split at commas, blanks and tabs; empty pieces and a bare "#" are dropped, and a
// channel is added only while the entry stays under 900 characters, so a shorter later one may
// still fit. The whole entry is lowercased: "Bob" with "#A, #b" gives "bob!*@*,#a,#b".
std::string abook_channel_entry(const char* address, const char* channels) {
  std::string entry = abook_address_mask(address);
  if (entry.empty()) return "";
  std::string list = channels ? channels : "";
  size_t pos = 0;
  while (pos < list.size()) {
    size_t end = list.find_first_of(", \t", pos);
    if (end == std::string::npos) end = list.size();
    std::string channel = list.substr(pos, end - pos);
    if (!channel.empty() && channel != "#" && entry.size() + channel.size() < 900)
      entry += "," + channel;
    pos = end + 1;
  }
  return text_lower(entry);
}

// Without a comma the whole text is the mask and channels are empty.
void abook_channel_entry_split(const char* entry, std::string* mask, std::string* channels) {
  std::string text = entry ? entry : "";
  size_t comma = text.find(',');
  *mask = text.substr(0, comma);
  *channels = comma == std::string::npos ? "" : text.substr(comma + 1);
}

// ---- the dialog

namespace {

// Controls of the Address page.
enum {
  ID_NICK = 114, ID_ADD = 115, ID_DELETE = 116, ID_NAME = 118, ID_EMAIL = 120,
  ID_EMAIL_SEND = 121, ID_WEBSITE = 123, ID_VISIT = 124, ID_ADDRESS = 126, ID_CHAT = 127,
  ID_INFO = 128, ID_NOTES = 130, ID_PICTURE = 131, ID_NOTIFY = 133,
};
// Controls of the Info page.
enum {
  ID_INFO_NICK = 143, ID_INFO_LOOKUP = 144, ID_INFO_NAME = 146, ID_INFO_ADD = 147,
  ID_INFO_ADDRESS = 149, ID_INFO_FIND = 150, ID_INFO_CHANNELS = 152, ID_INFO_IDLE = 154,
  ID_INFO_COPY = 155, ID_INFO_AWAY = 157, ID_INFO_SERVER = 159, ID_INFO_CONNECT = 160,
  ID_INFO_STATUS = 162, ID_INFO_CTCP = 164, ID_CTCP_PING = 165, ID_CTCP_VERSION = 166,
  ID_CTCP_TIME = 167, ID_CTCP_FINGER = 168,
};

// Controls of the Nick page.
enum { ID_CNICK_LIST = 218, ID_CNICK_ADD = 219, ID_CNICK_EDIT = 220, ID_CNICK_DELETE = 221 };

// Controls of the Notify page.
enum {
  ID_NOTIFY_ON = 172, ID_NOTIFY_LIST = 173, ID_NOTIFY_NICK = 175, ID_NOTIFY_NOTE = 177, ID_NOTIFY_SOUND = 179,
  ID_NOTIFY_PLAY = 180, ID_NOTIFY_WHOIS = 181, ID_NOTIFY_ADD = 182, ID_NOTIFY_DELETE = 183,
};
// The notify options of the Notify page: each box and its option field (inverted: the field
// is the opposite of the box).
const struct {
  // An inverted row checks its box when the option is 0, and checking it stores 0.
  int id, field, inverted;
} notify_option_boxes[] = {
    {184, OPT_NOTIFY_WINDOW_ON_CONNECT, 0}, {185, OPT_NOTIFY_ONLY_IN_WINDOW, 0},
    {186, OPT_NOTIFY_IN_ACTIVE, 0},         {188, OPT_NOTIFY_HIDE_ADDRESS, 1},
    {189, OPT_NOTIFY_SHOW_TIME, 0},
};


// Controls of the Control page and of its address dialogs.
enum {
  ID_CONTROL_TYPE = 198, ID_CONTROL_ENABLED = 199, ID_CONTROL_LIST = 200, ID_CONTROL_ADD = 201,
  ID_CONTROL_EDIT = 202, ID_CONTROL_DELETE = 203, ID_CONTROL_DELAY = 204, ID_CONTROL_UP = 205,
  ID_CONTROL_DOWN = 206,
};
enum {
  ID_ENTRY_ADDRESS = 101, ID_ENTRY_CHANNELS = 102, ID_ENTRY_REMOVE = 109, ID_ENTRY_MINUTES = 110,
};
// The ignore dialog's check boxes and their switch bits.
const struct {
  int id, bit;
} ignore_boxes[] = {
    {103, ABOOK_IGNORE_PRIVATE}, {104, ABOOK_IGNORE_CHANNEL}, {105, ABOOK_IGNORE_NOTICE},
    {106, ABOOK_IGNORE_CTCP},    {107, ABOOK_IGNORE_DCC},     {108, ABOOK_IGNORE_INVITE},
    {111, ABOOK_IGNORE_CODES},   {112, ABOOK_IGNORE_EXCLUDE},
};

// The Control page's copies of the four lists: the entry texts, for the ignore list the
// seconds after which a new entry goes (0: kept), and the switches.
std::vector<std::string> control_entries[ABOOK_LISTS];
// Parallel to control_entries, index for index; entries read from the stored lists get 0.
std::vector<int> control_seconds[ABOOK_LISTS];
int control_enabled[ABOOK_LISTS];
// Index of the list the page shows, kept in step with the type combo.
int control_type = ABOOK_LIST_IGNORE;

// Non-null while the dialog exists: opening again only brings it forward, and the reply hooks
// ignore replies while it is null.
HWND abook_dialog;
// The Info page is shown again by this timer of the dialog after WHOIS replies came.
constexpr UINT_PTR INFO_SHOW_TIMER = 1;
constexpr UINT INFO_SHOW_MS = 100;
// 1 while the show timer is set; replies then leave it alone, so during a burst the page refreshes
// at most once each 100 ms.
int info_show_pending;
// Set by any change on the Notify page; notify_page_store writes the list only when set.
int notify_changed;
// The Nick page's copy of the nick-colour rules (their stored texts) and whether it changed.
std::vector<std::string> cnick_texts;
int cnick_changed;
// Set only while address_book_open runs the dialog; every use checks it and the member it calls.
const address_book_services* abook_services;
options_page_rec abook_pages[ABOOK_PAGES];
// Passed by address to the paged dialog helpers and read after they change page; -1 until a page
// is shown.
int abook_current = -1;
// Used by address_book_open when it is given a negative page.
int abook_last_page = ABOOK_PAGE_ADDRESS;  // kept for the program's lifetime

// The buffer has room for the terminator and is resized to strlen, so the string holds no trailing
// zero; a missing control gives "".
std::string control_text(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  int length = control ? GetWindowTextLengthA(control) : 0;
  std::string text(static_cast<size_t>(length) + 1, '\0');
  if (length) GetWindowTextA(control, &text[0], length + 1);
  text.resize(strlen(text.c_str()));
  return text;
}

// The first word of a control's text.
std::string control_first_word(HWND dialog, int id) {
  // Only blanks and tabs separate words: "  bob smith" gives "bob".
  std::string text = control_text(dialog, id);
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return "";
  size_t end = text.find_first_of(" \t", start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Searches the whole combo list from its start; the match ignores case, so "Bob" finds "bob". An
// empty nick is never listed.
int nick_listed(HWND dialog, const std::string& nick) {
  return !nick.empty() && SendDlgItemMessageA(dialog, ID_NICK, CB_FINDSTRINGEXACT,
                                              static_cast<WPARAM>(-1),
                                              reinterpret_cast<LPARAM>(nick.c_str())) != CB_ERR;
}

void address_button_update(HWND dialog, const std::string& nick) {
  SetDlgItemTextA(dialog, ID_ADD,
                  string_table_get(nick_listed(dialog, nick) ? IDS_ABOOK_UPDATE : IDS_ABOOK_ADD));
}

// The picture of the record shown on the Address page: its file and its bitmap.
std::string picture_path;
HBITMAP picture_bitmap;
int picture_width, picture_height;

// Shows a picture file in the frame (an empty path or a file that cannot be read: none);
// 1 when the picture was loaded.
int picture_show(HWND dialog, const std::string& path) {
  // The old bitmap goes first, so a file that fails to load leaves no picture and an empty path;
  // the frame repaints either way.
  if (picture_bitmap) DeleteObject(picture_bitmap);
  picture_bitmap = nullptr;
  picture_path.clear();
  if (!path.empty()) {
    picture_bitmap = picture_load(path.c_str(), dialog, &picture_width, &picture_height);
    if (picture_bitmap) picture_path = path;
  }
  HWND frame = GetDlgItem(dialog, ID_PICTURE);
  if (frame) InvalidateRect(frame, nullptr, TRUE);
  return picture_bitmap != nullptr;
}

// The frame (owner-drawn): the picture fitted into it, or the hint to click.
void picture_draw(const DRAWITEMSTRUCT* item) {
  RECT frame = item->rcItem;
  FillRect(item->hDC, &frame, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(item->hDC, &frame, EDGE_SUNKEN, BF_RECT);
  // Content is drawn two pixels inside the sunken edge.
  RECT inner = {frame.left + 2, frame.top + 2, frame.right - 2, frame.bottom - 2};
  if (!picture_bitmap) {
    SetBkMode(item->hDC, TRANSPARENT);
    SetTextColor(item->hDC, GetSysColor(COLOR_BTNTEXT));
    // The hint uses the control's own font, selected in and restored afterwards.
    HGDIOBJ font = SelectObject(item->hDC, reinterpret_cast<HGDIOBJ>(
                                               SendMessageA(item->hwndItem, WM_GETFONT, 0, 0)));
    DrawTextA(item->hDC, string_table_get(IDS_ABOOK_PICTURE_HINT), -1, &inner,
              DT_CENTER | DT_VCENTER | DT_WORDBREAK);
    SelectObject(item->hDC, font);
    return;
  }
  int left, top, w, h;
  // When picture_fit_rect reports scaling, StretchBlt with COLORONCOLOR draws the picture at w by
  // h; otherwise BitBlt draws it at its own size.
  int scaled = picture_fit_rect(picture_width, picture_height, &inner, &left, &top, &w, &h);
  HDC memory = CreateCompatibleDC(item->hDC);
  // Without a memory context the frame keeps only its background and edge.
  if (!memory) return;
  HGDIOBJ old = SelectObject(memory, picture_bitmap);
  if (scaled) {
    SetStretchBltMode(item->hDC, COLORONCOLOR);
    StretchBlt(item->hDC, left, top, w, h, memory, 0, 0, picture_width, picture_height, SRCCOPY);
  } else {
    BitBlt(item->hDC, left, top, w, h, memory, 0, 0, SRCCOPY);
  }
  SelectObject(memory, old);
  DeleteDC(memory);
}

// A click in the frame: a picture file is chosen and shown; it is kept with the record by
// "Add"/"Update".
void picture_choose(HWND dialog) {
  char path[MAX_PATH] = "";
  char title[128];
  str_copy(title, string_table_get(IDS_ABOOK_SELECT_PICTURE), sizeof title);
  OPENFILENAMEA chooser = {};
  chooser.lStructSize = sizeof chooser;
  chooser.hwndOwner = dialog;
  chooser.lpstrFilter = "Pictures (*.bmp;*.png;*.jpg)\0*.bmp;*.png;*.jpg;*.jpeg\0All files (*.*)\0*.*\0";
  chooser.lpstrFile = path;
  chooser.nMaxFile = sizeof path;
  chooser.lpstrInitialDir = program_folder;
  chooser.lpstrTitle = title;
  chooser.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameA(&chooser)) return;
  // A file that cannot be loaded leaves no picture shown, since picture_show already dropped the
  // old one, and a message says so.
  if (picture_show(dialog, path)) return;
  char text[256], caption[128];
  str_copy(text, string_table_get(IDS_ABOOK_BAD_PICTURE), sizeof text);
  str_copy(caption, string_table_get(IDS_ABOOK_TITLE), sizeof caption);
  MessageBoxA(dialog, text, caption, MB_OK | MB_ICONEXCLAMATION);
}

// The nick field is left as it is.
void address_fields_clear(HWND dialog) {
  for (int id : {ID_NAME, ID_EMAIL, ID_WEBSITE, ID_ADDRESS, ID_NOTES}) SetDlgItemTextA(dialog, id, "");
  picture_show(dialog, "");
}

// Shows the record of a nick on the Address page.
void address_show(HWND dialog, const std::string& nick) {
  address_fields_clear(dialog);
  // An empty nick reads nothing, so the page shows cleared fields.
  line_list* record = nick.empty() ? nullptr
                                   : abook_read_record(addrbk_file, nick.c_str(), ABOOK_READ_NICK);
  SetDlgItemTextA(dialog, ID_NAME, abook_field_get(record, ABOOK_NAME));
  SetDlgItemTextA(dialog, ID_EMAIL, abook_field_get(record, ABOOK_EMAIL));
  SetDlgItemTextA(dialog, ID_WEBSITE, abook_field_get(record, ABOOK_WEBSITE));
  SetDlgItemTextA(dialog, ID_ADDRESS, abook_field_get(record, ABOOK_ADDRESS));
  std::string notes;
  // Notes join with "\r\n" so each sits on its own line of the multiline edit.
  for (line_list* node = record; node; node = node->next) {
    if (node->tag != ABOOK_NOTE) continue;
    if (!notes.empty()) notes += "\r\n";
    notes += node->text;
  }
  SetDlgItemTextA(dialog, ID_NOTES, notes.c_str());
  picture_show(dialog, abook_field_get(record, ABOOK_PICTURE));
  // Freed only after its text was copied into the controls.
  line_list_free(record);
  address_button_update(dialog, nick);
}

// "Add"/"Update": the record from the fields replaces the nick's section.
void address_store(HWND dialog) {
  // Only the first word is the nick: "bob smith" stores under "bob".
  std::string nick = control_first_word(dialog, ID_NICK);
  if (nick.empty()) {
    sound_beep(0);
    return;
  }
  std::string picture = picture_path;
  line_list* record = nullptr;
  const struct {
    int id, field;
  } fields[] = {{ID_NAME, ABOOK_NAME}, {ID_EMAIL, ABOOK_EMAIL}, {ID_WEBSITE, ABOOK_WEBSITE},
                {ID_ADDRESS, ABOOK_ADDRESS}};
  // All four fields are inserted even when empty; abook_write_record leaves empty ones out.
  for (const auto& field : fields)
    record = line_list_insert(record, control_text(dialog, field.id).c_str(), LINE_APPEND,
                              field.field);
  std::string notes = control_text(dialog, ID_NOTES);
  size_t start = 0;
  // Notes split at "\n" with one '\r' stripped; a trailing line end adds no empty note, but inner
  // empty lines do. Example: "a\r\n\r\nb" gives notes "a", "" and "b".
  while (start < notes.size()) {
    size_t end = notes.find('\n', start);
    std::string line = notes.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    record = line_list_insert(record, line.c_str(), LINE_APPEND, ABOOK_NOTE);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (!picture.empty()) record = line_list_insert(record, picture.c_str(), LINE_APPEND, ABOOK_PICTURE);
  int written = abook_write_record(addrbk_file, nick.c_str(), record);
  line_list_free(record);
  // A failed write beeps and leaves the combo list unchanged.
  if (!written) {
    sound_beep(0);
    return;
  }
  if (!nick_listed(dialog, nick))
    SendDlgItemMessageA(dialog, ID_NICK, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(nick.c_str()));
  address_button_update(dialog, nick);
}

void address_delete(HWND dialog) {
  std::string nick = control_first_word(dialog, ID_NICK);
  // The nick must be in the combo list, which holds the book's section names.
  if (!nick_listed(dialog, nick)) {
    sound_beep(0);
    return;
  }
  line_list* record = abook_read_record(addrbk_file, nick.c_str(), ABOOK_READ_NICK);
  std::string picture = abook_field_get(record, ABOOK_PICTURE);
  line_list_free(record);
  int picture_goes = 0;
  // The question is asked only when the picture file exists, and before the book is rewritten; the
  // file itself goes only after the rewrite did not fail.
  if (!picture.empty() && file_exists(picture.c_str(), FILE_PLAIN)) {
    char question[512], title[128];
    str_copy(question, string_table_get(IDS_ABOOK_DELETE_PICTURE), sizeof question);
    str_copy(title, string_table_get(IDS_ABOOK_TITLE), sizeof title);
    picture_goes = MessageBoxA(dialog, question, title, MB_YESNO | MB_ICONQUESTION) == IDYES;
  }
  // A book that cannot be rewritten keeps the record: it stays listed, and so does the
  // picture it names.
  if (abook_delete_record(addrbk_file, nick.c_str()) < 0) {
    sound_beep(0);
    return;
  }
  if (picture_goes) DeleteFileA(picture.c_str());
  // Also reached when abook_delete_record returns 0, finding no section: the nick then leaves the
  // combo list too.
  LRESULT index = SendDlgItemMessageA(dialog, ID_NICK, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>(nick.c_str()));
  if (index != CB_ERR) SendDlgItemMessageA(dialog, ID_NICK, CB_DELETESTRING, index, 0);
  SetDlgItemTextA(dialog, ID_NICK, "");
  address_fields_clear(dialog);
  address_button_update(dialog, "");
}

// Row i describes cnick_texts[i], parsed and described for display; a negative select leaves no
// row selected.
void cnick_page_fill(HWND dialog, int select) {
  SendDlgItemMessageA(dialog, ID_CNICK_LIST, LB_RESETCONTENT, 0, 0);
  for (const std::string& text : cnick_texts) {
    cnick_rec rule = {};
    cnick_parse_entry(text.c_str(), &rule);
    char description[512];
    cnick_describe(&rule, description, sizeof description);
    SendDlgItemMessageA(dialog, ID_CNICK_LIST, LB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(description));
  }
  if (select >= 0) SendDlgItemMessageA(dialog, ID_CNICK_LIST, LB_SETCURSEL, select, 0);
}

int cnick_page_selected(HWND dialog) {
  LRESULT row = SendDlgItemMessageA(dialog, ID_CNICK_LIST, LB_GETCURSEL, 0, 0);
  // LB_ERR or a row past the copies gives -1.
  return row == LB_ERR || row >= static_cast<LRESULT>(cnick_texts.size()) ? -1 : static_cast<int>(row);
}

// Add and Edit through the Add Nick dialog; Delete of the selected rule.
void cnick_page_command(HWND dialog, int id) {
  int row = cnick_page_selected(dialog);
  if (id != ID_CNICK_ADD && row < 0) {
    sound_beep(0);
    return;
  }
  if (id == ID_CNICK_DELETE) {
    cnick_texts.erase(cnick_texts.begin() + row);
    cnick_changed = 1;
    // The row after the deleted one is selected, or the one before when the last went; deleting
    // the only row selects none, as row - 1 is -1.
    cnick_page_fill(dialog, row < static_cast<int>(cnick_texts.size()) ? row : row - 1);
    return;
  }
  char text[TEXT_MAX] = "";
  if (id == ID_CNICK_EDIT) str_copy(text, cnick_texts[row].c_str(), sizeof text);
  // When cnick_dialog_run returns 0 the copies stay as they were.
  if (!cnick_dialog_run(dialog, text, sizeof text)) return;
  if (id == ID_CNICK_EDIT) {
    cnick_texts[row] = text;
  } else {
    cnick_texts.push_back(text);
    row = static_cast<int>(cnick_texts.size()) - 1;
  }
  cnick_changed = 1;
  cnick_page_fill(dialog, row);
}

// OK: the rules of the Nick page replace the nick-colour rules, which are saved and applied.
void cnick_page_store() {
  // The rules are freed and rebuilt in the page's order; texts that do not parse are dropped, and
  // a failed allocation stops the list with the rules built so far.
  if (!cnick_changed) return;
  cnick_free_all();
  cnick_rec** tail = &cnick_list;
  for (const std::string& text : cnick_texts) {
    cnick_rec* rule = static_cast<cnick_rec*>(calloc(1, sizeof(cnick_rec)));
    if (!rule) break;
    if (!cnick_parse_entry(text.c_str(), rule)) {
      free(rule);
      continue;
    }
    rule->next = nullptr;
    *tail = rule;
    // tail points at the last next field, so each rule is appended in order.
    tail = &rule->next;
  }
  // Saved and applied even when the rebuild stopped early.
  cnick_save();
  cnick_recolour_all();
}

// The Notify page's lines: the list box rows are the nicks, each holding its
// "whois flag<TAB>note<TAB>sound" text as item data (abook_notify_fields_split).

void notify_row_free(HWND dialog, LRESULT row) {
  LRESULT data = SendDlgItemMessageA(dialog, ID_NOTIFY_LIST, LB_GETITEMDATA, row, 0);
  // The item data is a std::string allocated by notify_row_set; the list box does not free item
  // data, so each removal goes through here.
  if (data != LB_ERR) delete reinterpret_cast<std::string*>(data);
}

void notify_rows_free(HWND dialog) {
  // Every row's string is freed before LB_RESETCONTENT drops the rows.
  LRESULT rows = SendDlgItemMessageA(dialog, ID_NOTIFY_LIST, LB_GETCOUNT, 0, 0);
  for (LRESULT row = 0; row < rows; row++) notify_row_free(dialog, row);
  SendDlgItemMessageA(dialog, ID_NOTIFY_LIST, LB_RESETCONTENT, 0, 0);
}

// Adds or replaces the row of a nick.
void notify_row_set(HWND dialog, const std::string& nick, const std::string& fields) {
  // The search ignores case, so "Bob" replaces the row of "bob"; the old row's string is freed
  // before the row goes.
  LRESULT row = SendDlgItemMessageA(dialog, ID_NOTIFY_LIST, LB_FINDSTRINGEXACT,
                                    static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(nick.c_str()));
  if (row != LB_ERR) {
    notify_row_free(dialog, row);
    SendDlgItemMessageA(dialog, ID_NOTIFY_LIST, LB_DELETESTRING, row, 0);
  }
  row = SendDlgItemMessageA(dialog, ID_NOTIFY_LIST, LB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(nick.c_str()));
  // An add that fails gets no string, so nothing is allocated for it.
  if (row < 0) return;
  SendDlgItemMessageA(dialog, ID_NOTIFY_LIST, LB_SETITEMDATA, row,
                      reinterpret_cast<LPARAM>(new std::string(fields)));
  SendDlgItemMessageA(dialog, ID_NOTIFY_LIST, LB_SETCURSEL, row, 0);
}

// Each stored line is "nick<TAB>fields"; lines without a tab or with an empty nick are skipped,
// and a later line of a nick replaces an earlier one. No row is selected afterwards.
void notify_page_fill(HWND dialog) {
  notify_rows_free(dialog);
  line_list* lines = abook_services && abook_services->notify_read ? abook_services->notify_read()
                                                                   : nullptr;
  for (line_list* node = lines; node; node = node->next) {
    std::string text = node->text;
    size_t tab = text.find('\t');
    if (tab == std::string::npos || tab == 0) continue;
    notify_row_set(dialog, text.substr(0, tab), text.substr(tab + 1));
  }
  line_list_free(lines);
  SendDlgItemMessageA(dialog, ID_NOTIFY_LIST, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

std::string notify_sound_of(HWND dialog) {
  HWND button = GetDlgItem(dialog, ID_NOTIFY_SOUND);
  // The sound's full path is kept as a window property of the sound button, a _strdup copy; the
  // button's text shows only the file name.
  const char* sound = button ? static_cast<const char*>(GetPropA(button, "varn.sound")) : nullptr;
  return sound ? sound : "";
}

void notify_sound_set(HWND dialog, const std::string& sound) {
  HWND button = GetDlgItem(dialog, ID_NOTIFY_SOUND);
  if (!button) return;
  // The previous copy is removed and freed first; an empty path leaves no property, which is how
  // WM_DESTROY frees it. The name shown is the text after the last backslash.
  char* old = static_cast<char*>(RemovePropA(button, "varn.sound"));
  free(old);
  if (!sound.empty()) SetPropA(button, "varn.sound", _strdup(sound.c_str()));
  const char* name = strrchr(sound.c_str(), '\\');
  SetWindowTextA(button, name ? name + 1 : sound.c_str());
}

void notify_row_show(HWND dialog) {
  LRESULT row = SendDlgItemMessageA(dialog, ID_NOTIFY_LIST, LB_GETCURSEL, 0, 0);
  if (row == LB_ERR) return;
  char nick[512] = "";
  // A nick of 512 characters or more is not copied and shows empty.
  if (SendDlgItemMessageA(dialog, ID_NOTIFY_LIST, LB_GETTEXTLEN, row, 0) < static_cast<LRESULT>(sizeof nick))
    SendDlgItemMessageA(dialog, ID_NOTIFY_LIST, LB_GETTEXT, row, reinterpret_cast<LPARAM>(nick));
  LRESULT data = SendDlgItemMessageA(dialog, ID_NOTIFY_LIST, LB_GETITEMDATA, row, 0);
  abook_notify_fields fields = abook_notify_fields_split(
      data == LB_ERR || !data ? std::string() : *reinterpret_cast<std::string*>(data));
  SetDlgItemTextA(dialog, ID_NOTIFY_NICK, nick);
  SetDlgItemTextA(dialog, ID_NOTIFY_NOTE, fields.note.c_str());
  notify_sound_set(dialog, fields.sound);
  // The whois box follows atoi of the first field: "1" checks it, "0" or text that is not a number
  // clears it.
  CheckDlgButton(dialog, ID_NOTIFY_WHOIS, atoi(fields.whois.c_str()) ? BST_CHECKED : BST_UNCHECKED);
}

void notify_page_command(HWND dialog, int id, int code) {
  switch (id) {
    case ID_NOTIFY_LIST:
      if (code == LBN_SELCHANGE) notify_row_show(dialog);
      return;
    case ID_NOTIFY_ADD: {
      std::string nick = control_first_word(dialog, ID_NOTIFY_NICK);
      if (nick.empty()) {
        sound_beep(0);
        return;
      }
      // A tab would start another field; the note is one line of text.
      std::string note = single_line(control_text(dialog, ID_NOTIFY_NOTE).c_str());
      for (char& c : note)
        if (c == '\t') c = ' ';
      // Example: whois checked, note "friend" and sound path p give "1\tfriend\tp".
      std::string fields = std::string(IsDlgButtonChecked(dialog, ID_NOTIFY_WHOIS) ? "1" : "0") +
                           "\t" + note + "\t" + notify_sound_of(dialog);
      notify_row_set(dialog, nick, fields);
      notify_changed = 1;
      return;
    }
    case ID_NOTIFY_DELETE: {
      LRESULT row = SendDlgItemMessageA(dialog, ID_NOTIFY_LIST, LB_GETCURSEL, 0, 0);
      if (row == LB_ERR) {
        sound_beep(0);
        return;
      }
      // Only the selected row goes, its string freed first.
      notify_row_free(dialog, row);
      SendDlgItemMessageA(dialog, ID_NOTIFY_LIST, LB_DELETESTRING, row, 0);
      notify_changed = 1;
      return;
    }
    case ID_NOTIFY_SOUND: {
      // A sound file from the sound folder; the button shows its name.
      char path[MAX_PATH] = "";
      char title[128];
      str_copy(title, string_table_get(IDS_ABOOK_SELECT_SOUND), sizeof title);
      OPENFILENAMEA chooser = {};
      chooser.lStructSize = sizeof chooser;
      chooser.hwndOwner = dialog;
      chooser.lpstrFilter = "Sounds (*.wav)\0*.wav\0All files (*.*)\0*.*\0";
      chooser.lpstrFile = path;
      chooser.nMaxFile = sizeof path;
      chooser.lpstrInitialDir = waves_dir;
      chooser.lpstrTitle = title;
      chooser.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
      if (GetOpenFileNameA(&chooser)) notify_sound_set(dialog, path);
      return;
    }
    case ID_NOTIFY_PLAY: {
      std::string sound = notify_sound_of(dialog);
      if (sound.empty()) {
        sound_beep(0);
        return;
      }
      // A sound tried here stops whatever plays, so that it is heard alone.
      sound_devices_close();
      play_sound_file(sound.c_str(), 0);
      return;
    }
  }
}

// OK: the notify list is rebuilt from the page's lines when the page changed.
void notify_page_store(HWND dialog) {
  // A change of the on switch counts as a change, so the list is written too.
  int on = IsDlgButtonChecked(dialog, ID_NOTIFY_ON) == BST_CHECKED;
  if (on != (option_get(OPT_NOTIFY_ON) != 0)) {
    option_set(OPT_NOTIFY_ON, on);
    notify_changed = 1;
  }
  if (!notify_changed || !abook_services || !abook_services->notify_store) return;
  line_list* lines = nullptr;
  LRESULT rows = SendDlgItemMessageA(dialog, ID_NOTIFY_LIST, LB_GETCOUNT, 0, 0);
  for (LRESULT row = 0; row < rows; row++) {
    char nick[512] = "";
    // Rows whose nick has 512 characters or more are left out of the stored list.
    if (SendDlgItemMessageA(dialog, ID_NOTIFY_LIST, LB_GETTEXTLEN, row, 0) >= static_cast<LRESULT>(sizeof nick))
      continue;
    SendDlgItemMessageA(dialog, ID_NOTIFY_LIST, LB_GETTEXT, row, reinterpret_cast<LPARAM>(nick));
    LRESULT data = SendDlgItemMessageA(dialog, ID_NOTIFY_LIST, LB_GETITEMDATA, row, 0);
    // Each line is "nick\twhois\tnote\tsound"; a row without data is stored with whois 0 and an
    // empty note and sound.
    std::string text = std::string(nick) + "\t" +
                       (data == LB_ERR || !data ? "0\t\t" : *reinterpret_cast<std::string*>(data));
    lines = line_list_insert(lines, text.c_str(), LINE_APPEND, 0);
  }
  abook_services->notify_store(lines);
  line_list_free(lines);
}

// ---- the Control page

void control_page_fill(HWND dialog, int select) {
  // The list allows several selected rows, so selection uses LB_SETSEL with the row in lParam.
  HWND list = GetDlgItem(dialog, ID_CONTROL_LIST);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (const std::string& entry : control_entries[control_type])
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
  if (select >= 0) SendMessageA(list, LB_SETSEL, TRUE, select);
  CheckDlgButton(dialog, ID_CONTROL_ENABLED,
                 control_enabled[control_type] ? BST_CHECKED : BST_UNCHECKED);
}

// The copies of the four lists, made when the dialog opens.
void control_page_init(HWND dialog) {
  // Combo rows follow the list indices, so the combo's selection is the list index. Without a
  // control_read service the lists stay empty and disabled.
  static const char* const types[ABOOK_LISTS] = {"Ignore", "Op", "Voice", "Protect"};
  for (int i = 0; i < ABOOK_LISTS; i++) {
    control_entries[i].clear();
    control_seconds[i].clear();
    control_enabled[i] = 0;
    SendDlgItemMessageA(dialog, ID_CONTROL_TYPE, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(types[i]));
    if (!abook_services || !abook_services->control_read) continue;
    line_list* entries = abook_services->control_read(i, &control_enabled[i]);
    for (line_list* node = entries; node; node = node->next) {
      control_entries[i].push_back(node->text);
      // Entries read back get no removal time.
      control_seconds[i].push_back(0);
    }
    line_list_free(entries);
  }
  CheckDlgButton(dialog, ID_CONTROL_DELAY,
                 option_get(OPT_RANDOM_MODE_DELAY) ? BST_CHECKED : BST_UNCHECKED);
  // Each opening starts on the ignore list.
  control_type = ABOOK_LIST_IGNORE;
  SendDlgItemMessageA(dialog, ID_CONTROL_TYPE, CB_SETCURSEL, control_type, 0);
  control_page_fill(dialog, -1);
}

// The address dialogs: the entry edited (empty when adding), the entry made on OK.
struct control_entry_edit {
  // 1 selects the ignore dialog with its switch boxes and removal time, 0 the channel dialog.
  int ignore;
  std::string entry;
  // Seconds after which the entry goes: read by the dialog when it opens and set on OK.
  int seconds;
};

INT_PTR CALLBACK control_entry_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG stores the pointer, so OK is not acted on before then.
  control_entry_edit* edit =
      reinterpret_cast<control_entry_edit*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      edit = reinterpret_cast<control_entry_edit*>(lParam);
      if (!edit->entry.empty()) SetWindowTextA(dialog, string_table_get(IDS_ABOOK_EDIT_ADDRESS));
      std::string mask;
      if (edit->ignore) {
        static const char* const minutes[] = {"5", "10", "20", "30", "40", "50", "60"};
        for (const char* m : minutes)
          SendDlgItemMessageA(dialog, ID_ENTRY_MINUTES, CB_ADDSTRING, 0,
                              reinterpret_cast<LPARAM>(m));
        SendDlgItemMessageA(dialog, ID_ENTRY_MINUTES, CB_SETCURSEL, 0, 0);
        int switches = 0;
        abook_ignore_entry_split(edit->entry.c_str(), &mask, &switches);
        for (const auto& box : ignore_boxes)
          CheckDlgButton(dialog, box.id, (switches & box.bit) ? BST_CHECKED : BST_UNCHECKED);
        // A stored time shows as minutes in the combo's text: 600 seconds gives "10".
        if (edit->seconds > 0) {
          CheckDlgButton(dialog, ID_ENTRY_REMOVE, BST_CHECKED);
          SetDlgItemInt(dialog, ID_ENTRY_MINUTES, edit->seconds / 60, FALSE);
        }
      } else {
        std::string channels;
        abook_channel_entry_split(edit->entry.c_str(), &mask, &channels);
        SetDlgItemTextA(dialog, ID_ENTRY_CHANNELS, channels.c_str());
      }
      SetDlgItemTextA(dialog, ID_ENTRY_ADDRESS, mask.c_str());
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      if (LOWORD(wParam) == IDOK && edit) {
        std::string address = control_text(dialog, ID_ENTRY_ADDRESS);
        std::string entry;
        if (edit->ignore) {
          int switches = 0;
          for (const auto& box : ignore_boxes)
            if (IsDlgButtonChecked(dialog, box.id) == BST_CHECKED) switches |= box.bit;
          entry = abook_ignore_entry(address.c_str(), switches);
          // Minutes above a day are cut to 24 * 60; text that is not a number gives 0 and no
          // removal. Example: "90" with the box checked gives 5400 seconds.
          int minutes = atoi(control_text(dialog, ID_ENTRY_MINUTES).c_str());
          edit->seconds = IsDlgButtonChecked(dialog, ID_ENTRY_REMOVE) == BST_CHECKED && minutes > 0
                              ? std::min(minutes, 24 * 60) * 60
                              : 0;
        } else {
          entry = abook_channel_entry(address.c_str(),
                                      control_text(dialog, ID_ENTRY_CHANNELS).c_str());
        }
        // An address that yields no mask beeps and keeps the dialog open.
        if (entry.empty()) {
          sound_beep(0);
          return TRUE;
        }
        edit->entry = entry;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

int control_selected_first(HWND dialog) {
  HWND list = GetDlgItem(dialog, ID_CONTROL_LIST);
  // Index of the first selected row of the multi-select list, or -1.
  int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; i++)
    if (SendMessageA(list, LB_GETSEL, i, 0) > 0) return i;
  return -1;
}

void control_page_command(HWND dialog, int id, int code) {
  std::vector<std::string>& entries = control_entries[control_type];
  std::vector<int>& seconds = control_seconds[control_type];
  int row = control_selected_first(dialog);
  switch (id) {
    case ID_CONTROL_TYPE: {
      if (code != CBN_SELCHANGE) return;
      int type = static_cast<int>(SendDlgItemMessageA(dialog, ID_CONTROL_TYPE, CB_GETCURSEL, 0, 0));
      if (type < 0 || type >= ABOOK_LISTS) return;
      // The enabled box of the list being left is saved before the page shows another list.
      control_enabled[control_type] = IsDlgButtonChecked(dialog, ID_CONTROL_ENABLED) == BST_CHECKED;
      control_type = type;
      control_page_fill(dialog, -1);
      return;
    }
    case ID_CONTROL_ENABLED:
      control_enabled[control_type] = IsDlgButtonChecked(dialog, ID_CONTROL_ENABLED) == BST_CHECKED;
      return;
    case ID_CONTROL_LIST:
      // A double click edits the first selected row.
      if (code == LBN_DBLCLK) control_page_command(dialog, ID_CONTROL_EDIT, 0);
      return;
    case ID_CONTROL_ADD:
    case ID_CONTROL_EDIT: {
      int editing = id == ID_CONTROL_EDIT;
      if (editing && row < 0) {
        sound_beep(0);
        return;
      }
      control_entry_edit edit{control_type == ABOOK_LIST_IGNORE,
                              editing ? entries[static_cast<size_t>(row)] : "",
                              editing ? seconds[static_cast<size_t>(row)] : 0};
      int dialog_id = edit.ignore ? IDD_ABOOK_IGNORE_ADDRESS : IDD_ABOOK_CHANNEL_ADDRESS;
      if (run_dialog_param(dialog, dialog_id, control_entry_proc, reinterpret_cast<LPARAM>(&edit)) !=
          IDOK)
        return;
      // An entry whose mask is listed already is replaced in its place.
      std::string mask = edit.entry.substr(0, edit.entry.find(','));
      // Editing replaces the edited row; adding replaces the first row whose mask matches without
      // case, else appends. Example: adding "bob!*@*,dcc" over "Bob!*@*,private" replaces that row
      // in place.
      int at = editing ? row : -1;
      for (size_t i = 0; at < 0 && i < entries.size(); i++)
        if (!_stricmp(entries[i].substr(0, entries[i].find(',')).c_str(), mask.c_str()))
          at = static_cast<int>(i);
      if (at < 0) {
        entries.push_back(edit.entry);
        seconds.push_back(edit.seconds);
        at = static_cast<int>(entries.size()) - 1;
      } else {
        entries[static_cast<size_t>(at)] = edit.entry;
        seconds[static_cast<size_t>(at)] = edit.seconds;
      }
      control_page_fill(dialog, at);
      return;
    }
    case ID_CONTROL_DELETE: {
      HWND list = GetDlgItem(dialog, ID_CONTROL_LIST);
      if (row < 0) {
        sound_beep(0);
        return;
      }
      // Every selected row goes, walked from the end so earlier indices stay valid; list rows
      // match entries one for one.
      for (int i = static_cast<int>(entries.size()) - 1; i >= 0; i--)
        if (SendMessageA(list, LB_GETSEL, i, 0) > 0) {
          entries.erase(entries.begin() + i);
          seconds.erase(seconds.begin() + i);
        }
      // Selection goes to the first deleted position, or to the last row when fewer remain; an
      // emptied list selects none.
      control_page_fill(dialog, std::min(row, static_cast<int>(entries.size()) - 1));
      return;
    }
    case ID_CONTROL_UP:
    case ID_CONTROL_DOWN: {
      // Only the first selected row moves, one place, with its removal time; at either end nothing
      // happens.
      int to = id == ID_CONTROL_UP ? row - 1 : row + 1;
      if (row < 0 || to < 0 || to >= static_cast<int>(entries.size())) return;
      std::swap(entries[static_cast<size_t>(row)], entries[static_cast<size_t>(to)]);
      std::swap(seconds[static_cast<size_t>(row)], seconds[static_cast<size_t>(to)]);
      control_page_fill(dialog, to);
      return;
    }
  }
}

// OK: the four lists and their switches replace the stored ones.
void control_page_store(HWND dialog) {
  // The shown list's enabled box is read now; the others were saved when the type changed.
  control_enabled[control_type] = IsDlgButtonChecked(dialog, ID_CONTROL_ENABLED) == BST_CHECKED;
  option_set(OPT_RANDOM_MODE_DELAY, IsDlgButtonChecked(dialog, ID_CONTROL_DELAY) == BST_CHECKED);
  if (!abook_services || !abook_services->control_store) return;
  for (int i = 0; i < ABOOK_LISTS; i++) {
    line_list* entries = nullptr;
    for (size_t n = 0; n < control_entries[i].size(); n++) {
      // Each entry's removal seconds travel as its node tag.
      line_list* head = line_list_insert(entries, control_entries[i][n].c_str(), LINE_APPEND,
                                         control_seconds[i][n]);
      if (head) entries = head;
    }
    abook_services->control_store(i, entries, control_enabled[i]);
    line_list_free(entries);
  }
}

void page_show(HWND dialog, int page) {
  // Pages out of range or without a first control are ignored.
  if (page < 0 || page >= ABOOK_PAGES || !abook_pages[page].first_id) return;
  paged_dialog_set_page(GetDlgItem(dialog, PAGED_LIST_ID), page);
}

// Starts a WHOIS lookup of the nick in the Info page's nick field.
void info_lookup(HWND dialog) {
  // Not connected: the status field says so and nothing is sent.
  if (!window_server_connected(0)) {
    SetDlgItemTextA(dialog, ID_INFO_STATUS, string_table_get(IDS_ABOOK_NOT_CONNECTED));
    sound_beep(0);
    return;
  }
  std::string nick = control_first_word(dialog, ID_INFO_NICK);
  if (nick.empty()) {
    sound_beep(0);
    return;
  }
  // Capture starts before WHOIS is sent so its replies match the pending nick; the page is cleared
  // first and its status reads as requesting.
  abook_whois_begin(nick.c_str());
  abook_info_show(dialog);
  std::string line = "WHOIS " + nick;
  window_server_send(line.c_str(), 0);
  SetDlgItemTextA(dialog, ID_INFO_STATUS, string_table_get(IDS_ABOOK_REQUESTING));
}

// "Add" of the Info page: the looked-up nick, its name and address go to the Address page
// (the nick field may have been changed since the lookup).
void info_to_address(HWND dialog) {
  // The looked-up nick is preferred over the field's text. The fields are only filled in;
  // Add/Update saves them.
  std::string nick = info_nick.empty() ? control_first_word(dialog, ID_INFO_NICK) : info_nick;
  if (nick.empty()) {
    sound_beep(0);
    return;
  }
  // Filling in a listed nick asks first, since its shown fields are replaced.
  if (nick_listed(dialog, nick)) {
    char question[512], title[128];
    str_copy(question, string_table_get(IDS_ABOOK_REPLACE), sizeof question);
    str_copy(title, string_table_get(IDS_ABOOK_TITLE), sizeof title);
    if (MessageBoxA(dialog, question, title, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  }
  SetDlgItemTextA(dialog, ID_NICK, nick.c_str());
  address_fields_clear(dialog);
  SetDlgItemTextA(dialog, ID_NAME, abook_info_get(ABOOK_INFO_NAME));
  SetDlgItemTextA(dialog, ID_ADDRESS, abook_info_get(ABOOK_INFO_ADDRESS));
  address_button_update(dialog, nick);
  page_show(dialog, ABOOK_PAGE_ADDRESS);
}

// The nick the Info page's last CTCP request went to: its reply fills "Ctcp reply".
std::string ctcp_nick;

// A CTCP request to the looked-up nick.
void info_ctcp(HWND dialog, const char* request) {
  std::string nick = control_first_word(dialog, ID_INFO_NICK);
  if (nick.empty() || !window_server_connected(0)) {
    sound_beep(0);
    return;
  }
  ctcp_nick = nick;
  // CTCP requests are framed by \x01 bytes inside a PRIVMSG.
  std::string line = "PRIVMSG " + nick + " :\x01" + request + "\x01";
  window_server_send(line.c_str(), 0);
}

// "Connect": the server's name, without the information that follows it.
void info_connect(HWND dialog) {
  std::string server = control_first_word(dialog, ID_INFO_SERVER);
  // The name goes to /server: one that begins with "-" would be read as its switches.
  if (server.empty() || server[0] == '-' || !abook_services || !abook_services->server_connect) {
    sound_beep(0);
    return;
  }
  abook_services->server_connect(server.c_str());
}

// A nick prepared by a caller for the next opening, and its mode (-1: none).
std::string prepared_nick;
int prepared_mode = -1;

// The prepared nick is consumed, cleared before use, so it is applied once.
void prepared_apply(HWND dialog) {
  int mode = prepared_mode;
  std::string nick = prepared_nick;
  prepared_mode = -1;
  prepared_nick.clear();
  if (mode < 0 || nick.empty()) return;
  SetDlgItemTextA(dialog, ID_NICK, nick.c_str());
  address_show(dialog, nick);
  if (mode == ABOOK_FOR_INFO) {
    SetDlgItemTextA(dialog, ID_INFO_NICK, nick.c_str());
    page_show(dialog, ABOOK_PAGE_INFO);
    info_lookup(dialog);
  } else {
    page_show(dialog, ABOOK_PAGE_ADDRESS);
  }
}

void dialog_init(HWND dialog, int page) {
  abook_dialog = dialog;
  // first_id is the first control of each page; page_show ignores pages where it is 0.
  const struct {
    int label, first_id;
  } rows[ABOOK_PAGES] = {{IDS_ABOOK_PAGE_ADDRESS, 113},
                         {IDS_ABOOK_PAGE_INFO, 142},
                         {IDS_ABOOK_PAGE_NOTIFY, 172},
                         {IDS_ABOOK_PAGE_CONTROL, 197},
                         {IDS_ABOOK_PAGE_NICK, 217}};
  for (int i = 0; i < ABOOK_PAGES; i++) {
    abook_pages[i] = options_page_rec{};
    str_copy(abook_pages[i].label, string_table_get(rows[i].label), sizeof abook_pages[i].label);
    abook_pages[i].first_id = rows[i].first_id;
  }
  abook_current = -1;
  paged_dialog_init(dialog, abook_pages, ABOOK_PAGES, &abook_current);
  // The nick combo lists the book's section names.
  line_list* nicks = abook_read_record(addrbk_file, nullptr, ABOOK_LIST_NICKS);
  for (line_list* node = nicks; node; node = node->next)
    SendDlgItemMessageA(dialog, ID_NICK, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(node->text));
  line_list_free(nicks);
  address_button_update(dialog, "");
  cnick_texts.clear();
  cnick_changed = 0;
  // The Nick page edits text copies of the current rules; cnick_page_store replaces the rules only
  // on OK.
  for (const cnick_rec* rule = cnick_list; rule; rule = rule->next) {
    char text[TEXT_MAX];
    cnick_entry_text(rule, text, sizeof text);
    cnick_texts.push_back(text);
  }
  cnick_page_fill(dialog, -1);
  notify_changed = 0;
  notify_page_fill(dialog);
  control_page_init(dialog);
  CheckDlgButton(dialog, ID_NOTIFY_ON, option_get(OPT_NOTIFY_ON) ? BST_CHECKED : BST_UNCHECKED);
  for (const auto& box : notify_option_boxes)
    CheckDlgButton(dialog, box.id, (option_get(box.field) != 0) != (box.inverted != 0) ? BST_CHECKED : BST_UNCHECKED);
  SendDlgItemMessageA(dialog, ID_NOTES, EM_LIMITTEXT, 8000, 0);
  paged_dialog_list_fill(dialog);
  // An unusable page falls back to the Address page.
  if (page < 0 || page >= ABOOK_PAGES || !abook_pages[page].first_id) page = ABOOK_PAGE_ADDRESS;
  page_show(dialog, page);
  // Applied last, so a prepared nick decides the page shown.
  prepared_apply(dialog);
}

int dialog_command(HWND dialog, int id, int code, LPARAM lParam) {
  switch (id) {
    case PAGED_LIST_ID:
      if (code == LBN_SELCHANGE) {
        // The page picked is remembered for the next opening.
        paged_dialog_show_page(dialog, 1, abook_pages, &abook_current);
        if (abook_current >= 0) abook_last_page = abook_current;
      }
      return 1;
    case ID_NICK:
      if (code == CBN_SELCHANGE) {
        // At CBN_SELCHANGE the edit text is not yet updated, so the nick is read from the selected
        // list row; one of 512 characters or more shows an empty page.
        LRESULT index = SendDlgItemMessageA(dialog, ID_NICK, CB_GETCURSEL, 0, 0);
        char nick[512] = "";
        if (index != CB_ERR &&
            SendDlgItemMessageA(dialog, ID_NICK, CB_GETLBTEXTLEN, index, 0) < static_cast<LRESULT>(sizeof nick))
          SendDlgItemMessageA(dialog, ID_NICK, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(nick));
        address_show(dialog, nick);
      } else if (code == CBN_EDITCHANGE) {
        // Typing a listed nick shows its record; any other text only updates the Add/Update
        // caption.
        std::string nick = control_first_word(dialog, ID_NICK);
        if (nick_listed(dialog, nick)) address_show(dialog, nick);
        else address_button_update(dialog, nick);
      }
      return 1;
    case ID_ADD: address_store(dialog); return 1;
    case ID_DELETE: address_delete(dialog); return 1;
    case ID_EMAIL_SEND: {
      std::string address = control_first_word(dialog, ID_EMAIL);
      if (address.empty() || !abook_services || !abook_services->mail_open) sound_beep(0);
      else abook_services->mail_open(address.c_str());
      return 1;
    }
    case ID_VISIT: {
      std::string address = control_first_word(dialog, ID_WEBSITE);
      if (address.empty()) sound_beep(0);
      else open_url(address.c_str(), 0);
      return 1;
    }
    case ID_CHAT: {
      std::string nick = control_first_word(dialog, ID_NICK);
      if (nick.empty() || !abook_services || !abook_services->dcc_chat) sound_beep(0);
      else abook_services->dcc_chat(nick.c_str());
      return 1;
    }
    case ID_INFO:
      SetDlgItemTextA(dialog, ID_INFO_NICK, control_first_word(dialog, ID_NICK).c_str());
      page_show(dialog, ABOOK_PAGE_INFO);
      info_lookup(dialog);
      return 1;
    case ID_PICTURE:
      if (code == STN_CLICKED) picture_choose(dialog);
      return 1;
    case ID_INFO_LOOKUP: info_lookup(dialog); return 1;
    case ID_INFO_ADD: info_to_address(dialog); return 1;
    case ID_INFO_FIND: {
      // Finds the looked-up nick's record on the Address page.
      std::string nick = control_first_word(dialog, ID_INFO_NICK);
      if (!nick_listed(dialog, nick)) {
        sound_beep(0);
        return 1;
      }
      SetDlgItemTextA(dialog, ID_NICK, nick.c_str());
      address_show(dialog, nick);
      page_show(dialog, ABOOK_PAGE_ADDRESS);
      return 1;
    }
    case ID_INFO_COPY: {
      // Whole: the channels and status fields alone may fill a few thousand characters.
      std::string nick = info_nick.empty() ? control_first_word(dialog, ID_INFO_NICK) : info_nick;
      clipboard_set_text(abook_info_copy_text(nick.c_str()).c_str(), 0);
      return 1;
    }
    case ID_INFO_CONNECT: info_connect(dialog); return 1;
    case ID_CTCP_PING: {
      char request[64];
      // The PING carries time_now() as a number.
      snprintf(request, sizeof request, "PING %ld", static_cast<long>(time_now()));
      info_ctcp(dialog, request);
      return 1;
    }
    case ID_CTCP_VERSION: info_ctcp(dialog, "VERSION"); return 1;
    case ID_CTCP_TIME: info_ctcp(dialog, "TIME"); return 1;
    case ID_CTCP_FINGER: info_ctcp(dialog, "FINGER"); return 1;
    case ID_NOTIFY_LIST: case ID_NOTIFY_ADD: case ID_NOTIFY_DELETE: case ID_NOTIFY_SOUND:
    case ID_NOTIFY_PLAY:
      notify_page_command(dialog, id, code);
      return 1;
    case ID_NOTIFY:
      SetDlgItemTextA(dialog, ID_NOTIFY_NICK, control_first_word(dialog, ID_NICK).c_str());
      page_show(dialog, ABOOK_PAGE_NOTIFY);
      return 1;
    case ID_CONTROL_TYPE: case ID_CONTROL_ENABLED: case ID_CONTROL_LIST: case ID_CONTROL_ADD:
    case ID_CONTROL_EDIT: case ID_CONTROL_DELETE: case ID_CONTROL_UP: case ID_CONTROL_DOWN:
      control_page_command(dialog, id, code);
      return 1;
    case ID_CNICK_ADD:
    case ID_CNICK_EDIT:
    case ID_CNICK_DELETE:
      cnick_page_command(dialog, id);
      return 1;
    case ID_CNICK_LIST:
      if (code == LBN_DBLCLK) cnick_page_command(dialog, ID_CNICK_EDIT);
      return 1;
    case IDOK:
      // Pages store in this order and settings_save comes last, so the options set above are saved
      // too; Cancel discards every page's copies.
      notify_page_store(dialog);
      for (const auto& box : notify_option_boxes)
        option_set(box.field, (IsDlgButtonChecked(dialog, box.id) == BST_CHECKED) != (box.inverted != 0));
      control_page_store(dialog);
      cnick_page_store();
      settings_save();
      EndDialog(dialog, id);
      return 1;
    case IDCANCEL:
      EndDialog(dialog, id);
      return 1;
  }
  (void)lParam;
  return 0;
}

INT_PTR CALLBACK dialog_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // lParam is the page passed by address_book_open.
      dialog_init(dialog, static_cast<int>(lParam));
      return TRUE;
    case WM_COMMAND:
      return dialog_command(dialog, LOWORD(wParam), HIWORD(wParam), lParam) ? TRUE : FALSE;
    case WM_DRAWITEM: {
      const DRAWITEMSTRUCT* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item && item->CtlID == ID_PICTURE) {
        picture_draw(item);
        return TRUE;
      }
      return paged_dialog_draw_item(dialog, item);
    }
    case WM_MEASUREITEM:
      return paged_dialog_measure_item(dialog, reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
    // The list takes what the dialog procedure returns as the row to go to.
    case WM_VKEYTOITEM:
      return paged_dialog_key(dialog, LOWORD(wParam));
    case WM_CHARTOITEM:
      return paged_dialog_char(dialog, LOWORD(wParam));
    case WM_VSCROLL:
      paged_dialog_scroll(dialog, wParam);
      return TRUE;
    case WM_ACTIVATE:
      paged_dialog_focus_check(dialog);
      return FALSE;
    case WM_TIMER:
      if (wParam != INFO_SHOW_TIMER) return FALSE;
      // Killed before showing, so the timer fires once per arming.
      KillTimer(dialog, INFO_SHOW_TIMER);
      info_show_pending = 0;
      abook_info_show(dialog);
      return TRUE;
    case WM_DESTROY:
      // Frees the notify rows' strings, the sound path property, the bitmap and the paged dialog's
      // data, ends any pending lookup and clears abook_dialog so later replies are ignored.
      KillTimer(dialog, INFO_SHOW_TIMER);
      info_show_pending = 0;
      ctcp_nick.clear();
      notify_rows_free(dialog);
      notify_sound_set(dialog, "");
      picture_show(dialog, "");
      paged_dialog_free(dialog);
      abook_whois_begin(nullptr);
      abook_dialog = nullptr;
      return FALSE;
  }
  return FALSE;
}

}  // namespace

INT_PTR CALLBACK abook_dialog_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return dialog_proc(dialog, message, wParam, lParam);
}

// A null dialog is ignored; every Info field, the CTCP reply included, comes through
// abook_info_get.
void abook_info_show(HWND dialog) {
  if (!dialog) return;
  const struct {
    int id, field;
  } fields[] = {{ID_INFO_NAME, ABOOK_INFO_NAME},       {ID_INFO_ADDRESS, ABOOK_INFO_ADDRESS},
                {ID_INFO_CHANNELS, ABOOK_INFO_CHANNELS}, {ID_INFO_IDLE, ABOOK_INFO_IDLE},
                {ID_INFO_AWAY, ABOOK_INFO_AWAY},       {ID_INFO_SERVER, ABOOK_INFO_SERVER},
                {ID_INFO_STATUS, ABOOK_INFO_STATUS},   {ID_INFO_CTCP, ABOOK_INFO_CTCP}};
  for (const auto& field : fields) {
    const char* value = abook_info_get(field.field);
    // Until the replies end, an empty status says that they are awaited.
    if (field.field == ABOOK_INFO_STATUS && !*value && whois_nick[0])
      value = string_table_get(IDS_ABOOK_REQUESTING);
    SetDlgItemTextA(dialog, field.id, value);
  }
}

// While the dialog exists a second call only brings it forward. The services hold for the modal
// run alone and are cleared when it returns; a negative page opens the last page shown.
void address_book_open(const address_book_services* services, int page) {
  if (abook_dialog) {
    SetForegroundWindow(abook_dialog);
    return;
  }
  abook_services = services;
  // Records kept in the configuration file by older versions join the address book first.
  abook_migrate_usercentral();
  run_dialog_param(main_window, IDD_ADDRESS_BOOK, abook_dialog_proc,
                   static_cast<LPARAM>(page < 0 ? abook_last_page : page));
  abook_services = nullptr;
}

void address_book_prepare(const char* nick, int mode) {
  // An unusable nick prepares nothing, mode -1.
  prepared_nick = nick && nick_usable(nick) ? nick : "";
  prepared_mode = prepared_nick.empty() ? -1 : mode;
  // An open dialog applies the nick at once; otherwise CMD_ADDRESS_BOOK is posted to the main
  // window, with parameter 0 when nothing is prepared, and the values wait for the next
  // dialog_init.
  if (abook_dialog) {
    SetForegroundWindow(abook_dialog);
    prepared_apply(abook_dialog);
    return;
  }
  int page = prepared_mode == ABOOK_FOR_INFO ? ABOOK_PAGE_INFO : ABOOK_PAGE_ADDRESS;
  if (main_window)
    PostMessageA(main_window, WM_COMMAND, CMD_ADDRESS_BOOK,
                 prepared_mode < 0 ? 0 : address_book_command_param(page));
}

int address_book_ignore_page_open() {
  // True only while the Control page shows the ignore list.
  return abook_dialog && abook_current == ABOOK_PAGE_CONTROL && control_type == ABOOK_LIST_IGNORE;
}

int address_book_whois_reply(irc_message* message, int part) {
  // 0 while the dialog is closed, without a message_words service or when the reply was not taken;
  // 1 only for the no-such-user reply.
  if (!abook_dialog || !abook_services || !abook_services->message_words) return 0;
  const char* const* words = nullptr;
  int count = 0, trailing = 0;
  if (!abook_services->message_words(message, &words, &count, &trailing)) return 0;
  int taken = abook_whois_capture(part, words, count, trailing);
  if (!taken) return 0;
  // The page shows the replies once they stop coming for a moment (and at their end), not at
  // each one: a server may send thousands.
  if (part == ABOOK_WHOIS_END || part == ABOOK_WHOIS_NO_SUCH_USER) {
    // The end and no-such-user replies show the page at once and drop any armed timer.
    KillTimer(abook_dialog, INFO_SHOW_TIMER);
    info_show_pending = 0;
    abook_info_show(abook_dialog);
  } else if (!info_show_pending) {
    info_show_pending = 1;
    SetTimer(abook_dialog, INFO_SHOW_TIMER, INFO_SHOW_MS, nullptr);
  }
  return taken == 2;
}

void address_book_ctcp_reply(const char* nick, const char* text) {
  // Only the reply of the nick last sent a request, compared without case, is shown; its text is
  // cut at INFO_FIELD_MAX characters.
  if (!abook_dialog || !nick || !text || ctcp_nick.empty() || _stricmp(nick, ctcp_nick.c_str()))
    return;
  info_fields[ABOOK_INFO_CTCP].assign(text, strnlen(text, INFO_FIELD_MAX));
  SetDlgItemTextA(abook_dialog, ID_INFO_CTCP, info_fields[ABOOK_INFO_CTCP].c_str());
}
