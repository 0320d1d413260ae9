// Token identifiers: $gettok, $numtok, $addtok, $deltok, $findtok, $instok, $puttok ...
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/util.h"
#include "core/wildcard.h"
#include "script/id_text.h"

namespace {

using token_list = std::vector<std::string>;

// Parameters are numbered from 1: every handler below reads its text as param(word, 1).
const char* param(const line_list* word, int n) { return identifier_param_text(word, n); }

// The parameters are dropped only when the step produced a value (2); other codes pass through and
// leave them in place.
int finish(line_list* first, line_list* word, int r) {
  if (r == 2) identifier_params_drop(first, word);
  return r;
}

// The separator of a character-code parameter (taken modulo 256; 0 means none).
char token_separator(const char* text) { return (char)(unsigned char)(id_read_long(text) & 0xFF); }

// Cuts a text at the separator; runs of it count as one and separators at the ends are
// ignored. Without a separator a non-empty text is one token.
token_list token_split(const char* text, char sep) {
  token_list tokens;
  // Without a separator (code 0) there is no cutting: an empty text gives no tokens, and any other
  // text gives exactly one.
  if (!sep) {
    if (*text) tokens.emplace_back(text);
    return tokens;
  }
  const char* p = text;
  // Empty tokens never occur; for example "..a..b." with '.' gives ["a", "b"].
  while (*p) {
    while (*p == sep) p++;
    if (!*p) break;
    const char* start = p;
    while (*p && *p != sep) p++;
    tokens.emplace_back(start, (size_t)(p - start));
  }
  return tokens;
}

// Joins tokens from..to (0-based, inclusive) with the separator into the result. 2, or
// error 9 past the limit.
int token_join(char* result, const token_list& tokens, size_t from, size_t to, char sep,
               const line_list* word) {
  std::string out;
  // The bound `to` is inclusive and is also capped at the list size, so callers may pass an end
  // past the last token.
  for (size_t i = from; i <= to && i < tokens.size(); i++) {
    // The separator is skipped while the output is still empty, and with separator 0 the tokens
    // are run together.
    if (!out.empty() && sep) out += sep;
    out += tokens[i];
    // The loop stops as soon as the limit is passed, so a huge join is never built; id_result_set
    // then records error 9 for the oversized text.
    if (out.size() > (size_t)IDENTIFIER_VALUE_MAX) break;
  }
  return id_result_set(result, out.data(), out.size(), word);
}

int token_join_all(char* result, const token_list& tokens, char sep, const line_list* word) {
  // An empty list is handled here because tokens.size() - 1 would wrap around for it.
  if (tokens.empty()) {
    result[0] = 0;
    return 2;
  }
  return token_join(result, tokens, 0, tokens.size() - 1, sep, word);
}

// A position against `count` tokens: N > 0 itself, N < 0 from the end (-1 the last);
// a position below 1 is 1.
long long token_position(long long n, int count) {
  // With count 5, -1 gives 5 and -2 gives 4. A negative number beyond the count, such as -9, gives
  // 1.
  if (n < 0) n = count + 1 + n;
  return n < 1 ? 1 : n;
}

// A position "N", "N-" or "N-M". *zero is set for a plain 0. from and to are 1-based (to may
// lie past the last token).
struct token_range {
  long long from, to;
  int zero;
};

// Examples with count 5: "2-4" gives 2..4; "2-" gives 2..999, which callers cap; "-1" gives 5..5;
// "-3--1" gives 3..5; and "4-2" gives 4..4 because `to` is never below `from`. Text with no number
// reads as 0 and sets zero, but "0-" does not set zero.
token_range token_range_read(const char* text, int count) {
  token_range r = {1, 1, 0};
  const char* p = text;
  while (*p == ' ') p++;
  char* end = nullptr;
  long long n = strtoll(p, &end, 10);
  long long m = n;
  if (end && *end == '-') {
    const char* q = end + 1;
    if ((*q >= '0' && *q <= '9') || (*q == '-' && q[1] >= '0' && q[1] <= '9'))
      m = strtoll(q, nullptr, 10);
    else
      m = n >= 0 ? 999 : -1;  // "N-": to the end
  } else if (n == 0) {
    r.zero = 1;
  }
  r.from = token_position(n, count);
  // A negative end counts from the back like a start does, but it is not raised to 1; the next
  // line lifts it to `from` instead.
  if (m < 0) m = count + 1 + m;
  r.to = m < r.from ? r.from : m;
  return r;
}

int token_equal(const std::string& token, const char* text, int cs) {
  // The case-sensitive form compares bytes exactly; the other form uses _stricmp.
  return cs ? token == text : !_stricmp(token.c_str(), text);
}

// The indexes of the tokens equal to t.
std::vector<size_t> token_matches(const token_list& tokens, const char* t, int cs) {
  // Every match is recorded, in ascending order; $remtok relies on this order to erase from the
  // back.
  std::vector<size_t> found;
  for (size_t i = 0; i < tokens.size(); i++)
    if (token_equal(tokens[i], t, cs)) found.push_back(i);
  return found;
}

int print_number(char* result, long long n) {
  snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%lld", n);
  return 2;
}

}  // namespace

