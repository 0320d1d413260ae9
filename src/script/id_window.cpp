// Window, channel, nick and connection identifiers.
#include "script/id_window.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/app.h"
#include "core/util.h"
#include "core/window.h"
#include "script/id_text.h"
#include "script/wildcard.h"

ID_HANDLER_STUB(id_active)
ID_HANDLER_STUB(id_address)
ID_HANDLER_STUB(id_script)
ID_HANDLER_STUB(id_aop)
ID_HANDLER_STUB(id_avoice)
ID_HANDLER_STUB(id_chan)
ID_HANDLER_STUB(id_chat)
ID_HANDLER_STUB(id_click)
ID_HANDLER_STUB(id_comchan)
ID_HANDLER_STUB(id_dccignore)
ID_HANDLER_STUB(id_editbox)
ID_HANDLER_STUB(id_get)
ID_HANDLER_STUB(id_highlight)
ID_HANDLER_STUB(id_nick)
ID_HANDLER_STUB(id_ignore)
ID_HANDLER_STUB(id_isalias)
ID_HANDLER_STUB(id_level)
ID_HANDLER_STUB(id_link)
ID_HANDLER_STUB(id_lock)
ID_HANDLER_STUB(id_ulist)
ID_HANDLER_STUB(id_mask)
ID_HANDLER_STUB(id_mode)
ID_HANDLER_STUB(id_mouse)
ID_HANDLER_STUB(id_notify)
ID_HANDLER_STUB(id_protect)
ID_HANDLER_STUB(id_query)
ID_HANDLER_STUB(id_sline)
ID_HANDLER_STUB(id_snick)
ID_HANDLER_STUB(id_snicks)
ID_HANDLER_STUB(id_snotify)
ID_HANDLER_STUB(id_timer)
ID_HANDLER_STUB(id_url)
ID_HANDLER_STUB(id_window)

// ---------------------------------------------------------------- windows by name

window_rec* id_window_named(const char* name) {
  if (!name || !*name) return nullptr;
  if (name[0] == '=' && name[1]) {
    // "=nick": the DCC chat window with that nick, whether its record carries the "=" or
    // the chat window's own "Chat nick" name.
    std::string chat_name = std::string("Chat ") + (name + 1);
    for (window_rec* rec = window_list; rec; rec = rec->next) {
      if (rec->type != WINDOW_QUERY || rec->subtype != QUERY_CHAT) continue;
      if (_stricmp(rec->name, name) == 0 || _stricmp(rec->name, chat_name.c_str()) == 0)
        return rec;
    }
    return nullptr;
  }
  return window_find_by_name(name);
}

// ---------------------------------------------------------------- $line and $fline

