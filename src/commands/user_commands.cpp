// The user-list commands: /auser, /guser, /iuser, /ruser, /rlevel, /flush, /ulist, /dlevel
// (declared with the channel commands).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/channel_commands.h"
#include "commands/command_common.h"
#include "commands/message_commands.h"
#include "script/talk_strings.h"
#include "core/app.h"
#include "core/script_events.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_text.h"
#include "dcc/small_dialogs.h"
#include "irc/channel.h"
#include "script/command.h"
#include "script/user_list.h"
#include "script/user_masks.h"
#include "script/userhost.h"
#include "core/wildcard.h"
#include "ui/colours.h"

namespace {

// Counts the words from argv[first] up to the terminating NULL.
int count_words(char* const* argv, int first) {
  int n = 0;
  while (argv[first + n]) n++;
  return n;
}

// A levels word: no ":" (which would end the levels of a line) and no blank.
bool levels_valid(const char* levels) { return *levels && !strpbrk(levels, ": "); }

// A word made of levels only: numbers, "=" and ",".
bool looks_like_levels(const char* word) {
  // True only when every character is a digit, "=" or ",": "10,=20" passes, "bob" and an empty
  // word do not.
  return *word && strspn(word, "0123456789=,") == strlen(word);
}

void report(HWND window, int id, int number) {
  char text[TEXT_MAX];
  // The string-table text is the format, with the number filled in.
  snprintf(text, sizeof text, string_table_get(id), number);
  user_lists_print(window, text);
}

// The outcome of a command that changed `count` users: the done text with the count, or the
// text that says none was.
void report_count(HWND window, int count, int done_id, int none_id) {
  if (count)
    report(window, done_id, count);
  else
    user_lists_print(window, string_table_get(none_id));
}

// Splits at commas and drops empty pieces: "1,,2," gives "1" and "2"; a NULL list gives none.
std::vector<std::string> words_of(const char* list) {
  std::vector<std::string> out;
  std::string text = list ? list : "";
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// True when any comma-separated level in levels matches level under USER_LEVEL_EQUAL.
bool levels_have(const std::string& levels, const std::string& level) {
  for (const std::string& l : words_of(levels.c_str()))
    if (user_levels_merge(l.c_str(), level.c_str(), nullptr, USER_LEVEL_EQUAL)) return true;
  return false;
}

}  // namespace

// /auser (code 0), /guser (1), /iuser (2).
int cmd_auser(HWND window, char** argv, char*, char*, int send, int show, int code) {
  // A switch group may only come first; -a makes the new levels merge with an entry already there.
  int at = 1, merge = 0;
  if (argv[1] && argv_is_switch(argv[1])) {
    merge = argv_switch_has(argv[1], 'a');
    at = 2;
  }
  if (!argv[at] || !argv[at + 1])
    return message_error(argv, SCRIPT_ERROR_PARAMETERS);
  const char* levels = argv_word(argv[at]);
  const char* who = argv_word(argv[at + 1]);
  if (!levels_valid(levels)) return message_error(argv, SCRIPT_ERROR_INVALID);
  // /auser and /guser both record "auser" as the command; only /iuser records "iuser".
  const char* command = code == 2 ? "iuser" : "auser";
  if (code == 0) {
    user_list_add(window, levels, who, message_text(argv, at + 2, 1).c_str(), show, merge, command);
    return 1;
  }
  // /guser levels nick [type]; /iuser levels nick [type] [info].
  int info_at = at + 2;
  // A type word is optional after the nick; a word that is not a type makes /guser fail and starts
  // the info of /iuser, which then uses the type for no word.
  int type = address_type_word(argv[info_at]);
  if (argv[info_at] && type >= 0) info_at++;
  if (type < 0) {
    if (code == 1) return message_error(argv, SCRIPT_ERROR_INVALID);
    type = address_type_word(nullptr);
  }
  std::string info = code == 2 ? message_text(argv, info_at, 1) : std::string();
  // /guser takes nothing after the type.
  if (code == 1 && argv[info_at]) return message_error(argv, SCRIPT_ERROR_INVALID);
  char mask[TEXT_MAX];
  // When the word already gives a mask of that type the entry is added at once; otherwise the
  // nick's address has to be asked of the server and address_request adds the entry when the reply
  // comes.
  if (address_word_mask(who, type, mask, sizeof mask)) {
    user_list_add(window, levels, mask, info.c_str(), show, merge, command);
    return 1;
  }
  // Without a server connection the command gives 0.
  if (!message_server_needed(argv)) return 0;
  return address_request(argv[0], who, levels, info.c_str(), type, window, show, merge, code == 2,
                         send, USERHOST_GUSER);
}

// /ruser [levels] nick|address [type]
int cmd_ruser(HWND window, char** argv, char*, char*, int send, int show) {
  // One to three words: "who", "levels who type", or two words read as "who type" when the second
  // is a type word and the first is not made of levels, otherwise as "levels who". Example: "10 2"
  // is levels 10 and who 2.
  int words = count_words(argv, 1);
  if (words < 1 || words > 3) return message_error(argv, SCRIPT_ERROR_PARAMETERS);
  std::string levels;
  const char* who = nullptr;
  const char* type_word = nullptr;
  if (words == 1) {
    who = argv_word(argv[1]);
  } else if (words == 3) {
    levels = argv_word(argv[1]);
    who = argv_word(argv[2]);
    type_word = argv[3];
  } else if (address_type_word(argv[2]) >= 0 && !looks_like_levels(argv_word(argv[1]))) {
    who = argv_word(argv[1]);
    type_word = argv[2];
  } else {
    levels = argv_word(argv[1]);
    who = argv_word(argv[2]);
  }
  int type = address_type_word(type_word);
  if (type < 0 || (!levels.empty() && !levels_valid(levels.c_str())))
    return message_error(argv, SCRIPT_ERROR_INVALID);
  // Without a type, an entry made for the word itself (a nick or a mask) is the one meant.
  bool named_entry = false;
  // Without a type, an entry whose address is the word itself (case-insensitive) is removed as it
  // stands instead of by a mask; the list is read only and closed without saving.
  if (!type_word) {
    user_list_edit edit;
    user_list_open(&edit);
    std::string address;
    for (line_list* node = edit.lines; node && !named_entry; node = node->next)
      named_entry = node->text && user_line_parts(node->text, nullptr, &address, nullptr) &&
                    _stricmp(address.c_str(), who) == 0;
    user_list_close(&edit, 0);
  }
  char mask[TEXT_MAX];
  if (named_entry || address_word_mask(who, type, mask, sizeof mask)) {
    user_list_remove(window, levels.c_str(), named_entry ? who : mask, show);
    return 1;
  }
  if (!message_server_needed(argv)) return 0;
  return address_request(argv[0], who, levels.c_str(), "", type, window, show, 0, 0, send,
                         USERHOST_RUSER);
}

// /rlevel [-r] level
int cmd_rlevel(HWND window, char** argv, char*, char*, int show) {
  // -r removes entries left with no level; without it they stay with their address.
  int at = 1, drop_empty = 0;
  if (argv[1] && argv_is_switch(argv[1])) {
    drop_empty = argv_switch_has(argv[1], 'r');
    at = 2;
  }
  if (!argv[at]) return message_error(argv, SCRIPT_ERROR_PARAMETERS);
  const char* level = argv_word(argv[at]);
  user_list_edit edit;
  user_list_open(&edit);
  int changed = 0;
  for (line_list* node = edit.lines; node;) {
    // next is saved first because the node may be removed or replaced.
    line_list* next = node->next;
    std::string levels, address, info;
    if (node->text && user_line_parts(node->text, &levels, &address, &info)) {
      char left[TEXT_MAX];
      // The merge results before and after removing the level differ only when the entry had it:
      // "10,20:nick" without 20 is rewritten as "10:nick".
      int before = user_levels_merge(levels.c_str(), "", nullptr, USER_LEVELS_ADD);
      int after = user_levels_merge(levels.c_str(), level, left, USER_LEVELS_REMOVE);
      if (after != before) {
        changed++;
        if (!after && drop_empty) {
          edit.lines = line_list_remove(edit.lines, node);
        } else {
          std::string text = std::string(left) + ":" + address + (info.empty() ? "" : " " + info);
          edit.lines = line_text_replace(edit.lines, node, text.c_str());
        }
      }
    }
    node = next;
  }
  // The list is saved only when an entry changed.
  user_list_close(&edit, changed > 0);
  if (show) report_count(window, changed, STR_RLEVEL_DONE, STR_RLEVEL_NONE);
  return 1;
}

// /flush [levels]: entries naming nicks that are on no channel go.
int cmd_flush(HWND window, char** argv, char*, char*, int show) {
  std::vector<std::string> wanted, excluded;
  // Levels starting with "!" exclude; the others are wanted.
  for (const std::string& level : words_of(argv[1] ? argv_word(argv[1]) : "")) {
    if (level[0] == '!')
      excluded.push_back(level.substr(1));
    else
      wanted.push_back(level);
  }
  user_list_edit edit;
  user_list_open(&edit);
  int flushed = 0;
  for (line_list* node = edit.lines; node;) {
    line_list* next = node->next;
    std::string levels, address;
    // Only plain nick entries (no "!", "@", "*" or "?") for nicks on no channel can go.
    if (node->text && user_line_parts(node->text, &levels, &address, nullptr) &&
        !strpbrk(address.c_str(), "!@*?") && !channel_any_has_nick(address.c_str())) {
      // No wanted level takes every such entry; otherwise it needs one wanted level and no
      // excluded one: "5,!10" takes entries with 5 but not 10.
      bool take = wanted.empty();
      for (const std::string& level : wanted) take = take || levels_have(levels, level);
      for (const std::string& level : excluded) take = take && !levels_have(levels, level);
      if (take) {
        edit.lines = line_list_remove(edit.lines, node);
        flushed++;
      }
    }
    node = next;
  }
  user_list_close(&edit, flushed > 0);
  if (show) report_count(window, flushed, STR_FLUSH_DONE, STR_FLUSH_NONE);
  return 1;
}

// /ulist [<|>]level [nick|address]
int cmd_ulist(HWND window, char** argv, char*, char*) {
  // A "<" or ">" before the level lists levels below or above it; "*" or no level lists every
  // entry.
  std::string level = argv[1] ? argv_word(argv[1]) : "";
  int mode = USER_LEVEL_EQUAL;
  if (!level.empty() && (level[0] == '<' || level[0] == '>')) {
    mode = level[0] == '<' ? USER_LEVEL_BELOW : USER_LEVEL_ABOVE;
    level.erase(0, 1);
  }
  if (level == "*") level.clear();
  // The nick or address word is read only after a level word.
  const char* who = argv[1] && argv[2] ? argv_word(argv[2]) : nullptr;
  HWND target = message_window(window);
  user_lists_print(target, string_table_get(STR_ULIST_BEGIN));
  user_list_edit edit;
  user_list_open(&edit);
  for (const line_list* node = edit.lines; node; node = node->next) {
    std::string levels, address;
    if (!node->text || !user_line_parts(node->text, &levels, &address, nullptr)) continue;
    if (!level.empty()) {
      bool found = false;
      for (const std::string& l : words_of(levels.c_str()))
        found = found || user_levels_merge(l.c_str(), level.c_str(), nullptr, mode);
      if (!found) continue;
    }
    // An entry matches when its address equals the word, or either matches the other as a
    // wildcard.
    if (who && _stricmp(address.c_str(), who) != 0 && !wildcard_match(address.c_str(), who, 0) &&
        !wildcard_match(who, address.c_str(), 0))
      continue;
    window_print(target, node->text, colour_info2);
  }
  // The list is only read, so it is closed without saving.
  user_list_close(&edit, 0);
  user_lists_print(target, string_table_get(STR_ULIST_END));
  return 1;
}

// /dlevel [level]: without a level the Default Level dialog asks for it.
int cmd_dlevel(HWND window, char** argv, char*, int show) {
  long level;
  if (!argv[1]) {
    level = default_level_dialog_run(main_window, user_default_level);
    // The dialog gives a number below 1 when cancelled, and the level stays.
    if (level < 1) return 1;   // cancelled
  } else {
    const char* text = argv_word(argv[1]);
    if (!is_integer(text)) return message_error(argv, SCRIPT_ERROR_INVALID);
    level = strtol(text, nullptr, 10);
  }
  // The level is held to 1 to USER_LEVEL_DEFAULT_MAX: "/dlevel 0" sets 1. It is stored in the
  // options and saved at once.
  if (level < 1) level = 1;
  if (level > USER_LEVEL_DEFAULT_MAX) level = USER_LEVEL_DEFAULT_MAX;
  user_default_level = static_cast<int>(level);
  option_set(OPT_DEFAULT_LEVEL, user_default_level);
  options_save();
  if (show) report(window, STR_DLEVEL_SET, user_default_level);
  return 1;
}