// $gettok, $token
int id_gettok(ID_HANDLER_ARGS) {
  (void)run;
  // Takes exactly three parameters (text, N, separator code).
  int r = id_params_step(window, first, word, work_a, work_b, 3, 3, 3);
  if (r != ID_STEP_COMPUTE) return r;
  char sep = token_separator(param(word, 3));
  token_list tokens = token_split(param(word, 1), sep);
  int count = (int)tokens.size();
  token_range range = token_range_read(param(word, 2), count);
  // An N of 0 returns the token count instead of a token.
  if (range.zero) return finish(first, word, print_number(result, count));
  result[0] = 0;
  // A start past the last token gives an empty value, not an error.
  if (range.from > count) return finish(first, word, 2);
  // For example, "a b c d" with "2-" and 32 gives tokens 2..4, which is "b c d".
  return finish(first, word, token_join(result, tokens, (size_t)range.from - 1,
                                        (size_t)(range.to > count ? count : range.to) - 1, sep,
                                        word));
}

int id_numtok(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 2, 2, 2);
  if (r != ID_STEP_COMPUTE) return r;
  token_list tokens = token_split(param(word, 1), token_separator(param(word, 2)));
  return finish(first, word, print_number(result, (long long)tokens.size()));
}

// $addtok, $addtokcs
int id_addtok(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 3, 3, 3);
  if (r != ID_STEP_COMPUTE) return r;
  char sep = token_separator(param(word, 3));
  const char* t = param(word, 2);
  token_list tokens = token_split(param(word, 1), sep);
  // The token is appended only when it is non-empty and absent; which comparison is used depends
  // on the identifier's cs form.
  if (*t && token_matches(tokens, t, id_is_case_sensitive(word)).empty()) tokens.emplace_back(t);
  return finish(first, word, token_join_all(result, tokens, sep, word));
}

int id_deltok(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 3, 3, 3);
  if (r != ID_STEP_COMPUTE) return r;
  char sep = token_separator(param(word, 3));
  token_list tokens = token_split(param(word, 1), sep);
  int count = (int)tokens.size();
  token_range range = token_range_read(param(word, 2), count);
  // The result is always rejoined, so even when nothing is deleted (N 0 or a start past the end)
  // runs of separators collapse to one.
  if (!range.zero && range.from <= count) {
    long long to = range.to > count ? count : range.to;
    // The 1-based inclusive `to` is also the 0-based end that erase excludes: "a b c d" with "2-3"
    // removes indexes 1..2, leaving "a d".
    tokens.erase(tokens.begin() + (range.from - 1), tokens.begin() + to);
  }
  return finish(first, word, token_join_all(result, tokens, sep, word));
}

