#include "remote/regex.h"

#include <pcre.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/util.h"
#include "script/id_text.h"
#include "script/variables.h"

line_list* regex_slots[REGEX_SLOTS];
bool regex_machine_code = true;

namespace {

constexpr int VECTOR_SIZE = 99;  // 33 pairs of offsets (and the library's work third)
constexpr int VECTOR_PAIRS = VECTOR_SIZE / 3;
constexpr size_t CAPTURE_MAX = TEXT_MAX - 1;  // a captured text is copied through 999 bytes

struct pattern_parts {
  std::string expression;
  int options = 0;
};

int flag_bit(char letter) {
  switch (letter) {
    case 'i': return REGEX_CASELESS;
    case 'm': return REGEX_MULTILINE;
    case 's': return REGEX_DOTALL;
    case 'x': return REGEX_EXTENDED;
    case 'A': return REGEX_ANCHORED;
    case 'E': return REGEX_DOLLAR_ENDONLY;
    case 'X': return REGEX_EXTRA;
    case 'U': return REGEX_UNGREEDY;
    case 'g': return REGEX_GLOBAL;
    default: return 0;  // other letters are ignored
  }
}

bool is_plain_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
}

// "/re/flags", "m#re#flags" (any delimiter that is not a letter, digit or blank), or an
// expression taken whole without flags.
pattern_parts pattern_split(const char* pattern) {
  pattern_parts parts;
  const char* p = pattern ? pattern : "";
  char delimiter = '/';
  if (p[0] == 'm' && p[1] && !is_plain_char(p[1])) {
    delimiter = p[1];
    p++;
  }
  if (*p != delimiter) {
    parts.expression = p;
    return parts;
  }
  p++;
  const char* last = strrchr(p, delimiter);
  if (!last) {
    parts.expression = p;
    return parts;
  }
  parts.expression.assign(p, static_cast<size_t>(last - p));
  for (const char* f = last + 1; *f; f++) parts.options |= flag_bit(*f);
  return parts;
}

// The patterns compiled last, kept for the next match with the same expression and options:
// a script matching in a loop compiles its pattern once. The least recently used one gives way.
// Each keeps the machine code the library made of it (`extra`), or NULL when it has none: the
// pattern is then matched by the library's interpreter.
struct cached_pattern {
  std::string expression;
  int options = 0;
  pcre* code = nullptr;
  pcre_extra* extra = nullptr;
  unsigned long used = 0;
};
cached_pattern pattern_cache[REGEX_CACHE_SIZE];
unsigned long pattern_cache_clock = 0;

// With backtracking verbs such as (*COMMIT) and (*SKIP) a result can depend on where the
// match attempts begin, which the facts learnt by studying a pattern may move: such a pattern
// (and any other with "(*") is matched as before, by the interpreter without them.
pcre_extra* pattern_machine_code(pcre* code, const std::string& expression) {
  if (expression.find("(*") != std::string::npos) return nullptr;
  const char* error = nullptr;
  pcre_extra* extra = pcre_study(code, PCRE_STUDY_JIT_COMPILE, &error);
  if (extra && !(extra->flags & PCRE_EXTRA_EXECUTABLE_JIT)) {
    // Studied, but not turned into machine code: matched as before, by the interpreter alone.
    pcre_free_study(extra);
    extra = nullptr;
  }
  return extra;
}

void cached_pattern_free(cached_pattern* entry) {
  if (entry->extra) pcre_free_study(entry->extra);
  if (entry->code) pcre_free(entry->code);
  entry->extra = nullptr;
  entry->code = nullptr;
}

// The cached entry of the parts (its code owned by the cache), or NULL when the pattern does
// not compile.
const cached_pattern* pattern_compiled(const pattern_parts& parts) {
  const int options = parts.options & 0xFFF;
  cached_pattern* oldest = &pattern_cache[0];
  for (cached_pattern& entry : pattern_cache) {
    if (entry.code && entry.options == options && entry.expression == parts.expression) {
      entry.used = ++pattern_cache_clock;
      return &entry;
    }
    if (!entry.code || (oldest->code && entry.used < oldest->used)) oldest = &entry;
  }
  const char* error = nullptr;
  int error_offset = 0;
  pcre* code = pcre_compile(parts.expression.c_str(), options, &error, &error_offset, nullptr);
  if (!code) return nullptr;
  cached_pattern_free(oldest);
  oldest->code = code;
  oldest->extra = pattern_machine_code(code, parts.expression);
  oldest->options = options;
  oldest->expression = parts.expression;
  oldest->used = ++pattern_cache_clock;
  return oldest;
}

