/*
 * Keeps a per-window input history, a shared history of "/msg" nicks, and Tab completion for the
 * editbox. Both histories are line_list rings (head->prev is the newest entry) in which the entry
 * on show carries tag 1 and the others tag 0, so history_current finds the browsing position
 * without a separate index. On each Tab press, editbox_complete cuts out the word around the
 * selection. It keeps the word in completion_prefix, so repeated presses continue one run, and
 * picks a source by the prefix and the window type: an evaluated identifier, [chanfolder] entries,
 * the nick list, the "/msg" history, the query's name or the notify list. When a press has nothing
 * to complete, it hands over to msg_nick_cycle. Text written here goes through WM_SETTEXT with
 * editbox_text_setting raised for the duration of the call.
 */
#include "ui/completion.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "core/script_service.h"
#include "core/server_state.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/wildcard.h"
#include "core/window_rec.h"

// Nicks of "/msg" lines, oldest first, with new ones appended at the back; while cycling, the nick
// on show carries tag 1.
line_list* msg_history;
// Nonzero while the editbox holds a line that msg_nick_cycle put there; Tab and Ctrl+D then act on
// the editbox even though it is not empty.
int msg_cycling;
char completion_prefix[COMPLETION_PREFIX_MAX + 1];
// The nick-list row of the last completed nick; -1 makes the next search start at row 0.
int completion_nick_index = -1;
int completion_folder_index;
int completion_notify_entry;
int editbox_text_setting;