// $findtok, $findtokcs (text,t[,N],sep); $istok, $istokcs (text,t,sep)
int id_findtok(ID_HANDLER_ARGS) {
  (void)run;
  // The name's first letter (text[1], after the "$") tells $istok from $findtok.
  int is = word->text[1] == 'i' || word->text[1] == 'I';
  int r = id_params_step(window, first, word, work_a, work_b, is ? 3 : 4, 3, is ? 3 : 4);
  if (r != ID_STEP_COMPUTE) return r;
  // When w2 reaches 4, the optional N is present and the separator is the fourth parameter.
  int four = word->w2 >= 4;
  char sep = token_separator(param(word, four ? 4 : 3));
  token_list tokens = token_split(param(word, 1), sep);
  std::vector<size_t> found = token_matches(tokens, param(word, 2), id_is_case_sensitive(word));
  if (is) {
    // The literal texts "$true" and "$false" are written as the value.
    strcpy(result, found.empty() ? "$false" : "$true");
    return finish(first, word, 2);
  }
  long n = four ? id_read_long(param(word, 3)) : 1;
  result[0] = 0;
  // N 0 gives the number of matches, and N in 1..matches gives the matching token's 1-based
  // position. A negative N or one past the matches leaves the value empty.
  if (n == 0) print_number(result, (long long)found.size());
  else if (n > 0 && (size_t)n <= found.size()) print_number(result, (long long)found[(size_t)n - 1] + 1);
  return finish(first, word, 2);
}

int id_instok(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 4, 4, 4);
  if (r != ID_STEP_COMPUTE) return r;
  char sep = token_separator(param(word, 4));
  token_list tokens = token_split(param(word, 1), sep);
  int count = (int)tokens.size();
  long long n = id_read_long(param(word, 3));
  // N 0 becomes a number larger than any count, which the clamp below turns into count + 1, so the
  // token is appended.
  if (n == 0) n = 5000;  // after the last token
  // A negative N inserts before a token counted from the end: with three tokens, -1 gives 3, so
  // the new token goes before the last one.
  n = token_position(n, count);
  if (n > count + 1) n = count + 1;
  tokens.insert(tokens.begin() + (n - 1), std::string(param(word, 2)));
  return finish(first, word, token_join_all(result, tokens, sep, word));
}

int id_puttok(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 4, 4, 4);
  if (r != ID_STEP_COMPUTE) return r;
  char sep = token_separator(param(word, 4));
  token_list tokens = token_split(param(word, 1), sep);
  int count = (int)tokens.size();
  long long n = id_read_long(param(word, 3));
  // N 0 and positions past the last token leave the tokens unchanged; a negative N counts from the
  // end.
  if (n != 0) {
    n = token_position(n, count);
    if (n <= count) tokens[(size_t)n - 1] = param(word, 2);
  }
  return finish(first, word, token_join_all(result, tokens, sep, word));
}

// $remtok, $remtokcs (text,t[,N],sep)
int id_remtok(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 4, 3, 4);
  if (r != ID_STEP_COMPUTE) return r;
  int four = word->w2 >= 4;
  char sep = token_separator(param(word, four ? 4 : 3));
  token_list tokens = token_split(param(word, 1), sep);
  std::vector<size_t> found = token_matches(tokens, param(word, 2), id_is_case_sensitive(word));
  long n = four ? id_read_long(param(word, 3)) : 1;
  if (n == 0) {
    // Matches are erased from the last to the first so that the stored indexes of earlier matches
    // stay valid.
    for (size_t i = found.size(); i-- > 0;) tokens.erase(tokens.begin() + (long)found[i]);
  } else if (n > 0 && (size_t)n <= found.size()) {
    tokens.erase(tokens.begin() + (long)found[(size_t)n - 1]);
  }
  return finish(first, word, token_join_all(result, tokens, sep, word));
}

