#include "ui/nick_colours.h"

void cnick_load() {}

void cnick_save() {}
void cnick_free_all() {}
// Not yet available: nick colours come with their rules.
void cnick_recolour_all() {}
void cnick_match_for_user(const char*) {}

// Commands: not yet available; each reports itself through script_error and fails.
#include "commands/handlers.h"
int cmd_cnick(HWND window, char** argv, char*, char*, int) {
  return cmd_not_available(window, argv);
}

ID_HANDLER_STUB(id_cnick)

#include "core/util.h"
// Not yet available: without colour rules a nick is shown as it is.
const char* nick_coloured_text(HWND, const char* nick) {
  static char text[100];
  str_copy(text, nick ? nick : "", sizeof text);
  return text;
}
