#include "script/calc.h"

#include <float.h>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/util.h"
#include "script/command.h"
#include "script/variables.h"

volatile int32_t calc_error = 0;

// ---------------------------------------------------------------- hooks

int __cdecl calc_matherr(struct _exception* record) {
  if (record) record->retval = 1.0;
  calc_error = 1;
  return 1;
}

int __cdecl calc_matherrl(struct _exception* record) { return calc_matherr(record); }

void calc_fpe_handler(int) {
  std::signal(SIGFPE, calc_fpe_handler);
  calc_error = 1;
}

// The runtime's math-error callback is ours from the first evaluation on.
static void calc_hooks_install() {
  static int installed = 0;
  if (installed) return;
  installed = 1;
  __mingw_setusermatherr(calc_matherr);
}

// ---------------------------------------------------------------- tokenizer

enum { TOKEN_OTHER = 0, TOKEN_NAME = 1, TOKEN_OPERATOR = 2, TOKEN_NUMBER = 3 };

// One expression at a time (main thread only).
static const char* calc_position = "";
static char calc_token[IDENTIFIER_BUFFER_SIZE];
static int calc_token_kind = TOKEN_OTHER;

// Appends one character to the token (a token longer than the buffer is cut).
static void token_put(size_t* length, char c) {
  if (*length + 1 < sizeof calc_token) calc_token[(*length)++] = c;
  calc_token[*length] = 0;
}

void calc_next_token() {
  calc_token_kind = TOKEN_OTHER;
  calc_token[0] = 0;
  size_t length = 0;
  const char* p = calc_position;
  while (*p == ' ') p++;
  if (!*p) {
    calc_position = p;
    return;
  }
  char c = *p;
  if (c == '$') {
    calc_token_kind = TOKEN_NAME;
    int depth = 0;
    while (*p) {
      char d = *p;
      if (depth == 0 && d == ' ') break;
      if (d == '(') {
        depth++;
      } else if (d == ')') {
        if (depth == 0) break;  // a closing bracket of the expression: not ours
        depth--;
        token_put(&length, d);
        p++;
        if (depth == 0 && *p != '.') break;
        continue;
      }
      token_put(&length, d);
      p++;
    }
  } else if (c == '%' && p[1] != ' ') {
    calc_token_kind = TOKEN_NAME;
    while (*p && *p != ' ' && *p != ')') token_put(&length, *p++);
  } else if (c == '%' || c == '(' || c == ')') {
    calc_token_kind = TOKEN_OPERATOR;
    token_put(&length, *p++);
  } else if (c == '*' || c == '+' || c == '-' || c == '/' || c == '^') {
    calc_token_kind = p[1] == ' ' ? TOKEN_OPERATOR : TOKEN_OTHER;
    token_put(&length, *p++);
  } else if ((c >= '0' && c <= '9') || c == '.') {
    calc_token_kind = TOKEN_NUMBER;
    while ((*p >= '0' && *p <= '9') || *p == '.') token_put(&length, *p++);
  } else {
    token_put(&length, *p++);
  }
  calc_position = p;
}

// Reads the number at the start of a text: blanks, a sign, digits with one point and an
// exponent; the rest is ignored. 0 when there is no number. A number of any length is read
// whole.
static long double calc_read_number(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') p++;
  const char* start = p;
  if (*p == '+' || *p == '-') p++;
  int digits = 0;
  while (*p >= '0' && *p <= '9') p++, digits++;
  if (*p == '.') {
    p++;
    while (*p >= '0' && *p <= '9') p++, digits++;
  }
  if (!digits) return 0;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') q++;
    if (*q >= '0' && *q <= '9') {
      while (*q >= '0' && *q <= '9') q++;
      p = q;
    }
  }
  size_t n = static_cast<size_t>(p - start);
  char small[128];
  if (n < sizeof small) {
    memcpy(small, start, n);
    small[n] = 0;
    return strtold(small, nullptr);
  }
  return strtold(std::string(start, n).c_str(), nullptr);
}