// $reptok, $reptokcs (text,t,new[,N],sep)
int id_reptok(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 5, 4, 5);
  if (r != ID_STEP_COMPUTE) return r;
  int five = word->w2 >= 5;
  char sep = token_separator(param(word, five ? 5 : 4));
  token_list tokens = token_split(param(word, 1), sep);
  std::vector<size_t> found = token_matches(tokens, param(word, 2), id_is_case_sensitive(word));
  const char* replacement = param(word, 3);
  long n = five ? id_read_long(param(word, 4)) : 1;
  if (n == 0) {
    // N 0 replaces every match; otherwise only the N-th match is replaced, and an N out of range
    // changes nothing.
    for (size_t i : found) tokens[i] = replacement;
  } else if (n > 0 && (size_t)n <= found.size()) {
    tokens[found[(size_t)n - 1]] = replacement;
  }
  return finish(first, word, token_join_all(result, tokens, sep, word));
}

// $matchtok (tokens containing s) and $wildtok (tokens matching a mask): the N-th such token,
// or their number for N = 0.
static int token_select(HWND window, line_list* first, line_list* word, char* result,
                        char* work_a, char* work_b, int wild) {
  // Always takes four parameters (text, s or mask, N, separator code).
  int r = id_params_step(window, first, word, work_a, work_b, 4, 4, 4);
  if (r != ID_STEP_COMPUTE) return r;
  char sep = token_separator(param(word, 4));
  token_list tokens = token_split(param(word, 1), sep);
  const char* s = param(word, 2);
  int cs = id_is_case_sensitive(word);
  long n = id_read_long(param(word, 3));
  long found = 0;
  result[0] = 0;
  for (const std::string& t : tokens) {
    int hit = wild ? wildcard_match(s, t.c_str(), cs)
                   : (!*s || (cs ? strstr(t.c_str(), s) : str_find_nocase(t.c_str(), s)));
    if (!hit) continue;
    // The N-th hit is copied into the value, so a token longer than the limit gives error 9.
    if (++found == n) return finish(first, word, id_result_set(result, t.data(), t.size(), word));
  }
  // A negative N, or one beyond the hits, leaves the value empty.
  if (n == 0) print_number(result, found);
  return finish(first, word, 2);
}

// $matchtok, $matchtokcs
int id_matchtok(ID_HANDLER_ARGS) {
  (void)run;
  return token_select(window, first, word, result, work_a, work_b, 0);
}

// $wildtok, $wildtokcs
int id_wildtok(ID_HANDLER_ARGS) {
  (void)run;
  return token_select(window, first, word, result, work_a, work_b, 1);
}

// $sorttok, $sorttokcs (text,sep[,flags]): n numeric, c channel-prefix order, r reverse.
int id_sorttok(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 3, 2, 3);
  if (r != ID_STEP_COMPUTE) return r;
  char sep = token_separator(param(word, 2));
  token_list tokens = token_split(param(word, 1), sep);
  int flags = 0;
  if (word->w2 >= 3) {
    const char* f = param(word, 3);
    // The letter c outranks n (only one of them is set), while r is added independently of both.
    if (strpbrk(f, "cC")) flags |= 4;
    else if (strpbrk(f, "nN")) flags |= 2;
    if (strpbrk(f, "rR")) flags |= 8;
  }
  line_list* list = nullptr;
  for (const std::string& t : tokens) {
    // Each token becomes a line carrying the flag bits. When no new head comes back, the lines
    // made so far are freed and a memory error is returned without dropping the parameters.
    line_list* head = line_list_insert(list, t.c_str(), LINE_APPEND, flags);
    if (!head) {
      line_list_free(list);
      return identifier_error(IDERR_MEMORY, word->text);
    }
    list = head;
  }
  // The cs form sorts by bytes; the other form uses the token order that ignores case.
  list = line_list_sort(list, id_is_case_sensitive(word) ? LINE_SORT_TOKEN_BYTES : LINE_SORT_TOKEN);
  token_list sorted;
  // The texts are copied out before the list is freed; a node without text counts as an empty
  // token.
  for (line_list* node = list; node; node = node->next) sorted.emplace_back(node->text ? node->text : "");
  line_list_free(list);
  return finish(first, word, token_join_all(result, sorted, sep, word));
}
