// The editbox seen from scripts: /editbox and $editbox.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/app.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "remote/editbox_input.h"
#include "remote/remote_identifiers.h"
#include "script/command.h"
#include "script/command_args.h"
#include "script/id_text.h"
#include "script/id_window.h"
#include "ui/completion.h"

namespace {

constexpr int STR_EDITBOX_NO_NICK = 3890;   // "* /editbox: no such nick"

// The text of an editbox (at most 998 characters).
std::string editbox_text_of(const window_rec* rec) {
  char text[EDITBOX_READ_SIZE];
  editbox_text_get(rec->editbox, text);
  return text;
}

}  // namespace

// /editbox [-ap] [window] text: puts the text into a window's editbox (-a the active window,
// -p appended after a blank).
int cmd_editbox(HWND window, char** argv, char* a) {
  int index = 1;
  bool active = false, append = false;
  if (argv[index] && argv_is_switch(argv[index])) {
    active = argv_switch_has(argv[index], 'a') != 0;
    append = argv_switch_has(argv[index], 'p') != 0;
    index++;
  }
  HWND target = active ? active_window : window;
  if (!active && argv[index] && argv[index + 1]) {
    const char* name = argv_word(argv[index]);
    window_rec* named = id_window_named(name);
    if (name[0] == '=' && !named)
      return script_error(window, string_table_get(STR_EDITBOX_NO_NICK), nullptr, SCRIPT_ERROR_TEXT);
    if (named) {
      target = named->hwnd;
      index++;
    }
  }
  a[0] = 0;
  if (argv[index]) argv_join(index, a, argv, COMMAND_BUFFER_CLEARED);
  if (!a[0]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  window_rec* rec = window_find_by_hwnd(target);
  if (!rec || !rec->editbox) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_WINDOW);
  std::string text = append ? editbox_text_of(rec) : std::string();
  if (!text.empty()) text += ' ';
  text += a;
  if (text.size() >= static_cast<size_t>(EDITBOX_READ_SIZE)) text.resize(EDITBOX_READ_SIZE - 1);
  editbox_text_set(rec->editbox, text.c_str());
  return 1;
}

// $editbox(window[,N]): the text of the window's editbox; with N the N-th line of an editbox
// of several lines (0 their number). No such window or editbox: empty.
int id_editbox(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 2, 1, 2);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  window_rec* rec = id_window_named(identifier_param_text(word, 1));
  if (rec && rec->editbox) {
    std::string text = editbox_text_of(rec);
    if (word->w2 >= 2) {
      long n = id_read_long(identifier_param_text(word, 2));
      std::string line;
      long count = 0;
      size_t start = 0;
      while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string piece = text.substr(start, end - start);
        if (!piece.empty() && piece.back() == '\r') piece.pop_back();
        count++;
        if (count == n) line = piece;
        start = end + 1;
      }
      text = n == 0 ? std::to_string(text.empty() ? 0 : count) : line;
    }
    if (text.size() > static_cast<size_t>(IDENTIFIER_VALUE_MAX)) text.resize(IDENTIFIER_VALUE_MAX);
    str_copy(result, text.c_str(), IDENTIFIER_VALUE_MAX + 1);
  }
  identifier_params_drop(first, word);
  return 2;
}
