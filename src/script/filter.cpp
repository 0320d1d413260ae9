/*
 * Copies the lines of a file, a window's text, a custom window's list box or a script dialog's
 * control that match a wildcard or regex pattern into another such place, optionally limited to a
 * range, numbered, stripped of codes and sorted; $filtered reports how many lines the last run
 * wrote. cmd_filter reads one switch group into filter_settings, resolves both ends with end_read,
 * reads the whole source with source_lines, collects matches, sorts them through a line_list when
 * asked, then writes them to one destination. An alias sort reaches filter_compare_alias through
 * the shared filter_alias_name, which cmd_filter sets. The file also holds the folder walk behind
 * $findfile and $finddir: find_files_recursive fills a find_walk, and find_in_folder lists a
 * folder's matches before descending into its subfolders, stopping at the wanted match.
 */
#include "script/filter.h"

#include <share.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/line_list.h"
#include "core/util.h"
#include "core/wildcard.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "remote/regex.h"
#include "script/command.h"
#include "script/command_args.h"
#include "script/file_access.h"
#include "script/id_system.h"
#include "script/id_text.h"
#include "script/id_window.h"
#include "ui/colours.h"

// cmd_filter clears this on each run and sets it only with "a"; filter_compare_alias reads it
// while line_list_sort runs.
char filter_alias_name[FILTER_ALIAS_NAME_SIZE] = "";
// Reset at the start of each /filter and raised once per line written; $filtered returns it.
long filter_lines_written = 0;
// Maps a dialog name and a control id to the control's window; while it is NULL, every "i" or "o"
// end fails with a window error.
HWND (*filter_dialog_control)(const char* dialog, int id) = nullptr;

// Evaluates $alias($1,$2) with the two lines as $1 and $2 (a NULL line is passed as empty text)
// and returns the result as a number; 0 when no alias is set or the evaluation fails.
int filter_compare_alias(const char* a, const char* b) {
  if (!filter_alias_name[0]) return 0;
  char text[IDENTIFIER_BUFFER_SIZE];
  snprintf(text, sizeof text, "$%s($1,$2)", filter_alias_name);
  if (identifier_evaluate_text(status_window, text, sizeof text, a ? a : "", b ? b : "") != 1)
    return 0;
  return static_cast<int>(id_read_long(text));
}

// ---------------------------------------------------------------- /filter

