// The calls of the floors below the interpreter, through the entries it sets at start-up.
#include "core/script_service.h"

// Starts at 0, meaning no halt is pending.
int event_halt_flag;
// Every entry starts null, so each wrapper returns 0 until start-up sets the entries.
script_service_rec script_service;

int script_run_line(HWND window, const char* text, const char* parameters, int mode) {
  return script_service.run_line ? script_service.run_line(window, text, parameters, mode) : 0;
}

int script_run_block(HWND window, line_list* first, const char* parameters, int mode) {
  return script_service.run_block ? script_service.run_block(window, first, parameters, mode)
                                  : 0;
}

int script_evaluate_text(HWND window, char* text, size_t size, const char* parameters,
                         const char* second) {
  return script_service.evaluate_text
             ? script_service.evaluate_text(window, text, size, parameters, second)
             : 0;
}

// out is emptied before the call, so an unset entry or an evaluator that writes nothing leaves an
// empty string.
int script_evaluate_with_words(HWND window, const char* text, const char* parameters, char* out,
                               size_t size) {
  if (out && size) out[0] = 0;
  return script_service.evaluate_with_words
             ? script_service.evaluate_with_words(window, text, parameters, out, size)
             : 0;
}

int script_report_error(HWND window, const char* command, const char* detail, int code) {
  return script_service.error ? script_service.error(window, command, detail, code) : 0;
}

int script_alias_exists(const char* name) {
  return script_service.alias_exists ? script_service.alias_exists(name) : 0;
}

// Words are split on spaces only, and only the one-character words "{" and "}" count, so "{x" or a
// tab-joined brace is ignored. A null text counts as empty and returns depth unchanged. Starting
// at 0, "if (a) { echo } }" gives +1 - 1 - 1 = -1, because the depth is not kept from going
// negative.
int script_brace_depth(const char* text, int depth) {
  const char* p = text ? text : "";
  while (*p) {
    while (*p == ' ') p++;
    if (!*p) break;
    const char* word = p;
    while (*p && *p != ' ') p++;
    if (p - word == 1 && *word == '{') depth++;
    else if (p - word == 1 && *word == '}') depth--;
  }
  return depth;
}
