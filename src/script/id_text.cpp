// Text identifiers: $len, $left, $mid, $pos, $replace, $strip ..., and $iif, $eval, $+.
#include "script/id_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/util.h"
#include "irc/text_convert.h"
#include "remote/agent.h"
#include "script/command.h"
#include "script/condition.h"

// ---------------------------------------------------------------- shared helpers

int id_params_step(HWND window, line_list* first, line_list* word, char* work_a, char* work_b,
                   int max, int min_count, int max_count) {
  if (!word->w2) {
    if (!strchr(word->text, '(')) {
      // Written without parentheses: no parameters at all.
      if (min_count > 0) return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
      return ID_STEP_COMPUTE;
    }
    int r = identifier_params_split(window, first, word, work_a, work_b, max);
    if (r != 1) return r;
    if (word->w2 < min_count || word->w2 > max_count)
      return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
    return 1;
  }
  if (!identifier_params_ready(word)) return 1;
  if (word->w2 < min_count || word->w2 > max_count)
    return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  return ID_STEP_COMPUTE;
}

int id_result_set(char* result, const char* text, size_t length, const line_list* word) {
  if (length > (size_t)IDENTIFIER_VALUE_MAX) {
    result[0] = 0;
    return identifier_error(IDERR_TOO_LONG, word->text);
  }
  memmove(result, text, length);
  result[length] = 0;
  return 2;
}

int id_result_number(char* result, long double value, const line_list* word) {
  if (number_print(result, IDENTIFIER_VALUE_MAX + 1, "%0.6Lf", value) < 0) {
    result[0] = 0;
    return identifier_error(IDERR_TOO_LONG, word->text);
  }
  number_trim_zeros(result);
  if (!strcmp(result, "-0")) strcpy(result, "0");
  return 2;
}

int id_is_case_sensitive(const line_list* word) {
  const char* open = strchr(word->text, '(');
  return open && open - word->text >= 2 && (open[-2] == 'c' || open[-2] == 'C') &&
         (open[-1] == 's' || open[-1] == 'S');
}

long id_read_long(const char* text) {
  return strtol(text ? text : "", nullptr, 10);  // strtol holds out-of-range values at its ends
}

long double id_read_number(const char* text) {
  const char* p = text ? text : "";
  while (*p == ' ') p++;
  // Decimal only: no hexadecimal, infinity or nan texts.
  const char* q = p;
  if (*q == '-' || *q == '+') q++;
  if (!((*q >= '0' && *q <= '9') || (*q == '.' && q[1] >= '0' && q[1] <= '9'))) return 0;
  if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) return 0;
  return strtold(p, nullptr);
}

// Drops the parameter words and hands back the handler's result.
static int finish(line_list* first, line_list* word, int r) {
  if (r == 2) identifier_params_drop(first, word);
  return r;
}

static const char* param(const line_list* word, int n) { return identifier_param_text(word, n); }

// 1 when the identifier word's name (after "$") begins with `name`, without regard to case.
static int name_is(const line_list* word, const char* name) {
  size_t n = strlen(name);
  return !_strnicmp(word->text + 1, name, n);
}

// Finds `needle` in `text`, with or without case. NULL when absent or empty.
static const char* find_text(const char* text, const char* needle, int case_sensitive) {
  if (!*needle) return nullptr;
  return case_sensitive ? strstr(text, needle) : str_find_nocase(text, needle);
}

// ---------------------------------------------------------------- one text

int id_len(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%d", (int)strlen(param(word, 1)));
  return finish(first, word, 2);
}

int id_asc(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%d", (unsigned char)param(word, 1)[0]);
  return finish(first, word, 2);
}

int id_chr(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  // A text cannot hold code 0: $chr(0) is empty. Other codes are taken modulo 256.
  unsigned char c = (unsigned char)(id_read_long(param(word, 1)) & 0xFF);
  result[0] = (char)c;
  result[c ? 1 : 0] = 0;
  return finish(first, word, 2);
}

// $upper, $lower
int id_upper(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  const char* t = param(word, 1);
  r = id_result_set(result, t, strlen(t), word);
  if (r == 2 && *result) {
    DWORD n = (DWORD)strlen(result);
    if (name_is(word, "upper")) CharUpperBuffA(result, n);
    else CharLowerBuffA(result, n);
  }
  return finish(first, word, r);
}

