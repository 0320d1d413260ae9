/*
 * Asks modal questions for $input and the "$?" prompts through identifier_input_dialog, a hook
 * that is null until assigned; while it is null, both identifiers fail. A style number, normalised
 * first, picks the kind of question. input_answer_text turns the dialog's answer into identifier
 * text. Neither handler runs while an event is handled.
 */
#include "script/id_input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "core/util.h"
#include "script/command.h"
#include "script/id_system.h"
#include "script/id_text.h"

// reply carries the default text in; out receives the typed reply, which is used only when the
// answer is 1.
int (*identifier_input_dialog)(HWND owner, const char* prompt, int style, const char* title,
                               const char* reply, char* out, size_t size) = nullptr;

namespace {

constexpr int STR_PROMPT_IN_EVENT = 3002;   // "* $?: can't use in an event"
constexpr int STR_INPUT_IN_EVENT = 3003;    // "* $input: can't use in an event"

// A modal question cannot be put while an event is being handled.
bool in_event(const identifier_run* run) { return run && (run->frame || run->source_mode == 1); }

// Negative styles become 0, and bit 2 implies bit 1, so style 2 becomes 3.
int normalised(int style) {
  if (style < 0) style = 0;
  if (style & 2) style |= 1;
  return style;
}

}  // namespace

void input_answer_text(int style, int result, const char* reply, char* out, size_t size) {
  if (!out || !size) return;
  style = normalised(style);
  const char* word;
  // Bit 1 wins over 16, 16 over 8, and 8 over 4. Style 24 with answer 2 gives "$no"; style 0 gives
  // "$ok" only for answer 1.
  if (style & 1)
    word = result == 1 && reply ? reply : "";
  else if (style & 16)
    word = result == 1 ? "$yes" : result == 2 ? "$no" : "$cancel";
  else if (style & 8)
    word = result == 1 ? "$yes" : "$no";
  else if (style & 4)
    word = "$ok";
  else
    word = result == 1 ? "$ok" : "$cancel";
  str_copy(out, word, size);
}

int input_prompt_parse(const char* word, int* style, char* prompt, size_t size) {
  if (!word || strncmp(word, "$?", 2) != 0 || !prompt || !size) return 0;
  const char* p = word + 2;
  int s = 1;
  // "*" gives style 3 and "!" gives style 8; a plain "$?=" keeps style 1.
  if (*p == '*') {
    s = 3;
    p++;
  } else if (*p == '!') {
    s = 8;
    p++;
  }
  if (*p != '=') return 0;
  p++;
  size_t n = strlen(p);
  // Quotes are removed only when they wrap the whole prompt: "$?*="Name"" gives style 3 and the
  // prompt Name.
  if (n >= 2 && p[0] == '"' && p[n - 1] == '"') {
    p++;
    n -= 2;
  }
  if (n >= size) n = size - 1;
  memcpy(prompt, p, n);
  prompt[n] = 0;
  if (style) *style = s;
  return 1;
}

// $input(prompt[,options[,title[,default]]])
int id_input(ID_HANDLER_ARGS) {
  int r = id_params_step(window, first, word, work_a, work_b, 4, 1, 4);
  if (r != ID_STEP_COMPUTE) return r;
  // This failure sets error_text itself and returns 0, instead of going through identifier_error.
  if (in_event(run)) {
    str_copy(error_text, string_table_get(STR_INPUT_IN_EVENT), TEXT_MAX);
    return 0;
  }
  if (!identifier_input_dialog) return identifier_error(IDERR_EVALUATION, word->text);
  int style = normalised(atoi(identifier_param_text(word, 2)));
  const char* title = word->w2 >= 3 ? identifier_param_text(word, 3) : "";
  char reply[IDENTIFIER_VALUE_MAX + 1];
  int answer = identifier_input_dialog(main_window, identifier_param_text(word, 1), style,
                                       title,
                                       identifier_param_text(word, 4), reply, sizeof reply);
  input_answer_text(style, answer, reply, result, IDENTIFIER_VALUE_MAX + 1);
  identifier_params_drop(first, word);
  return 2;
}

// "$?=prompt", "$?*=prompt", "$?!=prompt": the answer is also kept as $!.
int id_prompt(ID_HANDLER_ARGS) {
  (void)window;
  (void)work_a;
  (void)work_b;
  char prompt[IDENTIFIER_VALUE_MAX + 1];
  int style = 1;
  if (!input_prompt_parse(word->text, &style, prompt, sizeof prompt))
    return identifier_error(IDERR_INVALID_FORMAT, word->text);
  if (in_event(run)) {
    str_copy(error_text, string_table_get(STR_PROMPT_IN_EVENT), TEXT_MAX);
    return 0;
  }
  if (!identifier_input_dialog) return identifier_error(IDERR_EVALUATION, word->text);
  char reply[IDENTIFIER_VALUE_MAX + 1];
  int answer = identifier_input_dialog(main_window, prompt, style, "", "", reply,
                                       sizeof reply);
  // Style 8 answers "$true" or "$false", not the "$yes" or "$no" that input_answer_text would
  // give.
  if (style & 8)
    str_copy(result, answer == 1 ? "$true" : "$false", IDENTIFIER_VALUE_MAX + 1);
  else
    str_copy(result, answer == 1 ? reply : "", IDENTIFIER_VALUE_MAX + 1);
  // The copy is bounded by LINE_TEXT_MAX, not the value maximum.
  if (run && run->last_input) str_copy(run->last_input, result, LINE_TEXT_MAX + 1);
  identifier_params_drop(first, word);
  return 2;
}