// ---------------------------------------------------------------- the descent

// A step's value that is not finite (overflow, a domain fault) is a fault like a signalled one.
static int calc_step_ok(long double value) {
  if (!std::isfinite(value)) calc_error = 1;
  return !calc_error;
}

int calc_add_sub(long double* value, line_list* locals) {
  if (!calc_mul_div_mod(value, locals) || calc_error) return 0;
  while (calc_token[0] == '+' || calc_token[0] == '-') {
    char op = calc_token[0];
    calc_next_token();
    long double right = 0;
    if (!calc_mul_div_mod(&right, locals) || calc_error) return 0;
    *value = op == '+' ? *value + right : *value - right;
    if (!calc_step_ok(*value)) return 0;
  }
  return 1;
}

int calc_mul_div_mod(long double* value, line_list* locals) {
  if (!calc_power(value, locals) || calc_error) return 0;
  while (calc_token[0] == '*' || calc_token[0] == '/' || calc_token[0] == '%') {
    char op = calc_token[0];
    calc_next_token();
    long double right = 0;
    if (!calc_power(&right, locals) || calc_error) return 0;
    if (op == '*') {
      *value *= right;
    } else {
      if (right == 0) return 0;
      *value = op == '/' ? *value / right : fmodl(*value, right);
    }
    if (!calc_step_ok(*value)) return 0;
  }
  return 1;
}

int calc_power(long double* value, line_list* locals) {
  if (!calc_unary(value, locals) || calc_error) return 0;
  while (calc_token[0] == '^') {
    calc_next_token();
    long double right = 0;
    if (!calc_unary(&right, locals) || calc_error) return 0;
    *value = powl(*value, right);
    if (!calc_step_ok(*value)) return 0;
  }
  return 1;
}

int calc_unary(long double* value, line_list* locals) {
  char sign = 0;
  if (calc_token[0] == '+' || calc_token[0] == '-') {
    sign = calc_token[0];
    calc_next_token();
  }
  if (!calc_primary(value, locals) || calc_error) return 0;
  if (sign == '-') *value = -*value;
  return 1;
}

int calc_primary(long double* value, line_list* locals) {
  *value = 0;
  if (calc_token[0] == '(') {
    calc_next_token();
    if (calc_token[0] == ')') return 0;  // empty brackets
    if (!calc_add_sub(value, locals) || calc_error) return 0;
    if (calc_token[0] != ')') return 0;
    calc_next_token();
    return 1;
  }
  if (calc_token_kind == TOKEN_NUMBER) {
    *value = calc_read_number(calc_token);
    calc_next_token();
    return calc_step_ok(*value);
  }
  if (calc_token_kind == TOKEN_NAME && calc_token[0] == '%') {
    char text[LINE_TEXT_MAX + 1];
    if (var_get(calc_token, text, locals)) *value = calc_read_number(text);
    calc_next_token();
    return calc_step_ok(*value);
  }
  if (calc_token_kind == TOKEN_NAME) {
    calc_next_token();  // an identifier the evaluator did not replace counts as 0
    return 1;
  }
  return 1;  // anything else is 0 and stays the current token
}

int calc_evaluate(const char* text, long double* value, line_list* locals) {
  *value = 0;
  if (!text || !*text) return 0;
  calc_hooks_install();
  calc_position = text;
  calc_next_token();
  int ok = calc_add_sub(value, locals);
  calc_position = "";
  if (ok && !calc_error && !std::isfinite(*value)) calc_error = 1;
  return ok && !calc_error;
}

int calc_print(char* out, size_t size, long double value) {
  if (!size) return 0;
  out[0] = 0;
  if (!std::isfinite(value)) return 0;
  // Printed into a bounded buffer first (a large value has thousands of digits), trimmed,
  // and kept only when it fits the caller's buffer.
  char text[TEXT_MAX];
  if (number_print(text, sizeof text, "%0.6Lf", value) < 0) return 0;
  number_trim_zeros(text);
  if (strlen(text) >= size) return 0;
  memcpy(out, text, strlen(text) + 1);
  return 1;
}