namespace {

// The lines of a window: its text buffer, or (list 1) the items of its list box.
struct window_lines {
  window_rec* rec;
  int use_list;
  const line_list* node;   // text buffer: the node of line `index`
  int index;               // 1-based number of `node`; 0 before the first
};

void window_lines_begin(window_lines* lines, window_rec* rec, int use_list) {
  lines->rec = rec;
  lines->use_list = use_list;
  lines->node = nullptr;
  lines->index = 0;
}

int window_lines_count(const window_lines* lines) {
  if (lines->use_list) {
    if (!lines->rec->listbox || !IsWindow(lines->rec->listbox)) return 0;
    LRESULT count = SendMessageA(lines->rec->listbox, LB_GETCOUNT, 0, 0);
    return count > 0 ? static_cast<int>(count) : 0;
  }
  int count = 0;
  for (const line_list* node = lines->rec->lines; node; node = node->next) count++;
  return count;
}

// The text of line n (1-based), at most IDENTIFIER_VALUE_MAX characters, into out
// (IDENTIFIER_VALUE_MAX + 1 bytes). 0 when there is no such line. Text-buffer lines are
// walked forward from the last one read, so a scan costs one pass.
int window_lines_get(window_lines* lines, int n, char* out) {
  out[0] = 0;
  if (n < 1) return 0;
  if (lines->use_list) {
    HWND box = lines->rec->listbox;
    if (!box || !IsWindow(box)) return 0;
    LRESULT count = SendMessageA(box, LB_GETCOUNT, 0, 0);
    if (count <= 0 || n > count) return 0;
    LRESULT length = SendMessageA(box, LB_GETTEXTLEN, static_cast<WPARAM>(n - 1), 0);
    if (length == LB_ERR || length < 0) return 0;
    // The item may be longer than a value: read it whole, keep what fits.
    std::string item(static_cast<size_t>(length) + 1, '\0');
    LRESULT got = SendMessageA(box, LB_GETTEXT, static_cast<WPARAM>(n - 1),
                               reinterpret_cast<LPARAM>(&item[0]));
    if (got == LB_ERR || got < 0) return 0;
    size_t keep = static_cast<size_t>(got) < item.size() ? static_cast<size_t>(got) : item.size() - 1;
    if (keep > static_cast<size_t>(IDENTIFIER_VALUE_MAX)) keep = IDENTIFIER_VALUE_MAX;
    memcpy(out, item.data(), keep);
    out[keep] = 0;
    return 1;
  }
  if (!lines->node || lines->index > n) {
    lines->node = lines->rec->lines;
    lines->index = lines->node ? 1 : 0;
  }
  while (lines->node && lines->index < n) {
    lines->node = lines->node->next;
    lines->index++;
  }
  if (!lines->node) return 0;
  str_copy(out, lines->node->text ? lines->node->text : "", IDENTIFIER_VALUE_MAX + 1);
  return 1;
}

int finish_line(line_list* first, line_list* word, int r) {
  if (r == 2) identifier_params_drop(first, word);
  return r;
}

}  // namespace

// $line(window,N[,1]): the N-th line of the window's text buffer, or with 1 the N-th item
// of its list box; N = 0 their number. No window or no such line: empty.
int id_line(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 3, 2, 3);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  window_rec* rec = id_window_named(identifier_param_text(word, 1));
  if (rec) {
    long n = id_read_long(identifier_param_text(word, 2));
    int use_list = word->w2 >= 3 && id_read_long(identifier_param_text(word, 3)) == 1;
    window_lines lines;
    window_lines_begin(&lines, rec, use_list);
    if (n == 0)
      snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%d", window_lines_count(&lines));
    else if (n > 0 && n <= INT_MAX)
      window_lines_get(&lines, static_cast<int>(n), result);
  }
  return finish_line(first, word, 2);
}

// $fline(window,mask,N[,1]): the number of the N-th line (list box item with 1) that
// matches the wildcard mask once its control codes are removed; N = 0 the number of
// matching lines. No window or fewer matches: empty.
int id_fline(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 4, 3, 4);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  window_rec* rec = id_window_named(identifier_param_text(word, 1));
  long n = id_read_long(identifier_param_text(word, 3));
  if (!rec || n < 0) return finish_line(first, word, 2);
  const char* mask = identifier_param_text(word, 2);
  int use_list = word->w2 >= 4 && id_read_long(identifier_param_text(word, 4)) == 1;
  window_lines lines;
  window_lines_begin(&lines, rec, use_list);
  int total = window_lines_count(&lines);
  int matches = 0;
  char text[IDENTIFIER_VALUE_MAX + 1];
  for (int i = 1; i <= total; i++) {
    if (!window_lines_get(&lines, i, text)) break;
    text_strip_codes(text, STRIP_BOLD | STRIP_UNDERLINE | STRIP_REVERSE | STRIP_COLOUR);
    if (!wildcard_match(mask, text, 0)) continue;
    matches++;
    if (n > 0 && matches == n) {
      snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%d", i);
      return finish_line(first, word, 2);
    }
  }
  if (n == 0) snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%d", matches);
  return finish_line(first, word, 2);
}