// $isupper, $islower
int id_isupper(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  int upper = name_is(word, "isupper");
  int ok = 1;
  for (const char* p = param(word, 1); *p && ok; p++) {
    char c = *p;
    if (upper ? IsCharLowerA(c) : IsCharUpperA(c)) ok = 0;
  }
  strcpy(result, ok ? "$true" : "$false");
  return finish(first, word, 2);
}

// $left, $right
int id_left(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 2, 2, 2);
  if (r != ID_STEP_COMPUTE) return r;
  const char* t = param(word, 1);
  long long len = (long long)strlen(t);
  long long n = id_read_long(param(word, 2));
  if (n < 0) n = len + n;  // all but the last (or first) -N
  if (n < 0) n = 0;
  if (n > len) n = len;
  const char* from = name_is(word, "right") ? t + (len - n) : t;
  return finish(first, word, id_result_set(result, from, (size_t)n, word));
}

int id_mid(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 3, 2, 3);
  if (r != ID_STEP_COMPUTE) return r;
  const char* t = param(word, 1);
  long long len = (long long)strlen(t);
  long long s = id_read_long(param(word, 2));
  // S < 0 counts from the end (-1 the last character); a position below 1 is 1.
  if (s < 0) s = len + 1 + s;
  if (s < 1) s = 1;
  long long rest = s > len ? 0 : len - s + 1;
  long long n = rest;
  if (word->w2 >= 3) {
    n = id_read_long(param(word, 3));
    if (n < 0) n = rest + n;  // all of the rest but its last -N
    if (n < 0) n = 0;
    if (n > rest) n = rest;
  }
  return finish(first, word, id_result_set(result, rest ? t + s - 1 : "", (size_t)n, word));
}

// $pos, $poscs
int id_pos(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 3, 2, 3);
  if (r != ID_STEP_COMPUTE) return r;
  const char* t = param(word, 1);
  const char* s = param(word, 2);
  int cs = id_is_case_sensitive(word);
  long n = word->w2 >= 3 ? id_read_long(param(word, 3)) : 1;
  size_t step = strlen(s);
  long found = 0;
  result[0] = 0;
  if (n >= 0) {
    for (const char* p = find_text(t, s, cs); p; p = find_text(p + step, s, cs)) {
      found++;
      if (n && found == n) {
        snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%d", (int)(p - t + 1));
        break;
      }
    }
    if (n == 0) snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%ld", found);
  }
  return finish(first, word, 2);
}

int id_count(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 99, 2, 99);
  if (r != ID_STEP_COMPUTE) return r;
  const char* t = param(word, 1);
  long total = 0;
  for (int i = 2; i <= word->w2; i++) {
    const char* s = param(word, i);
    size_t step = strlen(s);
    for (const char* p = find_text(t, s, 0); p; p = find_text(p + step, s, 0)) total++;
  }
  snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%ld", total);
  return finish(first, word, 2);
}

// The left-to-right scan of $replace and $remove: at each position the search texts are tried
// in their order; the first that matches is replaced (or removed) and the scan goes on after
// it, so inserted text is never searched again. 2, or 0 with error 9 past the limit.
static int replace_scan(line_list* word, char* result, int first_search, int with_replacement) {
  const char* t = param(word, 1);
  int cs = id_is_case_sensitive(word);
  std::string out;
  int step = with_replacement ? 2 : 1;
  for (const char* p = t; *p;) {
    int matched = 0;
    for (int i = first_search; i <= word->w2; i += step) {
      const char* s = param(word, i);
      size_t n = strlen(s);
      if (!n) continue;
      if (cs ? strncmp(p, s, n) : _strnicmp(p, s, n)) continue;
      if (with_replacement) out += param(word, i + 1);
      p += n;
      matched = 1;
      break;
    }
    if (!matched) out += *p++;
    if (out.size() > (size_t)IDENTIFIER_VALUE_MAX) break;
  }
  return id_result_set(result, out.data(), out.size(), word);
}

// $replace, $replacecs
int id_replace(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 99, 3, 99);
  if (r == ID_STEP_COMPUTE || r == 1) {
    if (word->w2 && word->w2 % 2 == 0) return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  }
  if (r != ID_STEP_COMPUTE) return r;
  return finish(first, word, replace_scan(word, result, 2, 1));
}

