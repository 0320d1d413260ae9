/*
 * Reads and edits the [users] section of the remote files, where each line is "levels:address
 * info" and levels is a comma list. Each change opens the list with user_list_open, which takes
 * the loaded users file's own lines or a copy read from disk. It edits lines through
 * user_line_parts and user_line_text, then ends with user_list_close, which writes the section
 * back when something changed and recolours nicks. user_levels_merge both merges level lists and
 * compares single levels. $level and $maddress ask user_level_of, while $ulist scans the list
 * through the same open/close pair.
 */
#include "script/user_list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "script/command_args.h"
#include "script/talk_strings.h"
#include "core/app.h"
#include "core/script_events.h"
#include "core/settings.h"
#include "core/util.h"
#include "remote/script_files.h"
#include "script/command.h"
#include "script/id_text.h"
#include "script/id_window.h"
#include "script/list_files.h"
#include "script/user_masks.h"
#include "ui/nick_colours.h"

namespace {

// The section written when no users file is loaded; a loaded file writes under its own section.
const char* const USERS_SECTION = "[users]";

// Splits a comma list into levels with outer spaces trimmed, dropping empty ones and stopping at
// USER_LEVELS_MAX: " 5, =op ,,x" gives "5", "=op", "x".
std::vector<std::string> levels_of(const char* text) {
  std::vector<std::string> out;
  if (!text) return out;
  while (*text && out.size() < static_cast<size_t>(USER_LEVELS_MAX)) {
    size_t n = strcspn(text, ",");
    std::string level(text, n);
    size_t start = level.find_first_not_of(' ');
    size_t end = level.find_last_not_of(' ');
    if (start != std::string::npos) out.push_back(level.substr(start, end - start + 1));
    text += n;
    if (*text == ',') text++;
  }
  return out;
}

// A level without its leading '=' signs, so "==op" and "op" read alike in every comparison below.
const char* bare(const std::string& level) {
  const char* p = level.c_str();
  while (*p == '=') p++;
  return p;
}

// Case and leading '=' are ignored: "=OP" counts as listed when "op" is.
bool level_listed(const std::vector<std::string>& levels, const std::string& level) {
  for (const std::string& l : levels)
    if (_stricmp(bare(l), bare(level)) == 0) return true;
  return false;
}

// The node of the line whose address is `address` (any case), or NULL.
line_list* entry_of(line_list* lines, const char* address) {
  std::string found;
  // Lines that user_line_parts rejects (blank, ';' or rem comments, no colon) are never matched.
  for (line_list* node = lines; node; node = node->next)
    if (node->text && user_line_parts(node->text, nullptr, &found, nullptr) &&
        _stricmp(found.c_str(), address) == 0)
      return node;
  return nullptr;
}

// Builds "levels:address info", with no trailing space when info is empty, cut to LINE_TEXT_MAX
// characters, which can cut into the info.
std::string user_line_text(const std::string& levels, const char* address,
                           const std::string& info) {
  std::string text = levels + ":" + address;
  if (!info.empty()) text += " " + info;
  if (text.size() > static_cast<size_t>(LINE_TEXT_MAX)) text.resize(LINE_TEXT_MAX);
  return text;
}

// Formats a string-table message with up to two %s arguments and prints it through
// user_lists_print.
void report(HWND window, int id, const char* first, const char* second = "") {
  char text[TEXT_MAX];
  snprintf(text, sizeof text, string_table_get(id), first, second);
  user_lists_print(window, text);
}

// "nick!user@host" split for the user-list matchers: the nick part and the user@host part
// (NULL when the text has no "!").
struct split_address {
  std::string address;
  std::string user_host;
  bool has_user_host = false;
  explicit split_address(const char* text) {
    const char* bang = strchr(text, '!');
    if (!bang) {
      address = text;
      return;
    }
    address.assign(text, static_cast<size_t>(bang - text));
    user_host = bang + 1;
    has_user_host = true;
  }
  const char* host_part() const { return has_user_host ? user_host.c_str() : nullptr; }
};

}  // namespace