namespace {

enum filter_kind { KIND_NONE = 0, KIND_STATUS, KIND_ACTIVE, KIND_FILE, KIND_WINDOW, KIND_DIALOG };

// 'i' and 'o' both name a dialog control; settings_read lets only 'i' be the source and only 'o'
// the destination.
filter_kind kind_of(char letter) {
  switch (letter) {
    case 's': return KIND_STATUS;
    case 'd': return KIND_ACTIVE;
    case 'f': return KIND_FILE;
    case 'w': return KIND_WINDOW;
    case 'i':
    case 'o': return KIND_DIALOG;
    default: return KIND_NONE;
  }
}

// Sort flags of the collecting list (line_list sort mode 3).
enum { SORT_REVERSE = 1, SORT_NUMERIC = 2, SORT_ALIAS = 4 };

// range_last -2 marks "r" until cmd_filter reads the range; column -1 marks "t" until the column
// and separator are read.
struct filter_settings {
  filter_kind source = KIND_NONE, destination = KIND_NONE;
  bool exclude = false, number = false, regex = false, source_list = false, dest_list = false;
  bool clear = false, strip = false, sorted = false;
  int sort_flags = 0;
  long range_first = 0, range_last = -1;  // 0-based, -1: to the end
  long column = 0;                        // token column (from 1), 0 none
  int separator = 0;
};

// The first kind letter other than 'o' becomes the source and the next one other than 'i' the
// destination; any other kind letter falls to the switch and is ignored. Example: "-fsx" gives
// source file, destination status window, exclude.
void settings_read(const char* group, filter_settings* s) {
  // The + 1 passes over the switch sign.
  for (const char* p = argv_word(group) + 1; *p; p++) {
    filter_kind kind = kind_of(*p);
    if (kind != KIND_NONE && *p != 'o' && s->source == KIND_NONE) {
      s->source = kind;
      continue;
    }
    if (kind != KIND_NONE && *p != 'i' && s->source != KIND_NONE && s->destination == KIND_NONE) {
      s->destination = kind;
      continue;
    }
    switch (*p) {
      case 'x': s->exclude = true; break;
      case 'n': s->number = true; break;
      case 'g': s->regex = true; break;
      case 'l': s->source_list = true; break;
      case 'L': s->dest_list = true; break;
      case 'c': s->clear = true; break;
      case 'b': s->strip = true; break;
      case 'r': s->range_last = -2; break;  // the range parameter follows
      case 'a': s->sorted = true; s->sort_flags |= SORT_ALIAS; break;
      case 't': s->sorted = true; s->column = -1; break;  // column and separator follow
      case 'e': s->sorted = true; s->sort_flags |= SORT_REVERSE; break;
      case 'u': s->sorted = true; s->sort_flags |= SORT_NUMERIC; break;
      default: break;  // "p": lines are wrapped to the window in any case
    }
  }
}

// Reports a /filter script error, optionally naming a path, and returns script_error's result,
// which callers pass on as their own.
int filter_error(int code, const char* detail = nullptr) {
  return script_error(nullptr, "filter", detail, code);
}

// A source or destination: a file, or a window (with its list box when `list`).
struct filter_end {
  // path is filled only for a file end, window only for status, active and named window ends,
  // control only for a dialog end.
  filter_kind kind = KIND_NONE;
  char path[MAX_PATH + 1] = "";
  window_rec* window = nullptr;
  HWND control = nullptr;   // a script dialog's control
};

enum { CONTROL_LIST = 1, CONTROL_COMBO = 2, CONTROL_EDIT = 3 };

// The kind of a dialog control /filter reads and fills, by its class; 0 for any other.
int control_class(HWND control) {
  // Class names are compared without case; a name cut short by the buffer matches none.
  char name[64] = "";
  GetClassNameA(control, name, sizeof name);
  if (!_stricmp(name, "listbox")) return CONTROL_LIST;
  if (!_stricmp(name, "combobox")) return CONTROL_COMBO;
  if (!_stricmp(name, "edit")) return CONTROL_EDIT;
  return 0;
}

// The items of a list or combo box, or the lines of an edit field, at most 949 characters
// each.
void control_lines(HWND control, std::vector<std::string>* lines) {
  int kind = control_class(control);
  if (kind == CONTROL_EDIT) {
    // The text is read whole, then trimmed to its real length in case fewer characters were copied
    // than reported.
    int length = GetWindowTextLengthA(control);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    GetWindowTextA(control, &text[0], length + 1);
    text.resize(strlen(text.c_str()));
    size_t start = 0;
    // Lines are cut at LF, with a CR before it dropped; text after the last LF counts only when
    // not empty, so "a\r\nb\r\n" gives two lines and an empty field none.
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() > static_cast<size_t>(LINE_TEXT_MAX)) line.resize(LINE_TEXT_MAX);
      if (end == std::string::npos) {
        if (!line.empty()) lines->push_back(line);
        break;
      }
      lines->push_back(line);
      start = end + 1;
    }
    return;
  }
  bool list = kind == CONTROL_LIST;
  // A negative count (an error) makes the loop run zero times.
  LRESULT count = SendMessageA(control, list ? LB_GETCOUNT : CB_GETCOUNT, 0, 0);
  for (LRESULT k = 0; k < count; k++) {
    LRESULT length = SendMessageA(control, list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN, static_cast<WPARAM>(k), 0);
    if (length < 0) break;
    std::string item(static_cast<size_t>(length) + 1, '\0');
    LRESULT got = SendMessageA(control, list ? LB_GETTEXT : CB_GETLBTEXT, static_cast<WPARAM>(k),
                               reinterpret_cast<LPARAM>(&item[0]));
    if (got < 0) break;
    // got is the length copied; it is clamped so the terminator is not kept in the item.
    item.resize(static_cast<size_t>(got) < item.size() ? static_cast<size_t>(got) : item.size() - 1);
    if (item.size() > static_cast<size_t>(LINE_TEXT_MAX)) item.resize(LINE_TEXT_MAX);
    lines->push_back(item);
  }
}