// One match attempt from `start`. The machine code runs on a small stack of its own; when a
// match needs more (deep backtracking on a long text), or when it gives up where the
// interpreter counts its steps otherwise, the interpreter matches again and its answer counts.
int pattern_exec(const cached_pattern* pattern, const char* text, int length, int start,
                 int* vector) {
  if (pattern->extra && regex_machine_code) {
    int rc = pcre_exec(pattern->code, pattern->extra, text, length, start, 0, vector, VECTOR_SIZE);
    if (rc >= 0 || rc == PCRE_ERROR_NOMATCH) return rc;
  }
  return pcre_exec(pattern->code, nullptr, text, length, start, 0, vector, VECTOR_SIZE);
}

void slot_free(int i) {
  line_list_free(regex_slots[i]);
  regex_slots[i] = nullptr;
}

// Frees the sets of a name and closes the gaps, so the used slots are 0, 1, 2 ... in the
// order they were stored.
void slots_drop_name(const char* name) {
  for (int i = 0; i < REGEX_SLOTS; i++)
    if (regex_slots[i] && regex_slots[i]->text && !_stricmp(regex_slots[i]->text, name)) slot_free(i);
  int to = 0;
  for (int i = 0; i < REGEX_SLOTS; i++) {
    if (!regex_slots[i]) continue;
    line_list* set = regex_slots[i];
    regex_slots[i] = nullptr;
    regex_slots[to++] = set;
  }
}

// Keeps a set that holds captured texts; the oldest set gives way when all slots are used.
void slots_store(line_list* set) {
  if (!set || !set->next) {
    line_list_free(set);
    return;
  }
  for (int i = 0; i < REGEX_SLOTS; i++) {
    if (!regex_slots[i]) {
      regex_slots[i] = set;
      return;
    }
  }
  slot_free(0);
  memmove(regex_slots, regex_slots + 1, sizeof(line_list*) * (REGEX_SLOTS - 1));
  regex_slots[REGEX_SLOTS - 1] = set;
}

// Adds the captured groups 1, 2 ... of a match whose range lies in the subject.
line_list* set_add_groups(line_list* set, const char* subject, int length, const int* vector,
                          int pairs) {
  char text[TEXT_MAX];
  for (int g = 1; g < pairs; g++) {
    int start = vector[2 * g], end = vector[2 * g + 1];
    if (start < 0 || end < start || end > length) continue;
    size_t n = static_cast<size_t>(end - start);
    if (n > CAPTURE_MAX) n = CAPTURE_MAX;
    memcpy(text, subject + start, n);
    text[n] = 0;
    line_list* head = line_list_insert(set, text, LINE_APPEND, start);
    if (!head) break;
    set = head;
  }
  return set;
}

// The result being built: cut at `limit` characters.
struct bounded_text {
  std::string text;
  size_t limit;
  void add(const char* p, size_t n) {
    if (text.size() >= limit) return;
    if (n > limit - text.size()) n = limit - text.size();
    text.append(p, n);
  }
};

// Appends the expansion of the substitution text for one match. 1 when the whole text was
// expanded, 0 when a "$" or "\" that names nothing ended it (the replacement then does not
// count).
int substitution_expand(const char* sub, const char* subject, int length, const int* vector,
                        int pairs, bounded_text* out) {
  for (const char* p = sub; *p;) {
    if (*p != '$' && *p != '\\') {
      out->add(p++, 1);
      continue;
    }
    const char* q = p + 1;
    long group;
    if (*q >= '0' && *q <= '9') {
      group = 0;
      for (; *q >= '0' && *q <= '9'; q++)
        if (group < 1000) group = group * 10 + (*q - '0');
    } else if (*q == '&') {
      q++;
      group = 0;
      if (*q >= '0' && *q <= '9') {
        q++;  // the first digit after "&" is skipped; the rest name the group
        for (; *q >= '0' && *q <= '9'; q++)
          if (group < 1000) group = group * 10 + (*q - '0');
      }
    } else {
      return 0;
    }
    if (group < pairs) {
      int start = vector[2 * group], end = vector[2 * group + 1];
      if (start >= 0 && end >= start && end <= length)
        out->add(subject + start, static_cast<size_t>(end - start));
    }
    p = q;
  }
  return 1;
}

}  // namespace

line_list* regex_result_set(const char* name) {
  if (!name || !*name) name = "default";
  for (int i = 0; i < REGEX_SLOTS; i++)
    if (regex_slots[i] && regex_slots[i]->text && !_stricmp(regex_slots[i]->text, name))
      return regex_slots[i];
  return nullptr;
}

void regex_free_all(int) {
  for (int i = 0; i < REGEX_SLOTS; i++) slot_free(i);
}