namespace {

// The default notify source has no entries, so complete_from_notify finds nothing until another
// function is assigned to completion_notify_nick.
const char* no_notify_entry(int) { return nullptr; }

constexpr int CHANFOLDER_ENTRIES_MAX = 1000;

window_rec* record_with_editbox(HWND window) {
  window_rec* rec = window_find_by_hwnd(window);
  return rec && rec->editbox ? rec : nullptr;
}

bool editbox_focused(const window_rec* rec) {
  return rec && rec->editbox && GetFocus() == rec->editbox;
}

// The text up to the first line break.
void cut_at_line_break(char* text) {
  // Only the first line is kept, so "a\r\nb" is stored as "a".
  char* end = strstr(text, "\r\n");
  if (end) *end = 0;
}

line_list* history_current(line_list* head) {
  for (line_list* node = head; node; node = node->next)
    if (node->tag == 1) return node;
  return nullptr;
}

void history_show(window_rec* rec, const line_list* line) {
  editbox_text_set(rec->editbox, line->text ? line->text : "");
}

// The nick of a "/msg nick" line (blanks before "/msg " skipped); "" when the text is not
// one. rest_blank: only blanks follow the nick.
std::string msg_line_nick(const char* text, bool* rest_blank) {
  while (*text == ' ') text++;
  // The match ignores case: "  /MSG bob hi" gives "bob" with rest_blank false, and "/msg bob  "
  // gives "bob" with rest_blank true.
  if (_strnicmp(text, "/msg ", 5) != 0) return std::string();
  text += 5;
  while (*text == ' ') text++;
  const char* end = text;
  while (*end && *end != ' ') end++;
  std::string nick(text, static_cast<size_t>(end - text));
  while (*end == ' ') end++;
  if (rest_blank) *rest_blank = *end == 0;
  return nick;
}

// The word still continues the completion run: it matches the prefix (as a wildcard mask
// when the prefix holds "*" or "?", else by its first characters, without regard to case).
bool prefix_matches(const char* prefix, const char* word) {
  // Without wildcards only the prefix's length is compared, ignoring case: "jo" matches "John".
  if (strpbrk(prefix, "*?")) return wildcard_match(prefix, word, 0) != 0;
  return _strnicmp(prefix, word, strlen(prefix)) == 0;
}

bool is_nick_prefix(char c) {
  // The zero test is needed because strchr also finds the terminator; '$' and '%' are excluded so
  // such a word stays whole and reaches the evaluation branch.
  return c && c != '$' && c != '%' && strchr(server_features.prefix_symbols, c) != nullptr;
}

// Step 8: the nick list, from the row after the last completed one, in two passes.
bool complete_from_nicklist(window_rec* rec, char prefix_char, std::string* candidate) {
  if (!rec->listbox) return false;
  LRESULT count = SendMessageA(rec->listbox, LB_GETCOUNT, 0, 0);
  if (count == LB_ERR || count <= 0) return false;
  // In the first pass the search starts after the last completed row; when that pass finds
  // nothing, the index falls to -1 and the second pass starts at row 0, so the run wraps once.
  // With 6 rows and a last row of 4, pass one tries row 5 and pass two tries rows 0-5.
  for (int pass = 0; pass < 2; pass++) {
    int first = completion_nick_index + 1;
    if (first < 0 || first > count) first = 0;
    for (int row = first; row < count; row++) {
      std::string text = listbox_row(rec->listbox, row);
      // The row text is cut to fit the buffer before its codes are stripped.
      if (text.size() >= TEXT_MAX) text.resize(TEXT_MAX - 1);
      char stripped[TEXT_MAX];
      str_copy(stripped, text.c_str(), sizeof stripped);
      text_strip_codes(stripped, 15);
      const char* nick = stripped;
      // When the word was typed with a mode symbol such as "@", only rows starting with that
      // symbol qualify; the leading symbols are then skipped so the candidate is the bare nick,
      // and the typed symbol stays in front of it.
      if (prefix_char && *nick != prefix_char) continue;
      while (*nick && strchr(server_features.prefix_symbols, *nick)) nick++;
      if (!*nick || !prefix_matches(completion_prefix, nick)) continue;
      completion_nick_index = row;
      *candidate = nick;
      return true;
    }
    completion_nick_index = -1;
  }
  return false;
}

// Step 7b: the first word of the [chanfolder] entries, from completion_folder_index on,
// wrapping once.
bool complete_from_folder(std::string* candidate) {
  // Entries are counted n0, n1, … up to the first empty value or 1000 entries, so a gap in the
  // numbering ends the list.
  int count = 0;
  char value[TEXT_MAX];
  while (count < CHANFOLDER_ENTRIES_MAX) {
    char key[16];
    snprintf(key, sizeof key, "n%d", count);
    GetPrivateProfileStringA("chanfolder", key, "", value, sizeof value, ini_path);
    if (!value[0]) break;
    count++;
  }
  if (count == 0) return false;
  // A saved position at or past the end restarts the search at 0; with 3 entries and a start of 2
  // the entries are tried in the order 2, 0, 1.
  int start = completion_folder_index >= 0 && completion_folder_index < count
                  ? completion_folder_index : 0;
  for (int step = 0; step < count; step++) {
    int index = (start + step) % count;
    char key[16];
    snprintf(key, sizeof key, "n%d", index);
    GetPrivateProfileStringA("chanfolder", key, "", value, sizeof value, ini_path);
    char* word = value;
    while (*word == ' ') word++;
    // Only the first word of the entry is offered.
    word[strcspn(word, " ")] = 0;
    if (!*word || !prefix_matches(completion_prefix, word)) continue;
    completion_folder_index = index + 1;
    *candidate = word;
    return true;
  }
  return false;
}

// Step 7d: the "/msg" history, backwards from the current entry (the newest when none is).
bool complete_from_msg_history(std::string* candidate) {
  if (!msg_history) return false;
  line_list* current = history_current(msg_history);
  // head->prev is the tail: stepping back from the oldest wraps to the newest.
  line_list* node = current ? current->prev : msg_history->prev;
  // The walk is bounded by the entry count, so each entry is tried at most once; on a match the
  // tag 1 mark moves to that entry, so the next Tab continues further back.
  int total = line_list_count(msg_history);
  for (int i = 0; i < total && node; i++) {
    if (node->text && prefix_matches(completion_prefix, node->text)) {
      if (current) current->tag = 0;
      node->tag = 1;
      *candidate = node->text;
      return true;
    }
    node = node->prev;
  }
  return false;
}

// Step 7f: the notify list from completion_notify_entry on; the nick is cut at "!".
bool complete_from_notify(std::string* candidate) {
  // Entries are read until the source returns null; "bob!*@*" is offered as "bob". Reaching the
  // end resets the position to 0 so the next run starts over.
  for (int index = completion_notify_entry; index >= 0; index++) {
    const char* entry = completion_notify_nick(index);
    if (!entry) break;
    std::string nick(entry);
    size_t bang = nick.find('!');
    if (bang != std::string::npos) nick.resize(bang);
    if (nick.empty() || !prefix_matches(completion_prefix, nick.c_str())) continue;
    completion_notify_entry = index + 1;
    *candidate = nick;
    return true;
  }
  completion_notify_entry = 0;
  return false;
}

// A new run restarts every source at its beginning.
void completion_run_start(const char* word) {
  str_copy(completion_prefix, word, sizeof completion_prefix);
  completion_nick_index = -1;
  completion_folder_index = 0;
  completion_notify_entry = 0;
}

}  // namespace

