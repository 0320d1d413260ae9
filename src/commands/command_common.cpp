#include "commands/command_common.h"
#include <cstdio>
#include "core/util.h"
#include "script/command.h"

int cmd_not_available(HWND, char* const* argv) {
  char text[TEXT_MAX];
  std::snprintf(text, sizeof text, string_table_get(STR_NOT_AVAILABLE),
                argv && argv[0] ? argv[0] : "");
  // Left for the executor, which shows it with the line that failed.
  return script_error(nullptr, text, nullptr, SCRIPT_ERROR_TEXT);
}