// Modes from USER_LEVEL_EQUAL up compare the two texts as single levels and return 1 or 0: EQUAL
// ignores case and leading '=', while BELOW and ABOVE need both to be integers ("=10" below "12"
// gives 1, "op" gives 0). The other modes merge lists: ADD appends each new level not yet listed,
// up to USER_LEVELS_MAX; any other mode drops the old levels named in the new list. Old "5,=op"
// with "OP,7" gives "5,=op,7" (3) on ADD; old "5,=op,7" with "op" gives "5,7" (2) on removal.
int user_levels_merge(const char* old_levels, const char* new_levels, char* out, int mode) {
  if (mode >= USER_LEVEL_EQUAL) {
    std::string a = old_levels ? old_levels : "", b = new_levels ? new_levels : "";
    if (mode == USER_LEVEL_EQUAL) return _stricmp(bare(a), bare(b)) == 0;
    if (!is_integer(bare(a)) || !is_integer(bare(b))) return 0;
    long x = strtol(bare(a), nullptr, 10), y = strtol(bare(b), nullptr, 10);
    return mode == USER_LEVEL_BELOW ? x < y : mode == USER_LEVEL_ABOVE ? x > y : 0;
  }
  std::vector<std::string> old_list = levels_of(old_levels), given = levels_of(new_levels);
  std::vector<std::string> result;
  if (mode == USER_LEVELS_ADD) {
    result = old_list;
    for (const std::string& level : given)
      if (!level_listed(result, level) && result.size() < static_cast<size_t>(USER_LEVELS_MAX))
        result.push_back(level);
  } else {
    for (const std::string& level : old_list)
      if (!level_listed(given, level)) result.push_back(level);
  }
  std::string text;
  for (const std::string& level : result) text += (text.empty() ? "" : ",") + level;
  // The joined list is written only when out is given and is cut to TEXT_MAX; the count is
  // returned either way.
  if (out) str_copy(out, text.c_str(), TEXT_MAX);
  return static_cast<int>(result.size());
}

// Levels are everything before the first colon, the address is the first word after it, and info
// is the rest with leading spaces dropped: "5,op:nick!*@host hi there" gives "5,op",
// "nick!*@host", "hi there". Returns 0, filling nothing, for blank lines, ';' or "rem" comments,
// and lines with no colon or no address.
int user_line_parts(const char* line, std::string* levels, std::string* address,
                    std::string* info) {
  if (!line) return 0;
  while (*line == ' ') line++;
  if (!*line || *line == ';') return 0;
  if (!_strnicmp(line, "rem", 3) && (line[3] == ' ' || !line[3])) return 0;
  const char* colon = strchr(line, ':');
  if (!colon) return 0;
  const char* start = colon + 1;
  while (*start == ' ') start++;
  size_t length = strcspn(start, " ");
  if (!length) return 0;
  if (levels) levels->assign(line, static_cast<size_t>(colon - line));
  if (address) address->assign(start, length);
  if (info) {
    const char* rest = start + length;
    while (*rest == ' ') rest++;
    info->assign(rest);
  }
  return 1;
}

// Prefers the loaded users file, whose line list stays shared with it and is not owned by edit;
// otherwise reads the [users] section of the remote file named by the n0 setting (remote.ini by
// default) into a list edit owns.
void user_list_open(user_list_edit* edit) {
  edit->file = nullptr;
  edit->lines = nullptr;
  edit->path[0] = 0;
  for (script_file_rec* file = remote_files; file; file = file->next) {
    if (file->kind != SCRIPT_FILE_USERS) continue;
    edit->file = file;
    edit->lines = file->lines;
    str_copy(edit->path, file->path, sizeof edit->path);
    return;
  }
  char name[MAX_PATH];
  GetPrivateProfileStringA("rfiles", "n0", "remote.ini", name, sizeof name, ini_path);
  if (!name[0]) str_copy(name, "remote.ini", sizeof name);
  list_file_path(name);
  str_copy(edit->path, list_file_path_buffer, sizeof edit->path);
  edit->lines = list_file_load(edit->path, USERS_SECTION, LIST_LOAD_KEEP_EMPTY);
}

// Must follow every user_list_open. When changed, the section is written and the loaded file takes
// the list's current head, since inserts and removals can replace it; its unsaved flag is cleared
// and its modification time re-read from disk.
void user_list_close(user_list_edit* edit, int changed) {
  if (changed) {
    list_file_write(edit->path, edit->file ? edit->file->section : USERS_SECTION, edit->lines);
    if (edit->file) {
      edit->file->lines = edit->lines;
      edit->file->unsaved = 0;
      edit->file->modified = file_write_time(edit->path);
    }
  }
  // A list read from disk is freed here; a loaded file's list stays with the file.
  if (!edit->file) line_list_free(edit->lines);
  edit->lines = nullptr;
  // The users' levels may now meet or miss a nick-colour rule.
  if (changed) cnick_recolour_all();
}

// An address already listed, in any case, keeps its stored spelling. With merge the given levels
// are added to the old ones; otherwise given levels replace them and empty levels keep them. Empty
// info keeps the old info, and a new address is appended as a line of its own.
void user_list_add(HWND window, const char* levels, const char* address, const char* info,
                   int show, int merge, const char* command) {
  if (!address || !*address) return;
  if (!levels) levels = "";
  if (!info) info = "";
  user_list_edit edit;
  user_list_open(&edit);
  line_list* entry = entry_of(edit.lines, address);
  if (entry) {
    std::string old_levels, found, old_info;
    user_line_parts(entry->text, &old_levels, &found, &old_info);
    char merged[TEXT_MAX];
    if (merge)
      user_levels_merge(old_levels.c_str(), levels, merged, USER_LEVELS_ADD);
    else
      str_copy(merged, *levels ? levels : old_levels.c_str(), sizeof merged);
    std::string text = user_line_text(merged, found.c_str(), *info ? info : old_info);
    edit.lines = line_text_replace(edit.lines, entry, text.c_str());
    user_list_close(&edit, 1);
    if (!show) return;
    if (merge)
      report(window, STR_USER_LEVELS_ADDED, found.c_str());
    else if (*levels)
      report(window, STR_USER_ADDED_LEVELS, found.c_str(), levels);
    if (*info) report(window, STR_USER_INFO_UPDATED, found.c_str());
    return;
  }
  std::string text = user_line_text(levels, address, info);
  line_list* head = line_list_insert(edit.lines, text.c_str(), LINE_APPEND, 0);
  // A failed insert leaves the list as it was, so it is closed unchanged before the memory error
  // is reported.
  if (!head) {
    user_list_close(&edit, 0);
    script_error(status_window, command, nullptr, SCRIPT_ERROR_MEMORY);
    return;
  }
  edit.lines = head;
  user_list_close(&edit, 1);
  if (!show) return;
  if (*levels)
    report(window, STR_USER_ADDED_LEVELS, address, levels);
  else
    report(window, STR_USER_ADDED, address);
}