// $remove, $removecs
int id_remove(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 99, 2, 99);
  if (r != ID_STEP_COMPUTE) return r;
  return finish(first, word, replace_scan(word, result, 2, 0));
}

int id_str(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 2, 2, 2);
  if (r != ID_STEP_COMPUTE) return r;
  const char* t = param(word, 1);
  long n = id_read_long(param(word, 2));
  size_t len = strlen(t);
  result[0] = 0;
  if (n > 0 && len) {
    if ((unsigned long long)len * (unsigned long long)n > (unsigned long long)IDENTIFIER_VALUE_MAX)
      return identifier_error(IDERR_TOO_LONG, word->text);
    size_t at = 0;
    for (long i = 0; i < n; i++, at += len) memcpy(result + at, t, len);
    result[at] = 0;
  }
  return finish(first, word, 2);
}

int id_strip(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 2, 1, 2);
  if (r != ID_STEP_COMPUTE) return r;
  int mask = STRIP_BOLD | STRIP_UNDERLINE | STRIP_REVERSE | STRIP_COLOUR;  // every code
  if (word->w2 >= 2) {
    mask = 0;
    for (const char* f = param(word, 2); *f; f++) {
      switch (*f | 0x20) {
        case 'b': mask |= STRIP_BOLD; break;
        case 'u': mask |= STRIP_UNDERLINE; break;
        case 'r': mask |= STRIP_REVERSE; break;
        case 'c': mask |= STRIP_COLOUR; break;
        case 'm': mask |= strip_flags; break;
        case 'o':
          mask |= strip_enabled ? (STRIP_BOLD | STRIP_UNDERLINE | STRIP_REVERSE | STRIP_COLOUR)
                                : strip_flags;
          break;
        default: break;
      }
    }
  }
  const char* t = param(word, 1);
  r = id_result_set(result, t, strlen(t), word);
  if (r == 2) {
    text_strip_codes(result, mask);
    size_t skip = strspn(result, " ");
    if (skip) memmove(result, result + skip, strlen(result + skip) + 1);
  }
  return finish(first, word, r);
}

// $ansi2varn(text): ANSI escape sequences turned into control codes.
int id_ansi2varn(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  const char* t = param(word, 1);
  r = id_result_set(result, t, strlen(t), word);
  if (r == 2) ansi_to_color_codes(result, IDENTIFIER_VALUE_MAX + 1);
  return finish(first, word, r);
}

// $notags(text): the text without agent speech tags.
int id_notags(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  const char* t = param(word, 1);
  r = id_result_set(result, t, strlen(t), word);
  if (r == 2) agent_tags_strip(result);
  return finish(first, word, r);
}

// $+(a,b,...)
int id_plus(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 99, 1, 99);
  if (r != ID_STEP_COMPUTE) return r;
  std::string out;
  for (int i = 1; i <= word->w2; i++) {
    out += param(word, i);
    if (out.size() > (size_t)IDENTIFIER_VALUE_MAX) break;
  }
  return finish(first, word, id_result_set(result, out.data(), out.size(), word));
}

// ---------------------------------------------------------------- $eval, $iif

// Evaluates a text once as words of its own in the run's context. 1 with the value in out.
static int evaluate_once(identifier_run* run, const char* text, char* out, size_t size) {
  int failed = 0;
  line_list* words = identifier_words_make(text, &failed);
  if (failed) return script_error(0, nullptr, ALLOC_TAG_PENGUIN, SCRIPT_ERROR_ALLOCATION);
  out[0] = 0;
  if (!words) return 1;
  identifier_run nested = *run;
  nested.words = words;
  nested.condition = 0;
  nested.nested = 1;
  nested.depth = run->depth + 1;
  int result;
  while ((result = identifier_evaluator(&nested)) == -1) {
  }
  run->star_found |= nested.star_found;
  if (result == 1) identifier_words_join(nested.words, out, size);
  line_list_free(nested.words);
  return result == 1;
}