const char* (*completion_notify_nick)(int index) = no_notify_entry;
void (*input_beep)(int flag) = sound_beep;

// ---------------------------------------------------------------- editbox text

void editbox_text_set(HWND editbox, const char* text) {
  if (!editbox) return;
  // The counter is raised only around the WM_SETTEXT call.
  editbox_text_setting++;
  SendMessageA(editbox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
  editbox_text_setting--;
  LRESULT length = SendMessageA(editbox, WM_GETTEXTLENGTH, 0, 0);
  // The caret is placed at the end of the new text and scrolled into view.
  SendMessageA(editbox, EM_SETSEL, static_cast<WPARAM>(length), length);
  SendMessageA(editbox, EM_SCROLLCARET, 0, 0);
}

std::string listbox_row(HWND listbox, int index) {
  LRESULT length = SendMessageA(listbox, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == LB_ERR || length <= 0) return std::string();
  // One extra byte holds the terminator; the string is then cut to the length actually copied.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  if (SendMessageA(listbox, LB_GETTEXT, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(&text[0])) == LB_ERR)
    return std::string();
  text.resize(strlen(text.c_str()));
  return text;
}

void editbox_text_get(HWND editbox, char* out) {
  out[0] = 0;
  // At most EDITBOX_READ_SIZE - 1 characters are read, so out must hold EDITBOX_READ_SIZE bytes.
  if (editbox) GetWindowTextA(editbox, out, EDITBOX_READ_SIZE);
}

// ---------------------------------------------------------------- input history

void input_history_add(HWND window, const char* text) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec || !text || !*text) return;
  int count = 0;
  line_list* same = nullptr;
  // Every tag is cleared, so adding a line always ends history browsing. An exact duplicate is
  // moved to the back instead of being stored twice.
  for (line_list* node = rec->input_history; node; node = node->next) {
    node->tag = 0;
    count++;
    if (!same && node->text && strcmp(node->text, text) == 0) same = node;
  }
  if (same) {
    rec->input_history = line_list_move_to_back(rec->input_history, same);
    return;
  }
  line_list* head = rec->input_history;
  // At INPUT_HISTORY_MAX entries the oldest is dropped first, so the count never grows past the
  // limit; if the insert fails, the list keeps its head.
  if (count >= INPUT_HISTORY_MAX) head = line_list_drop_first(head);
  line_list* added = line_list_insert(head, text, LINE_APPEND, 0);
  rec->input_history = added ? added : head;
}

void input_history_keep(HWND window) {
  window_rec* rec = record_with_editbox(window);
  // Only when the user is not already browsing: the typed line is stored and then marked current,
  // so a following Up goes to the entry before it.
  if (!rec || history_current(rec->input_history)) return;
  char text[EDITBOX_READ_SIZE];
  editbox_text_get(rec->editbox, text);
  cut_at_line_break(text);
  if (!text[0]) return;
  input_history_add(window, text);
  line_list* head = rec->input_history;
  // After input_history_add the line is the tail, whether it was appended or moved, which is why
  // head->prev is checked.
  if (head && head->prev->text && strcmp(head->prev->text, text) == 0) head->prev->tag = 1;
}