// ---------------------------------------------------------------- $calc

// First call: the expression is cut into tokens that become parameter words of the
// identifier, so that the evaluator replaces the $identifier and %variable tokens by their
// values before the expression is computed.
static int calc_split(HWND window, line_list* first, line_list* word, char* work_a, char* work_b) {
  if (!identifier_params_split(window, first, word, work_a, work_b, 99)) return 0;
  if (word->w2 != 1) {
    identifier_params_drop(first, word);
    identifier_error(IDERR_INVALID_FORMAT, "$calc");
    size_t n = strlen(error_text);
    if (n + 5 < TEXT_MAX) strcat(error_text, "(...)");
    return 0;
  }
  line_list* param = word->next;
  str_copy(work_b, param->text ? param->text : "", IDENTIFIER_BUFFER_SIZE);

  line_list* chain = nullptr;
  int count = 0;
  calc_position = work_b;
  for (calc_next_token(); calc_token[0]; calc_next_token()) {
    line_list* head = line_list_insert(chain, calc_token, LINE_APPEND, param->tag);
    if (!head) {
      line_list_free(chain);
      calc_position = "";
      identifier_params_drop(first, word);
      return identifier_error(IDERR_MEMORY, "$calc");
    }
    chain = head;
    // The token takes over the parameter word's marks (parameter, literal, state), so the
    // evaluator treats it as one parameter word of its own.
    line_list* node = chain->prev;
    char* text = node->text;
    line_list* next = node->next;
    line_list* prev = node->prev;
    *node = *param;
    node->text = text;
    node->text2 = nullptr;
    node->next = next;
    node->prev = prev;
    node->w6 = 0;
    node->w8 = 1;
    node->w12 = 0;  // the size of its text block is not the parameter's
    count++;
  }
  calc_position = "";
  identifier_params_drop(first, word);
  if (!count) return 2;  // nothing between the brackets: an empty result
  chain->prev->w6 = 1;
  line_list_splice(first, word->next, chain);
  word->w2 = count;
  return 1;
}

int id_calc(HWND window, line_list* first, line_list* word, char* result, char* work_a,
            char* work_b, identifier_run* run) {
  result[0] = 0;
  if (word->w2 == 0) return calc_split(window, first, word, work_a, work_b);
  // Later calls: wait until every token is a value.
  const line_list* p = word->next;
  for (intptr_t i = 0; i < word->w2; i++, p = p->next) {
    if (!p) return identifier_error(IDERR_EVALUATION, "$calc");
    if (p->tag != WORD_VALUE) return 1;
  }
  // Join the values, one blank between them; a text that would be too long is empty.
  size_t length = 0;
  int too_long = 0;
  work_b[0] = 0;
  p = word->next;
  for (intptr_t i = 0; i < word->w2 && p; i++, p = p->next) {
    const char* text = p->text ? p->text : "";
    size_t n = strlen(text);
    size_t need = n + (length ? 1 : 0);
    if (length + need > IDENTIFIER_VALUE_MAX) {
      too_long = 1;
      break;
    }
    if (length) work_b[length++] = ' ';
    memcpy(work_b + length, text, n);
    length += n;
    work_b[length] = 0;
  }
  if (too_long) work_b[0] = 0;
  identifier_params_drop(first, word);

  if (work_b[0]) {
    calc_error = 0;
    long double value = 0;
    int ok = calc_evaluate(work_b, &value, run ? run->locals : nullptr);
    if (calc_error) {
      calc_error = 0;
      _fpreset();
    } else if (ok) {
      // Printed through a bounded buffer: a value too long for a result gives "".
      char text[IDENTIFIER_VALUE_MAX + 1];
      if (calc_print(text, sizeof text, value)) str_copy(result, text, IDENTIFIER_VALUE_MAX + 1);
    }
  }
  word->w2 = 0;
  return 2;
}