// Without levels the whole line goes; with levels only those are taken off, and the line goes as
// well when none remain. A missing address is reported and nothing is written.
void user_list_remove(HWND window, const char* levels, const char* address, int show) {
  user_list_edit edit;
  user_list_open(&edit);
  line_list* entry = address && *address ? entry_of(edit.lines, address) : nullptr;
  if (!entry) {
    user_list_close(&edit, 0);
    if (show) report(window, STR_USER_MISSING, "");
    return;
  }
  std::string old_levels, found, info;
  user_line_parts(entry->text, &old_levels, &found, &info);
  char left[TEXT_MAX] = "";
  int remaining = levels && *levels
                      ? user_levels_merge(old_levels.c_str(), levels, left, USER_LEVELS_REMOVE)
                      : 0;
  if (remaining) {
    std::string text = user_line_text(left, found.c_str(), info);
    edit.lines = line_text_replace(edit.lines, entry, text.c_str());
  } else {
    edit.lines = line_list_remove(edit.lines, entry);
  }
  user_list_close(&edit, 1);
  if (show) report(window, remaining ? STR_USER_LEVELS_REMOVED : STR_USER_REMOVED, found.c_str());
}

// ---------------------------------------------------------------- identifiers

// $level(address): the user level of the address ("nick" or "nick!user@host").
int id_level(ID_HANDLER_ARGS) {
  (void)run;
  // Any step result other than ID_STEP_COMPUTE is returned as it stands; the level is computed
  // only once the step reports ID_STEP_COMPUTE.
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  split_address who(identifier_param_text(word, 1));
  // A plain nick is looked up with no user@host part.
  int level = user_level_of(who.address.c_str(), who.host_part(), nullptr, nullptr, nullptr);
  snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%d", level);
  identifier_params_drop(first, word);
  return 2;
}

// $ulist(mask[,level[,N]]) with .info, and $maddress(mask).
int id_ulist(ID_HANDLER_ARGS) {
  (void)run;
  // One handler serves both identifiers, telling them apart by the name after its first character;
  // $maddress takes one parameter where $ulist takes up to three.
  bool maddress = _strnicmp(word->text + 1, "maddress", 8) == 0;
  int r = id_params_step(window, first, word, work_a, work_b, 99, 1, maddress ? 1 : 3);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  split_address who(identifier_param_text(word, 1));
  if (maddress) {
    char levels[TEXT_MAX], mask[TEXT_MAX];
    mask[0] = 0;
    user_level_of(who.address.c_str(), who.host_part(), levels, mask, nullptr);
    str_copy(result, mask, IDENTIFIER_VALUE_MAX + 1);
    identifier_params_drop(first, word);
    return 2;
  }
  const char* level = word->w2 >= 2 ? identifier_param_text(word, 2) : "";
  // N defaults to 1. With N = 0 no count ever equals it, so every line is counted and the total
  // becomes the result; a negative N skips the scan and leaves the result empty.
  long wanted = word->w2 >= 3 ? id_read_long(identifier_param_text(word, 3)) : 1;
  int count = 0;
  user_list_edit edit;
  user_list_open(&edit);
  for (line_list* node = edit.lines; node && wanted >= 0; node = node->next) {
    if (!node->text) continue;
    const char* field = user_line_match(node->text, who.address.c_str(), who.host_part(),
                                        *level ? level : nullptr, 1, nullptr);
    // Only the N-th matching line is used; with .info its info text is returned, else its address.
    if (!field || ++count != wanted) continue;
    std::string address, info;
    user_line_parts(node->text, nullptr, &address, &info);
    const char* property = identifier_property(word);
    bool want_info = property && _stricmp(property, "info") == 0;
    str_copy(result, want_info ? info.c_str() : address.c_str(), IDENTIFIER_VALUE_MAX + 1);
    break;
  }
  // The scan only reads, so the list is closed without writing.
  user_list_close(&edit, 0);
  if (wanted == 0) snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%d", count);
  identifier_params_drop(first, word);
  return 2;
}