void input_history_prev(HWND window) {
  window_rec* rec = record_with_editbox(window);
  if (!rec) return;
  line_list* head = rec->input_history;
  if (!head) {
    input_beep(0);
    return;
  }
  // With no current entry, Up shows the newest one; at the oldest entry, or when the previous
  // entry is empty, it beeps and stays put.
  line_list* current = history_current(head);
  if (!current) {
    current = head->prev;
  } else if (current == head || !current->prev->text || !current->prev->text[0]) {
    input_beep(0);
    return;
  } else {
    current->tag = 0;
    current = current->prev;
  }
  current->tag = 1;
  history_show(rec, current);
}

void input_history_next(HWND window) {
  window_rec* rec = record_with_editbox(window);
  if (!rec) return;
  line_list* current = history_current(rec->input_history);
  // Down from an entry moves to the next non-empty one; from the newest entry (no next) it clears
  // every mark and empties the editbox.
  if (current && current->next && current->next->text && current->next->text[0]) {
    current->tag = 0;
    current->next->tag = 1;
    history_show(rec, current->next);
    return;
  }
  if (current && !current->next) {
    for (line_list* node = rec->input_history; node; node = node->next) node->tag = 0;
    editbox_text_set(rec->editbox, "");
    return;
  }
  // Down on a typed line stores it without sending it.
  char text[EDITBOX_READ_SIZE];
  editbox_text_get(rec->editbox, text);
  cut_at_line_break(text);
  if (text[0])
    input_history_add(window, text);
  else
    input_beep(0);
  editbox_text_set(rec->editbox, "");
}

// ---------------------------------------------------------------- "/msg" history

void msg_history_add(const char* nick) {
  // A nick containing '.' is ignored, as is the own nick, compared without regard to case.
  if (!nick || !*nick || strchr(nick, '.')) return;
  const char* own = server_own_nick();
  if (own && _stricmp(own, nick) == 0) return;
  int count = 0;
  intptr_t tag = 0;
  line_list* same = nullptr;
  for (line_list* node = msg_history; node; node = node->next) {
    count++;
    if (!same && node->text && _stricmp(node->text, nick) == 0) same = node;
  }
  // A repeated nick is removed and appended again with its old tag, so its cycling mark survives;
  // count drops by one to match the removal.
  if (same) {
    tag = same->tag;
    msg_history = line_list_remove(msg_history, same);
    count--;
  }
  // At MSG_HISTORY_MAX entries the oldest is dropped before the append.
  if (count >= MSG_HISTORY_MAX) msg_history = line_list_drop_first(msg_history);
  line_list* added = line_list_insert(msg_history, nick, LINE_APPEND, tag);
  if (added) msg_history = added;
}

void msg_history_rename(const char* old_nick, const char* new_nick) {
  if (!old_nick || !new_nick) return;
  for (line_list* node = msg_history; node; node = node->next) {
    if (!node->text || _stricmp(node->text, old_nick) != 0) continue;
    size_t length = strlen(new_nick);
    // Only the first matching entry is renamed, and the new text is cut at LINE_TEXT_MAX; when
    // allocation fails, the entry is removed instead.
    if (length > static_cast<size_t>(LINE_TEXT_MAX)) length = LINE_TEXT_MAX;
    char* text = static_cast<char*>(line_list_alloc(length + 1, 1));
    if (!text) {
      msg_history = line_list_remove(msg_history, node);
      return;
    }
    memcpy(text, new_nick, length);
    free(node->text);
    node->text = text;
    return;
  }
}

int msg_history_remove(HWND window, const char* nick) {
  if (nick) {
    for (line_list* node = msg_history; node; node = node->next) {
      if (!node->text || _stricmp(node->text, nick) != 0) continue;
      // If the removed entry was on show, the mark passes to the entry after it; the return value
      // is 1 when an entry was removed and 0 when none matched.
      if (node->tag == 1 && node->next) node->next->tag = 1;
      msg_history = line_list_remove(msg_history, node);
      return 1;
    }
    return 0;
  }
  // Ctrl+D: the nick of the "/msg nick" line in the focused editbox.
  window_rec* rec = window_find_by_hwnd(window);
  if (!editbox_focused(rec)) return 0;
  char text[EDITBOX_READ_SIZE];
  editbox_text_get(rec->editbox, text);
  // Typed text is refused and an empty editbox yields no nick, so Ctrl+D acts only on a line that
  // msg_nick_cycle put there.
  if (text[0] && !msg_cycling) {
    input_beep(0);
    return 0;
  }
  std::string target = msg_line_nick(text, nullptr);
  if (target.empty() || !msg_history_remove(window, target.c_str())) {
    input_beep(0);
    return 0;
  }
  msg_cycling = 0;
  editbox_text_set(rec->editbox, "");
  return 1;
}