int regex_match(HWND, const char* pattern, char* text, size_t size, const char* substitution,
                const char* name, size_t limit) {
  if (!text) return 0;
  if (!name || !*name) name = "default";
  slots_drop_name(name);
  line_list* set = line_list_insert(nullptr, name, LINE_APPEND, 0);

  pattern_parts parts = pattern_split(pattern);
  const cached_pattern* code = pattern_compiled(parts);
  if (!code) {
    line_list_free(set);
    return PCRE_ERROR_NULL;  // what the match call reports for a pattern that did not compile
  }
  const bool global = (parts.options & REGEX_GLOBAL) != 0;
  const int length = static_cast<int>(strlen(text));
  int vector[VECTOR_SIZE];
  int count = 0;
  int result = 0;
  for (int start = 0; start <= length;) {
    int rc = pattern_exec(code, text, length, start, vector);
    if (rc == PCRE_ERROR_NOMATCH) break;
    if (rc < 0) {
      result = rc;
      break;
    }
    if (rc == 0) rc = VECTOR_PAIRS;
    count++;
    if (set) set = set_add_groups(set, text, length, vector, rc);
    if (!global) break;
    start = vector[1] > vector[0] ? vector[1] : vector[1] + 1;
  }
  if (result >= 0) result = count;

  if (result > 0 && substitution) {
    bounded_text out;
    out.limit = size ? (limit < size - 1 ? limit : size - 1) : 0;
    int replaced = 0;
    int copied = 0;  // the subject up to here is in the result
    for (int start = 0; start <= length;) {
      int rc = pattern_exec(code, text, length, start, vector);
      if (rc < 0) break;
      if (rc == 0) rc = VECTOR_PAIRS;
      out.add(text + copied, static_cast<size_t>(vector[0] - copied));
      replaced += substitution_expand(substitution, text, length, vector, rc, &out);
      copied = vector[1];
      if (!global) break;
      start = vector[1] > vector[0] ? vector[1] : vector[1] + 1;
    }
    out.add(text + copied, static_cast<size_t>(length - copied));
    if (size) {
      memcpy(text, out.text.data(), out.text.size());
      text[out.text.size()] = 0;
    }
    result = replaced;
  }
  slots_store(set);
  return result;
}

// ---------------------------------------------------------------- identifiers

namespace {

int finish(line_list* first, line_list* word, int r) {
  if (r == 2) identifier_params_drop(first, word);
  return r;
}

}  // namespace

int id_regex(ID_HANDLER_ARGS) {
  int r = id_params_step(window, first, word, work_a, work_b, 3, 2, 3);
  if (r != ID_STEP_COMPUTE) return r;
  int named = word->w2 == 3;
  const char* name = named ? identifier_param_text(word, 1) : nullptr;
  char subject[IDENTIFIER_BUFFER_SIZE];
  str_copy(subject, identifier_param_text(word, 1 + named), IDENTIFIER_VALUE_MAX + 1);
  int matches = regex_match(run ? run->window : window, identifier_param_text(word, 2 + named),
                            subject, sizeof subject, nullptr, name);
  snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%d", matches);
  return finish(first, word, 2);
}

int id_regml(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 2, 1, 2);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  int named = word->w2 == 2;
  line_list* set = regex_result_set(named ? identifier_param_text(word, 1) : nullptr);
  long n = id_read_long(identifier_param_text(word, 1 + named));
  if (n <= 0) {
    snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%d", set ? line_list_count(set) - 1 : 0);
    return finish(first, word, 2);
  }
  if (!set) return finish(first, word, 2);
  line_list* node = set->next;
  for (long i = 1; node && i < n; i++) node = node->next;
  if (!node) return finish(first, word, 2);
  const char* property = identifier_property(word);
  if (property && !_stricmp(property, "pos"))
    snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%ld", static_cast<long>(node->tag) + 1);
  else
    str_copy(result, node->text ? node->text : "", IDENTIFIER_VALUE_MAX + 1);
  return finish(first, word, 2);
}

int id_regsub(ID_HANDLER_ARGS) {
  if (!word->w2) {
    int r = id_params_step(window, first, word, work_a, work_b, 5, 4, 5);
    // The last parameter names the variable: it is taken as written, never evaluated.
    if (r == 1 && word->w2 >= 4 && word->w2 <= 5) {
      line_list* variable = identifier_param(word, static_cast<int>(word->w2));
      variable->w3 = 1;
      variable->tag = WORD_VALUE;
    }
    return r;
  }
  int r = id_params_step(window, first, word, work_a, work_b, 5, 4, 5);
  if (r != ID_STEP_COMPUTE) return r;
  int named = word->w2 == 5;
  const char* name = named ? identifier_param_text(word, 1) : nullptr;
  const char* variable = identifier_param_text(word, 4 + named);
  char subject[IDENTIFIER_BUFFER_SIZE];
  str_copy(subject, identifier_param_text(word, 1 + named), IDENTIFIER_VALUE_MAX + 1);
  int count = regex_match(run ? run->window : window, identifier_param_text(word, 2 + named),
                          subject, sizeof subject, identifier_param_text(word, 3 + named), name,
                          IDENTIFIER_VALUE_MAX);
  if (count >= 0 && variable[0] == '%' && variable[1]) {
    var_set(window, variable, subject, nullptr, 0, VAR_SET, 0, 0, run ? run->locals : nullptr);
  }
  snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%d", count);
  return finish(first, word, 2);
}
