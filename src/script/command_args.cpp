/*
 * Helpers that command handlers share: a test of which window kinds a printing command accepts,
 * and an integer-word check that turns an out-of-range number into a pending script error instead
 * of a wrapped value.
 */
#include "script/command_args.h"
#include <cstdio>
#include "core/window_rec.h"
#include "script/command.h"

int window_is_printable(HWND window) {
  const window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return 0;
  return rec->type == WINDOW_STATUS || rec->type == WINDOW_CHANNEL || rec->type == WINDOW_QUERY ||
         rec->type == WINDOW_CUSTOM;
}

int command_number(const char* command, const char* text, long low, long high, long* out) {
  long long value = 0;
  if (!number_in_range(text, low, high, 0, &value)) return number_range_error(command, text);
  *out = static_cast<long>(value);
  return 1;
}

int number_range_error(const char* command, const char* text) {
  char format[TEXT_MAX], message[TEXT_MAX];
  string_table_get(STR_NUMBER_RANGE, format);
  std::snprintf(message, sizeof message, format, command ? command : "", text ? text : "");
  // With window 0 the message waits in error_text for the executor to show, and the 0 returned
  // goes straight back as the handler's failure.
  return script_error(nullptr, message, nullptr, SCRIPT_ERROR_TEXT);
}