// Reads the parameters of one end from argv[*at]. 1 done; 0 failed (error set).
int end_read(char* const* argv, int* at, filter_kind kind, filter_end* end) {
  end->kind = kind;
  char name[TEXT_MAX];
  switch (kind) {
    case KIND_STATUS: end->window = window_find_by_hwnd(status_window); break;
    case KIND_ACTIVE: end->window = window_find_by_hwnd(active_window); break;
    case KIND_FILE:
    case KIND_WINDOW: {
      int last = argv_quoted_token(argv, *at, name, sizeof name, 0);
      if (last < 0 || !*argv_word(name)) return filter_error(SCRIPT_ERROR_PARAMETERS);
      *at = last + 1;
      if (kind == KIND_FILE) {
        path_compose_default(end->path, argv_word(name));
        // Device names are refused here, before the source is read or the destination opened.
        if (script_file_refused("/filter", end->path)) return 0;
      } else {
        end->window = id_window_named(argv_word(name));
      }
      break;
    }
    case KIND_DIALOG: {
      // The dialog's name, then the control's id.
      if (!argv[*at] || !argv[*at + 1]) return filter_error(SCRIPT_ERROR_PARAMETERS);
      str_copy(name, argv_word(argv[*at]), sizeof name);
      const char* id = argv_word(argv[*at + 1]);
      *at += 2;
      long long number = 0;
      // The id must be an integer from 1 to 3000.
      if (!number_in_range(id, 1, 3000, 0, &number)) return filter_error(SCRIPT_ERROR_INVALID);
      end->control = filter_dialog_control ? filter_dialog_control(name, static_cast<int>(number))
                                           : nullptr;
      // The control must still exist and be a list box, combo box or edit field.
      if (!end->control || !IsWindow(end->control) || !control_class(end->control))
        return filter_error(SCRIPT_ERROR_WINDOW);
      return 1;
    }
    default: return filter_error(SCRIPT_ERROR_INVALID);
  }
  // A window end fails when no window was found or its window no longer exists.
  if (kind != KIND_FILE && (!end->window || !end->window->hwnd || !IsWindow(end->window->hwnd)))
    return filter_error(SCRIPT_ERROR_WINDOW);
  return 1;
}

// The list box of a custom window, or NULL.
HWND custom_list_of(const window_rec* rec) {
  if (!rec || rec->type != WINDOW_CUSTOM || !rec->listbox || !IsWindow(rec->listbox)) return nullptr;
  return rec->listbox;
}

// Every line of a source, at most 949 characters each. false when it cannot be read.
bool source_lines(const filter_end& source, bool list, std::vector<std::string>* lines) {
  // Sources are taken in this order: dialog control, file, custom list box ("l"), else the
  // window's text buffer.
  if (source.kind == KIND_DIALOG) {
    if (!IsWindow(source.control)) return false;
    control_lines(source.control, lines);
    return true;
  }
  if (source.kind == KIND_FILE) {
    // Opened in binary mode with sharing allowed; file_line_read cuts the line ends itself.
    FILE* file = _fsopen(source.path, "rb", _SH_DENYNO);
    if (!file) return false;
    std::string line;
    while (file_line_read(file, &line, LINE_TEXT_MAX)) lines->push_back(line);
    fclose(file);
    return true;
  }
  if (list) {
    HWND box = custom_list_of(source.window);
    if (!box) return false;
    LRESULT count = SendMessageA(box, LB_GETCOUNT, 0, 0);
    for (LRESULT k = 0; k < count; k++) {
      LRESULT length = SendMessageA(box, LB_GETTEXTLEN, static_cast<WPARAM>(k), 0);
      if (length < 0) break;
      std::string item(static_cast<size_t>(length) + 1, '\0');
      LRESULT got = SendMessageA(box, LB_GETTEXT, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(&item[0]));
      if (got < 0) break;
      item.resize(static_cast<size_t>(got) < item.size() ? static_cast<size_t>(got) : item.size() - 1);
      if (item.size() > static_cast<size_t>(LINE_TEXT_MAX)) item.resize(LINE_TEXT_MAX);
      lines->push_back(item);
    }
    return true;
  }
  // The text buffer: the pieces of one printed line make one line again.
  for (const line_list* node = source.window->lines; node;) {
    // Marker nodes are no text and are left out.
    if (node->w8 == LINE_KIND_MARKER) {
      node = node->next;
      continue;
    }
    std::string line = node->text ? node->text : "";
    const line_list* next = node->next;
    // Following nodes with the same w2 as the first are pieces of the same printed line; up to w4
    // leading blanks are taken off each piece before it is joined.
    for (; next && next->w2 == node->w2 && next->w8 != LINE_KIND_MARKER; next = next->next) {
      const char* piece = next->text ? next->text : "";
      for (intptr_t skip = 0; skip < next->w4 && *piece == ' '; skip++) piece++;
      line += piece;
    }
    if (line.size() > static_cast<size_t>(LINE_TEXT_MAX)) line.resize(LINE_TEXT_MAX);
    lines->push_back(line);
    node = next;
  }
  return true;
}

