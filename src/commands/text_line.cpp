#include "commands/text_line.h"
#include "script/command.h"
#include "core/util.h"

int text_line_send(HWND window, char*, char*, const char* text, int) {
  if (!text || !text[0]) return 0;
  // Saying text in a window comes with the plain-text lines; until then it is reported.
  return script_error(window, string_table_get(STR_TEXT_NOT_AVAILABLE), nullptr, SCRIPT_ERROR_TEXT);
}