void msg_cycle_reset() {
  completion_prefix[0] = 0;
  msg_cycling = 0;
  for (line_list* node = msg_history; node; node = node->next) node->tag = 0;
}

// Each press steps back from the newest nick; after the oldest comes a blank line ("/msg " in a
// chat query) with no entry marked, so the next press starts again at the newest. With a, b, c
// stored, presses give c, b, a, blank, c.
void msg_nick_cycle(HWND window) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!editbox_focused(rec)) {
    input_beep(0);
    return;
  }
  if (GetWindowTextLengthA(rec->editbox) > 0 && !msg_cycling) {
    input_beep(0);
    return;
  }
  if (!msg_history) {
    input_beep(0);
    return;
  }
  line_list* current = history_current(msg_history);
  line_list* chosen;
  if (!current) {
    chosen = msg_history->prev;
  } else {
    current->tag = 0;
    chosen = current == msg_history ? nullptr : current->prev;
  }
  msg_cycling = 1;
  if (!chosen) {
    bool chat = rec->type == WINDOW_QUERY && rec->subtype == QUERY_CHAT;
    editbox_text_set(rec->editbox, chat ? "/msg " : "");
    return;
  }
  chosen->tag = 1;
  char line[EDITBOX_READ_SIZE];
  // The trailing blank leaves the caret ready for the message text.
  snprintf(line, sizeof line, "/msg %s ", chosen->text ? chosen->text : "");
  editbox_text_set(rec->editbox, line);
}

// ---------------------------------------------------------------- Tab completion

