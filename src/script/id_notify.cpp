// $notify(N|nick): the notify list by the list rule.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/util.h"
#include "irc/notify.h"
#include "script/command_args.h"
#include "script/id_text.h"
#include "script/id_window.h"

int id_notify(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 99, 1, 2);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  const char* key = identifier_param_text(word, 1);
  const notify_entry* entry = nullptr;
  // Numeric keys select by position, other text by nick.
  if (is_integer(key)) {
    long n = strtol(key, nullptr, 10);
    // N = 0 answers with the list's size.
    if (n == 0) {
      snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%d", notify_count());
      identifier_params_drop(first, word);
      return 2;
    }
    entry = notify_list;
    for (long i = 1; entry && i < n; i++) entry = entry->next;
    // For N < 0 the loop never runs and entry would be the first one, so it is cleared.
    if (n < 0) entry = nullptr;
  } else {
    entry = notify_find(key);
  }
  if (entry) {
    const char* property = identifier_property(word);
    // An unknown property gives the nick, as none does.
    const char* value = entry->nick;
    if (!property) value = entry->nick;
    else if (!_stricmp(property, "note")) value = entry->note;
    else if (!_stricmp(property, "sound")) value = entry->sound;
    else if (!_stricmp(property, "whois")) value = entry->flags & NOTIFY_WHOIS ? "$true" : "$false";
    else if (!_stricmp(property, "ison")) value = entry->state == NOTIFY_ON_IRC ? "$true" : "$false";
    else if (!_stricmp(property, "addr")) value = entry->address;
    str_copy(result, value, IDENTIFIER_VALUE_MAX + 1);
  }
  // Not found still counts as a ready, empty result.
  identifier_params_drop(first, word);
  return 2;
}
