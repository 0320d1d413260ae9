// The URL list command: /url [on|off|show|hide], /url [-anr] address.
#include <cstring>

#include "commands/command_common.h"
#include "commands/setting_commands.h"
#include "commands/window_commands.h"
#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "remote/shell.h"
#include "script/command.h"
#include "ui/mouse_strings.h"
#include "ui/url_list.h"

namespace {

void url_state_print(HWND window, int show) {
  if (!show) return;
  char text[TEXT_MAX];
  string_table_get(option_get(OPT_URL_CATCH) ? STR_URL_CATCHER_ON : STR_URL_CATCHER_OFF, text);
  command_info_print(window, text);
}

// Closes the first URL list window that has a handle and stops there; WM_CLOSE is sent, so it is
// handled before the call returns.
void url_window_close() {
  for (window_rec* rec = window_list; rec; rec = rec->next)
    if (rec->type == WINDOW_URL_LIST && rec->hwnd) {
      SendMessageA(rec->hwnd, WM_CLOSE, 0, 0);
      return;
    }
}

}  // namespace

// Only a single word can be on, off, show or hide; any other form is an address with an optional
// switch group, so "/url -an address" adds it and opens it.
int cmd_url(HWND window, char** argv, char* a, char*, int show) {
  if (!argv[1]) {
    url_state_print(window, show);
    return 1;
  }
  const char* word = argv_word(argv[1]);
  if (!argv[2] && (word_is_on(word) || word_is_off(word))) {
    option_set(OPT_URL_CATCH, word_is_on(word));
    url_state_print(window, show);
    return 1;
  }
  if (!argv[2] && !_stricmp(word, "show")) {
    url_list_window_show();
    return 1;
  }
  if (!argv[2] && !_stricmp(word, "hide")) {
    url_window_close();
    return 1;
  }
  int index = 1;
  const char* group = "";
  if (argv_is_switch(argv[1])) {
    group = word;
    index = 2;
  }
  if (!argv[index]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  a[0] = 0;
  argv_join(index, a, argv);
  // -r only removes a listed address and refills the list; nothing is opened.
  if (argv_switch_has(group, 'r')) {
    line_list* entry = url_list_find(a, 1);
    if (entry) {
      urls = line_list_remove(urls, entry);
      url_list_fill("");
    }
    return 1;
  }
  int add = argv_switch_has(group, 'a');
  if (add && !url_list_find(a, 1)) url_list_add(a);
  // -a adds a new address without opening it; -an adds and opens it.
  if (add && !argv_switch_has(group, 'n')) return 1;
  // A mail address goes to the mail handler, anything else to open_url, with -n asking for a new
  // window.
  if (url_is_mail_address(a))
    mail_address_open(a);
  else
    open_url(a, argv_switch_has(group, 'n') ? 1 : 0);
  return 1;
}