void editbox_complete(HWND window) {
  window_rec* rec = window_find_by_hwnd(window);
  // Without a record, msg_nick_cycle finds no focused editbox and only beeps.
  if (!rec) {
    msg_nick_cycle(window);
    return;
  }
  if (!editbox_focused(rec)) {
    input_beep(0);
    return;
  }
  DWORD start = 0, end = 0;
  SendMessageA(rec->editbox, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  if (start > end) std::swap(start, end);
  char text[EDITBOX_READ_SIZE];
  editbox_text_get(rec->editbox, text);
  // An empty editbox, or one showing a cycled line, turns Tab into "/msg" nick cycling.
  if (!text[0] || msg_cycling) {
    msg_nick_cycle(window);
    return;
  }
  bool rest_blank = false;
  std::string msg_nick = msg_line_nick(text, &rest_blank);
  // On "/msg bob" with nothing after it, Tab starts cycling from a cleared editbox instead of
  // completing, unless the nick starts with '$' or '%'.
  if (!msg_nick.empty() && rest_blank && msg_nick[0] != '$' && msg_nick[0] != '%') {
    editbox_text_set(rec->editbox, "");
    msg_nick_cycle(window);
    return;
  }

  // The word: from the selection's end forward to a blank, from its start back to one.
  size_t length = strlen(text);
  // With "hi jo there" and the caret at 5, the end stays at 5 and the start moves back to 3,
  // giving "jo".
  size_t word_end = end < length ? end : length;
  while (text[word_end] && text[word_end] != ' ') word_end++;
  size_t word_start = start < word_end ? start : word_end;
  while (word_start > 0 && text[word_start - 1] != ' ') word_start--;
  if (word_start == word_end) {
    input_beep(0);
    return;
  }
  // Inside the word a comma outside parentheses starts it again; so does a leading "=".
  int depth = 0;
  // The scan runs backwards, so ')' lowers depth and its '(' restores it; only a comma outside
  // parentheses splits the word. "#a,#b" gives "#b".
  for (size_t i = word_end; i > word_start; i--) {
    char c = text[i - 1];
    if (c == '(') depth++;
    else if (c == ')') depth--;
    else if (c == ',' && depth == 0) {
      word_start = i;
      break;
    }
  }
  if (text[word_start] == '=') word_start++;
  char prefix_char = 0;
  // One mode symbol is recorded and skipped: "@jo" completes "jo" among rows starting with "@".
  if (is_nick_prefix(text[word_start])) prefix_char = text[word_start++];
  if (word_start >= word_end || text[word_start] == ' ') {
    input_beep(0);
    return;
  }
  if (word_end - word_start > static_cast<size_t>(COMPLETION_PREFIX_MAX)) {
    input_beep(0);
    return;
  }
  std::string word(text + word_start, word_end - word_start);
  // A previous candidate still matches the stored prefix, so Tab on "john" after the prefix "jo"
  // continues the same run; any other word starts a new run.
  if (!completion_prefix[0] || !prefix_matches(completion_prefix, word.c_str()))
    completion_run_start(word.c_str());
  if (!completion_prefix[0]) {
    input_beep(0);
    return;
  }

  std::string candidate;
  bool found = false;
  const char* prefix = completion_prefix;
  bool chat = rec->type == WINDOW_QUERY && rec->subtype == QUERY_CHAT;
  bool fserv = rec->type == WINDOW_QUERY && rec->subtype == QUERY_FSERV;
  bool query = rec->type == WINDOW_QUERY && !chat && !fserv;
  // A "$" or "%" word, or a lone "#", is replaced by its evaluated value; on failure the error is
  // cleared and the editbox is left as it was.
  if (prefix[0] == '$' || prefix[0] == '%' || strcmp(prefix, "#") == 0) {
    char value[IDENTIFIER_BUFFER_SIZE];
    str_copy(value, prefix, sizeof value);
    if (script_evaluate_text(window, value, sizeof value, nullptr, nullptr) != 1) {
      script_report_error(nullptr, nullptr, nullptr, SCRIPT_ERROR_CLEAR);
      input_beep(0);
      return;
    }
    candidate = value;
    found = true;
    completion_prefix[0] = 0;   // the value is a new word
  } else if (prefix[0] == '#') {
    found = complete_from_folder(&candidate);
  } else if (rec->type == WINDOW_CHANNEL || (rec->type == WINDOW_CUSTOM && rec->listbox)) {
    found = complete_from_nicklist(rec, prefix_char, &candidate);
  } else if (chat) {
    found = complete_from_msg_history(&candidate);
  } else if (query || fserv) {
    const char* name = rec->name;
    // For a file-server query, only the part of the name after the first blank is offered.
    if (fserv) {
      const char* blank = strchr(name, ' ');
      name = blank ? blank + 1 : "";
    }
    if (*name && prefix_matches(prefix, name)) {
      candidate = name;
      found = true;
    }
  }
  // Status windows and plain queries fall back to the notify list, and then to "/msg" nick
  // cycling.
  if (!found && (rec->type == WINDOW_STATUS || query)) {
    found = complete_from_notify(&candidate);
    if (!found) {
      msg_nick_cycle(window);
      return;
    }
  }
  if (!found) {
    input_beep(0);
    return;
  }

  // The result is the text before the word, then the candidate, then the text after it; the caret
  // goes right after the candidate and stays within the text if the result was cut to the editbox
  // size.
  std::string result(text, word_start);
  result += candidate;
  size_t caret = result.size();
  result += text + word_end;
  if (result.size() >= static_cast<size_t>(EDITBOX_READ_SIZE)) result.resize(EDITBOX_READ_SIZE - 1);
  if (caret > result.size()) caret = result.size();
  // Redraw is switched off during the replacement and forced afterwards with InvalidateRect and
  // UpdateWindow.
  SendMessageA(rec->editbox, WM_SETREDRAW, FALSE, 0);
  editbox_text_setting++;
  SendMessageA(rec->editbox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(result.c_str()));
  editbox_text_setting--;
  SendMessageA(rec->editbox, WM_SETREDRAW, TRUE, 0);
  SendMessageA(rec->editbox, EM_SETSEL, caret, static_cast<LPARAM>(caret));
  SendMessageA(rec->editbox, EM_SCROLLCARET, 0, 0);
  InvalidateRect(rec->editbox, nullptr, TRUE);
  UpdateWindow(rec->editbox);
}