// $eval(text[,N]), $evalnext(text,N) and "$(text[,N])": the text is taken as written (the
// evaluator does not evaluate it on its own) and evaluated N times here (N default 1; a
// negative N counts as 0).
static int eval_common(HWND window, line_list* first, line_list* word, char* result,
                       char* work_a, char* work_b, identifier_run* run, int min_count) {
  if (!word->w2) {
    int r = id_params_step(window, first, word, work_a, work_b, 2, min_count, 2);
    if (r != 1) return r;
    line_list* text = identifier_param(word, 1);
    if (text) text->tag = WORD_VALUE;  // evaluated below, as often as asked
    return 1;
  }
  int r = id_params_step(window, first, word, work_a, work_b, 2, min_count, 2);
  if (r != ID_STEP_COMPUTE) return r;
  long n = word->w2 >= 2 ? id_read_long(param(word, 2)) : 1;
  if (n < 0) n = 0;
  char value[IDENTIFIER_BUFFER_SIZE];
  str_copy(value, param(word, 1), IDENTIFIER_VALUE_MAX + 1);
  for (long i = 0; i < n; i++) {
    char next[IDENTIFIER_BUFFER_SIZE];
    if (!evaluate_once(run, value, next, IDENTIFIER_VALUE_MAX + 1)) return 0;
    if (!strcmp(next, value)) break;  // nothing left to evaluate
    str_copy(value, next, sizeof value);
  }
  return finish(first, word, id_result_set(result, value, strlen(value), word));
}

int id_eval(ID_HANDLER_ARGS) {
  return eval_common(window, first, word, result, work_a, work_b, run, 1);
}

int id_evalnext(ID_HANDLER_ARGS) {
  return eval_common(window, first, word, result, work_a, work_b, run, 2);
}

// Evaluates the words of one comparison of an $iif condition in the caller's context.
static int iif_condition_words(line_list** words, void* context) {
  identifier_run* run = static_cast<identifier_run*>(context);
  identifier_run nested = *run;
  nested.words = *words;
  nested.condition = 1;
  nested.nested = 0;
  int result;
  while ((result = identifier_evaluator(&nested)) == -1) {
  }
  run->star_found |= nested.star_found;
  *words = nested.words;
  return result != 0;
}

// The /if message for a condition that cannot be decided.
static int iif_condition_failed() {
  if (condition_error == CONDITION_ERROR_EVALUATION && error_text[0]) return 0;
  char format[TEXT_MAX];
  int id = STR_COND_FORMAT;
  switch (condition_error) {
    case CONDITION_ERROR_OPERATOR_WORD: id = STR_COND_OPERATOR_WORD; break;
    case CONDITION_ERROR_OPERATOR: id = STR_COND_OPERATOR; break;
    case CONDITION_ERROR_PARAMETERS: id = STR_ERROR_PARAMETERS; break;
    case CONDITION_ERROR_AMBIGUOUS: id = STR_COND_AMBIGUOUS; break;
    default: break;
  }
  str_copy(format, string_table_get(id), sizeof format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  if (id == STR_COND_OPERATOR_WORD)
    snprintf(error_text, TEXT_MAX, format, "if", condition_error_word);
  else
    snprintf(error_text, TEXT_MAX, format, "if");
#pragma GCC diagnostic pop
  return 0;
}

// $iif(condition,a[,b]): the condition is taken as written and decided once, as an if line
// would decide it, in the caller's context ($1-, locals, "!"); its value is never evaluated a
// second time, so text that a parameter brings in is not run as script.
int id_iif(ID_HANDLER_ARGS) {
  if (!word->w2) {
    int r = id_params_step(window, first, word, work_a, work_b, 3, 2, 3);
    if (r != 1) return r;
    line_list* condition = identifier_param(word, 1);
    if (condition) condition->tag = WORD_VALUE;  // decided below, not evaluated as a value
    return 1;
  }
  int r = id_params_step(window, first, word, work_a, work_b, 3, 2, 3);
  if (r != ID_STEP_COMPUTE) return r;
  const char* condition = param(word, 1);
  int truth = 0;
  if (condition[strspn(condition, " ")]) {
    char text[IDENTIFIER_BUFFER_SIZE + 2];
    snprintf(text, sizeof text, "(%s)", condition);
    truth = condition_decide(text, iif_condition_words, run);
    if (truth < 0) return iif_condition_failed();
  }
  const char* chosen = truth == 1 ? param(word, 2) : word->w2 >= 3 ? param(word, 3) : "";
  return finish(first, word, id_result_set(result, chosen, strlen(chosen), word));
}
