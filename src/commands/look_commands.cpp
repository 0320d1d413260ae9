// How text looks and is kept: /font, /colour and /log.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands/handlers.h"
#include "commands/window_commands.h"
#include "core/app.h"
#include "core/util.h"
#include "core/window.h"
#include "script/command.h"
#include "script/id_window.h"
#include "ui/logging.h"

namespace {

// A window given by name; NULL with the error set when there is none.
window_rec* named_window(char* const* argv, const char* name) {
  window_rec* rec = id_window_named(name);
  if (!rec || !rec->hwnd) script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_WINDOW);
  return rec && rec->hwnd ? rec : nullptr;
}

}  // namespace

int cmd_font(HWND window, char** argv, char*, int) { return cmd_not_available(window, argv); }
int cmd_colour(char** argv, char*) { return cmd_not_available(nullptr, argv); }

// /log on|off [window] [-f file]; /log [window] tells whether the window logs.
int cmd_log(HWND window, char** argv, char* l, char*, char* b) {
  int index = 1;
  int setting = -1;
  if (argv[index] && (word_is_on(argv_word(argv[index])) || word_is_off(argv_word(argv[index]))))
    setting = word_is_on(argv_word(argv[index++])) ? 1 : 0;
  window_rec* rec = nullptr;
  b[0] = 0;
  for (; argv[index]; index++) {
    const char* word = argv_word(argv[index]);
    if (argv_is_switch(word) && argv_switch_has(word, 'f')) {
      index = argv_quoted_token(argv, index + 1, b, COMMAND_BUFFER_CLEARED, 0);
      if (index < 0 || !b[0]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
      continue;
    }
    if (rec) continue;
    rec = named_window(argv, word);
    if (!rec) return 0;
  }
  if (!rec) rec = window_find_by_hwnd(window);
  if (!rec) rec = window_find_by_hwnd(status_window);
  if (!rec || !rec->hwnd) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_WINDOW);

  char format[TEXT_MAX];
  if (setting == 0) {
    log_window_set(rec->hwnd, 0);
    return 1;
  }
  if (setting == 1) {
    if (!b[0]) {
      log_window_set(rec->hwnd, 1);
      return 1;
    }
    // A file of its own: a window that logs elsewhere moves to it.
    if (rec->log_name[0]) log_window_set(rec->hwnd, 0);
    log_window_start(rec, b, 1);
    return 1;
  }
  snprintf(l, COMMAND_BUFFER_CLEARED,
           string_table_get(rec->log_name[0] ? STR_LOG_IS_ON : STR_LOG_IS_OFF, format), rec->name);
  command_info_print(rec->hwnd, l);
  return 1;
}