// Where the column-th token (from 1) of a line begins, tokens being cut at runs of the
// separator; -1 when the line has fewer tokens.
intptr_t token_start(const std::string& line, long column, char separator) {
  // Example with separator ',': in "a,,b,c" column 2 starts at 3 (the run of commas counts as one
  // cut), and column 4 gives -1.
  size_t p = 0;
  for (long k = 1;; k++) {
    while (p < line.size() && line[p] == separator) p++;
    if (p >= line.size()) return -1;
    if (k == column) return static_cast<intptr_t>(p);
    while (p < line.size() && line[p] != separator) p++;
  }
}

}  // namespace

// The switch group, when present, must be the first word.
int cmd_filter(char** argv, char*, char*) {
  filter_lines_written = 0;
  filter_settings s;
  int at = 1;
  if (argv[at] && argv_is_switch(argv[at])) settings_read(argv[at++], &s);
  if (s.source == KIND_NONE || s.destination == KIND_NONE) return filter_error(SCRIPT_ERROR_INVALID);
  filter_end source, destination;
  if (!end_read(argv, &at, s.source, &source)) return 0;
  if (!end_read(argv, &at, s.destination, &destination)) return 0;
  if (s.range_last == -2) {
    const char* range = argv_word(argv[at]);
    const char* dash = strchr(range, '-');
    if (!argv[at]) return filter_error(SCRIPT_ERROR_PARAMETERS);
    std::string first(range, dash ? static_cast<size_t>(dash - range) : strlen(range));
    if (!dash || !is_integer(first.c_str()) || !is_integer(dash + 1))
      return filter_error(SCRIPT_ERROR_INVALID);
    long long from = 0, to = 0;
    if (!number_in_range(first.c_str(), LONG_MIN, LONG_MAX, 0, &from))
      return number_range_error("filter", first.c_str());
    if (!number_in_range(dash + 1, LONG_MIN, LONG_MAX, 0, &to))
      return number_range_error("filter", dash + 1);
    if (from < 1) return filter_error(SCRIPT_ERROR_INVALID);
    s.range_first = static_cast<long>(from) - 1;
    long last = static_cast<long>(to < 0 ? 0 : to);
    s.range_last = (last < s.range_first + 1 ? s.range_first + 1 : last) - 1;
    at++;
  }
  // A pattern is always required.
  if (!argv[at]) return filter_error(SCRIPT_ERROR_PARAMETERS);
  std::string pattern;
  filter_alias_name[0] = 0;
  // With "a" or "t" the pattern is one word, followed by the alias name and then the column and
  // separator; otherwise all remaining words joined form the pattern.
  if ((s.sort_flags & SORT_ALIAS) || s.column) {
    pattern = argv_word(argv[at++]);
    if (s.sort_flags & SORT_ALIAS) {
      if (!argv[at]) return filter_error(SCRIPT_ERROR_PARAMETERS);
      str_copy(filter_alias_name, argv_word(argv[at++]), sizeof filter_alias_name);
    }
    if (s.column) {
      if (!argv[at] || !argv[at + 1]) return filter_error(SCRIPT_ERROR_PARAMETERS);
      const char* column = argv_word(argv[at]);
      const char* separator = argv_word(argv[at + 1]);
      if (!is_integer(column) || !is_integer(separator)) return filter_error(SCRIPT_ERROR_INVALID);
      long long column_number = 0, separator_number = 0;
      if (!number_in_range(column, LONG_MIN, LONG_MAX, 0, &column_number))
        return number_range_error("filter", column);
      if (!number_in_range(separator, LONG_MIN, LONG_MAX, 0, &separator_number))
        return number_range_error("filter", separator);
      s.column = static_cast<long>(column_number);
      // The separator is clamped to 0..256 before the cast so that every value outside 1..255 is
      // refused by the next check.
      s.separator = static_cast<int>(separator_number < 0 ? 0 : separator_number > 256 ? 256 : separator_number);
      if (s.column < 1 || s.separator < 1 || s.separator > 255) return filter_error(SCRIPT_ERROR_INVALID);
    }
  } else {
    char joined[TEXT_MAX] = "";
    argv_join(at, joined, argv, sizeof joined);
    pattern = argv_word(joined);
  }

  // "l" and "L" apply only to window ends; for file and dialog ends they are ignored.
  bool source_list = s.source_list && source.kind != KIND_FILE && source.kind != KIND_DIALOG;
  bool dest_list = s.dest_list && destination.kind != KIND_FILE && destination.kind != KIND_DIALOG;
  if ((source_list && !custom_list_of(source.window)) || (dest_list && !custom_list_of(destination.window)))
    return filter_error(SCRIPT_ERROR_WINDOW);
  // The whole source is read before anything is written: a file or window may be its own
  // destination.
  std::vector<std::string> lines;
  // For a non-file source the path in the error is empty.
  if (!source_lines(source, source_list, &lines)) return filter_error(SCRIPT_ERROR_OPEN, source.path);

  // source points into lines, which is not resized after this, so it stays valid through the sort.
  struct match {
    std::string text;
    size_t prefix;  // the line number in front ("n")
    const std::string* source;
  };
  std::vector<match> matches;
  char subject[IDENTIFIER_BUFFER_SIZE];
  for (size_t k = 0; k < lines.size(); k++) {
    long index = static_cast<long>(k);
    // The range is checked against the 0-based position in the whole source.
    if (index < s.range_first || (s.range_last >= 0 && index > s.range_last)) continue;
    std::string& line = lines[k];
    // The stripped text replaces the stored line, so matching, output and the token column all see
    // it.
    if (s.strip) {
      str_copy(subject, line.c_str(), sizeof subject);
      text_strip_codes(subject, STRIP_BOLD | STRIP_UNDERLINE | STRIP_REVERSE | STRIP_COLOUR);
      line = subject;
    }
    bool hit;
    if (s.regex) {
      str_copy(subject, line.c_str(), IDENTIFIER_VALUE_MAX + 1);
      hit = regex_match(nullptr, pattern.c_str(), subject, sizeof subject, nullptr, nullptr) > 0;
    } else {
      hit = wildcard_match(pattern.c_str(), line.c_str(), 0) != 0;
    }
    // A line is kept when hit differs from exclude: with "x" only the lines that do not match.
    if (hit == s.exclude) continue;
    match m;
    m.prefix = 0;
    if (s.number) {
      // The number is the 1-based position in the whole source, not within the range: the seventh
      // line gets "7 ".
      m.text = std::to_string(k + 1) + " ";
      m.prefix = m.text.size();
    }
    m.text += line;
    if (m.text.size() > static_cast<size_t>(LINE_TEXT_MAX)) m.text.resize(LINE_TEXT_MAX);
    m.source = &line;
    matches.push_back(m);
  }

  // Sorting: every line goes into a list whose nodes carry the sort flags (w3), the start of
  // the token compared (w2) and its separator (w8); the comparison alias gets whole lines.
  line_list* sorted = nullptr;
  if (s.sorted) {
    for (const match& m : matches) {
      // Each line is appended; the new node is reached as the head's prev.
      line_list* head = line_list_insert(sorted, m.text.c_str(), LINE_APPEND, 0);
      if (!head) {
        line_list_free(sorted);
        return script_error(nullptr, "filter", nullptr, SCRIPT_ERROR_MEMORY);
      }
      sorted = head;
      line_list* node = sorted->prev;
      node->w3 = s.sort_flags;
      // w2 is first the prefix length, so a numbered line is compared after its number.
      node->w2 = static_cast<intptr_t>(m.prefix);
      if (s.column && !(s.sort_flags & SORT_ALIAS)) {
        intptr_t start = token_start(*m.source, s.column, static_cast<char>(s.separator));
        // The token start is shifted past the number prefix; -1 when the line lacks that column.
        node->w2 = start < 0 ? -1 : start + static_cast<intptr_t>(m.prefix);
        node->w8 = s.separator;
      }
    }
    // The shared comparison hook is saved and put back so the filter's alias is set only for this
    // sort.
    int (*saved_compare)(const char*, const char*) = line_list_alias_compare;
    line_list_alias_compare = filter_alias_name[0] ? filter_compare_alias : nullptr;
    sorted = line_list_sort(sorted, LINE_SORT_FILTER);
    line_list_alias_compare = saved_compare;
  }

  // The destination.
  FILE* file = nullptr;
  HWND box = nullptr;
  const bool box_combo =
      destination.kind == KIND_DIALOG && control_class(destination.control) == CONTROL_COMBO;
  // An edit field gets the lines after its text (or in its place with "c"): one a line in a
  // multi-line field, joined by blanks in a one-line field; the text is set once at the end.
  HWND edit = destination.kind == KIND_DIALOG &&
                      control_class(destination.control) == CONTROL_EDIT
                  ? destination.control
                  : nullptr;
  std::string edit_text;
  bool edit_lines = false;
  if (edit) {
    edit_lines = (GetWindowLongPtrA(edit, GWL_STYLE) & ES_MULTILINE) != 0;
    if (!s.clear) {
      int length = GetWindowTextLengthA(edit);
      edit_text.assign(static_cast<size_t>(length) + 1, '\0');
      GetWindowTextA(edit, &edit_text[0], length + 1);
      edit_text.resize(strlen(edit_text.c_str()));
    }
  } else if (destination.kind == KIND_FILE) {
    // Text mode turns each "\n" into CR LF; "c" truncates the file, otherwise lines are appended.
    file = fopen(destination.path, s.clear ? "wt" : "at");
    if (!file) {
      line_list_free(sorted);
      return filter_error(SCRIPT_ERROR_OPEN, destination.path);
    }
  } else if (dest_list) {
    box = custom_list_of(destination.window);
    if (s.clear) SendMessageA(box, LB_RESETCONTENT, 0, 0);
  } else if (destination.kind == KIND_DIALOG) {
    box = destination.control;
    if (s.clear) SendMessageA(box, box_combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
  } else if (s.clear) {
    // Without a list or control, "c" clears the window's text before lines are added.
    window_clear(destination.window->hwnd, 0, 1);
  }
  HWND target = destination.window ? destination.window->hwnd : nullptr;
  size_t index = 0;
  line_list* node = sorted;
  // Lines come from the sorted list when sorting, else from matches in source order.
  for (;;) {
    const char* text;
    if (s.sorted) {
      if (!node) break;
      text = node->text ? node->text : "";
      node = node->next;
    } else {
      if (index >= matches.size()) break;
      text = matches[index++].text.c_str();
    }
    if (file) {
      // Writing stops at the first failed line, so filter_lines_written counts only the lines
      // written.
      if (fprintf(file, "%s\n", text) < 0) break;
    } else if (edit) {
      // Example: a multi-line field holding "abc" becomes "abc\r\nx" after "x"; a one-line field
      // becomes "abc x"; text already ending in CR LF gets no extra line end.
      bool line_ended = edit_text.size() >= 2 &&
                        edit_text.compare(edit_text.size() - 2, 2, "\r\n") == 0;
      if (!edit_text.empty() && !(edit_lines && line_ended)) edit_text += edit_lines ? "\r\n" : " ";
      edit_text += text;
    } else if (box) {
      // Stops as soon as the list or window no longer exists.
      if (!IsWindow(box)) break;
      SendMessageA(box, box_combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    } else {
      if (!IsWindow(target)) break;
      window_add_text(target, text, colour_misc_b);
    }
    filter_lines_written++;
  }
  line_list_free(sorted);
  // The edit field is set once with all the text gathered above.
  if (edit && IsWindow(edit)) SetWindowTextA(edit, edit_text.c_str());
  // A failed close is reported as an error after every line was written.
  if (file && fclose(file) != 0) return filter_error(SCRIPT_ERROR_OPEN, destination.path);
  return 1;
}

// Writes the count from the last /filter as the identifier's value.
int id_filtered(HWND, line_list*, line_list*, char* result, char*, char*, identifier_run*) {
  snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%ld", filter_lines_written);
  return 2;
}

// ---------------------------------------------------------------- the folder search

namespace {

// wanted is the match to stop at (0 for none) and result receives its path; count numbers the
// matches so far; stop ends the walk when the wanted match is found or a command cannot start.
struct find_walk {
  const char* mask;
  long wanted;
  char* result;
  HWND listbox;
  bool folders;
  int depth_limit;
  const char* command;
  HWND window;
  int depth_of_run;
  long count;
  bool stop;
};

bool dot_entry(const char* name) {
  return !strcmp(name, ".") || !strcmp(name, "..");
}

// Runs the command with the path as its parameters. false when it could not start.
bool find_command_run(find_walk& walk, const char* path) {
  // The command is put in a fresh one-line list for each path and freed after its run.
  line_list* line = line_list_insert(nullptr, walk.command, LINE_APPEND, 0);
  if (!line) {
    script_error(nullptr, nullptr, "Lighthouse", SCRIPT_ERROR_ALLOCATION);
    return false;
  }
  command_execute(walk.window, line, path, COMMAND_MODE_COMMAND, walk.depth_of_run, nullptr,
                  nullptr, nullptr, nullptr, 1, 0, nullptr, nullptr, 1, nullptr, 0, nullptr,
                  nullptr);
  line_list_free(line);
  return true;
}

// folder always ends with a backslash. Matches of the mask in this folder come first, then every
// subfolder is searched whatever the mask, so "*.txt" still descends into all folders.
void find_in_folder(find_walk& walk, const std::string& folder, int depth) {
  WIN32_FIND_DATAA data;
  std::string search = folder + walk.mask;
  // Search paths of MAX_PATH or more are skipped.
  if (search.size() >= MAX_PATH) return;
  HANDLE find = FindFirstFileA(search.c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (dot_entry(data.cFileName)) continue;
      bool is_folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      // A walk counts only folders or only files, by walk.folders.
      if (is_folder != walk.folders) continue;
      std::string path = folder + data.cFileName;
      walk.count++;
      if (walk.listbox) {
        LRESULT at = SendMessageA(walk.listbox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
        // The item data is the match's 1-based number, kept even when the list box orders its
        // items.
        if (at >= 0) SendMessageA(walk.listbox, LB_SETITEMDATA, static_cast<WPARAM>(at), walk.count);
      }
      if (walk.command && !find_command_run(walk, path.c_str())) walk.stop = true;
      // Example: with wanted 3 the third match's path is copied into result and the walk ends.
      if (walk.wanted > 0 && walk.count == walk.wanted) {
        if (walk.result) str_copy(walk.result, path.c_str(), MAX_PATH);
        walk.stop = true;
      }
    } while (!walk.stop && FindNextFileA(find, &data));
    FindClose(find);
  }
  // The top folder is depth 1, so a depth limit of 1 searches no subfolders.
  if (walk.stop || depth >= walk.depth_limit) return;

  // Then every subfolder, but not a link to a folder elsewhere.
  find = FindFirstFileA((folder + "*.*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (dot_entry(data.cFileName) || !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
      continue;
    std::string sub = folder + data.cFileName + "\\";
    if (sub.size() < MAX_PATH) find_in_folder(walk, sub, depth + 1);
  } while (!walk.stop && FindNextFileA(find, &data));
  FindClose(find);
}

}  // namespace

// Returns the number of matches visited; with n above 0 the walk stops at the n-th, so the count
// is at most n.
long find_files_recursive(const char* folder, const char* mask, char* result, long n,
                          HWND listbox, int folders, int depth, const char* command, HWND window,
                          int depth_of_run) {
  if (result) result[0] = 0;
  // An empty or missing folder gives 0 with result empty.
  if (!folder || !*folder) return 0;
  // A relative folder is taken from the program folder; the paths found are full paths.
  char full[MAX_PATH + 1];
  DWORD got = GetFullPathNameA(path_absolute(folder), sizeof full, full, nullptr);
  // Falls back to path_absolute's text when GetFullPathNameA fails or the path does not fit.
  std::string top = got && got < sizeof full ? full : path_absolute(folder);
  if (top.back() != '\\' && top.back() != '/') top += '\\';
  find_walk walk;
  walk.mask = mask && *mask ? mask : "*.*";
  walk.wanted = n;
  walk.result = result;
  walk.listbox = listbox;
  walk.folders = folders != 0;
  // A depth of 0 or less, or at or above FIND_DEPTH_MAX, means FIND_DEPTH_MAX.
  walk.depth_limit = depth > 0 && depth < FIND_DEPTH_MAX ? depth : FIND_DEPTH_MAX;
  walk.command = command && *command ? command : nullptr;
  walk.window = window;
  walk.depth_of_run = depth_of_run < 1 ? 1 : depth_of_run;
  walk.count = 0;
  walk.stop = false;
  // Removable drives without a medium must not raise a system dialog during the walk.
  UINT mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  find_in_folder(walk, top, 1);
  SetErrorMode(mode);
  return walk.count;
}

// The handler is called in steps: while w2 is 0 it gathers up to five parameters, then later calls
// compute once id_params_step returns ID_STEP_COMPUTE.
int id_findfile(ID_HANDLER_ARGS) {
  if (!word->w2) {
    int r = id_params_step(window, first, word, work_a, work_b, 5, 3, 5);
    // The command is run for each path found, with the path as $1-: it is evaluated then.
    if (r == 1 && word->w2 == 5) {
      line_list* command = identifier_param(word, 5);
      command->w3 = 1;
      command->tag = WORD_VALUE;
    }
    return r;
  }
  int r = id_params_step(window, first, word, work_a, work_b, 5, 3, 5);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  // The identifier's name after its first character selects folders when it begins with "finddir".
  bool folders = !_strnicmp(word->text + 1, "finddir", 7);
  const char* folder = identifier_param_text(word, 1);
  const char* mask = identifier_param_text(word, 2);
  const char* n_text = identifier_param_text(word, 3);
  long long n_number = 0;
  // N may be 0 to LONG_MAX; 0 asks for the count of matches.
  if (!number_in_range(n_text, 0, LONG_MAX, 0, &n_number))
    return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  long n = static_cast<long>(n_number);
  int depth = 0;
  // An empty depth parameter keeps the default depth.
  if (word->w2 >= 4 && identifier_param_text(word, 4)[0]) {
    long long depth_number = 0;
    if (!number_in_range(identifier_param_text(word, 4), INT_MIN, INT_MAX, 0, &depth_number))
      return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
    depth = static_cast<int>(depth_number);
  }
  const char* command = word->w2 >= 5 ? identifier_param_text(word, 5) : nullptr;
  char path[MAX_PATH + 1];
  long count = find_files_recursive(folder, mask, path, n, nullptr, folders, depth, command,
                                    run ? run->window : window, run ? run->depth + 1 : 1);
  // With N 0 the value is the count; otherwise the N-th path, or empty when there are fewer
  // matches.
  if (n == 0) {
    snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%ld", count);
  } else if (path[0]) {
    const char* property = identifier_property(word);
    // The "shortfn" property gives the short form when it can be had and fits, else the full path.
    if (property && !_stricmp(property, "shortfn")) {
      char short_path[MAX_PATH + 1];
      DWORD got = GetShortPathNameA(path, short_path, sizeof short_path);
      str_copy(result, got && got < sizeof short_path ? short_path : path, IDENTIFIER_VALUE_MAX + 1);
    } else {
      str_copy(result, path, IDENTIFIER_VALUE_MAX + 1);
    }
  }
  identifier_params_drop(first, word);
  return 2;
}
