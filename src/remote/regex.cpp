#include "remote/regex.h"

#include <pcre.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/argv.h"
#include "core/util.h"
#include "script/id_text.h"
#include "script/variables.h"

line_list* regex_slots[REGEX_SLOTS];
bool regex_machine_code = true;

namespace {

constexpr int VECTOR_SIZE = 99;  // 33 pairs of offsets (and the library's work third)
constexpr int VECTOR_PAIRS = VECTOR_SIZE / 3;

// The expression is `length` bytes of the pattern text (not ended there).
struct pattern_parts {
  const char* expression = "";
  size_t length = 0;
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
  const bool delimited = *p == delimiter;
  if (delimited) p++;
  const char* last = nullptr;
  const char* end = p;
  for (; *end; end++)
    if (*end == delimiter) last = end;
  parts.expression = p;
  parts.length = static_cast<size_t>(end - p);
  // Without a delimiter at the start, or without a closing one, the text is the expression.
  if (!delimited || !last) return parts;
  parts.length = static_cast<size_t>(last - p);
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

// The machine code of every pattern runs on this stack of its own (the library's default is
// 32 KB on the thread's stack, which nested groups on a long text soon fill). It is reserved
// once and grows as a match needs it.
constexpr int MACHINE_STACK_START = 32 * 1024;
constexpr int MACHINE_STACK_MAX = 1024 * 1024;
pcre_jit_stack* machine_stack = nullptr;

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
  if (extra) {
    if (!machine_stack) machine_stack = pcre_jit_stack_alloc(MACHINE_STACK_START, MACHINE_STACK_MAX);
    if (machine_stack) pcre_assign_jit_stack(extra, nullptr, machine_stack);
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
    if (entry.code && entry.options == options && entry.expression.size() == parts.length &&
        memcmp(entry.expression.data(), parts.expression, parts.length) == 0) {
      entry.used = ++pattern_cache_clock;
      return &entry;
    }
    if (!entry.code || (oldest->code && entry.used < oldest->used)) oldest = &entry;
  }
  std::string expression(parts.expression, parts.length);
  const char* error = nullptr;
  int error_offset = 0;
  pcre* code = pcre_compile(expression.c_str(), options, &error, &error_offset, nullptr);
  if (!code) return nullptr;
  cached_pattern_free(oldest);
  oldest->code = code;
  oldest->extra = pattern_machine_code(code, expression);
  oldest->options = options;
  oldest->expression = std::move(expression);
  oldest->used = ++pattern_cache_clock;
  return oldest;
}

// The library's interpreter calls itself once for each level of backtracking, on the stack
// of the thread that matches. How deep it may go from here: what is left of this thread's
// stack, less room for the library's own calls and for the system, in frames of the size
// the library reports for itself (with some to spare).
unsigned long interpreter_depth_limit() {
  static long frame = 0;
  if (!frame) {
    // The library's own measure of one level: asked with no pattern and these two numbers.
    int measured = pcre_exec(nullptr, nullptr, nullptr, -999, -999, 0, nullptr, 0);
    frame = measured < 0 ? -static_cast<long>(measured) : 0;
    if (frame < 256) frame = 1024;  // no measure: a generous guess
    frame += frame / 4;
  }
  const size_t reserve = 128 * 1024;
  char here = 0;
  MEMORY_BASIC_INFORMATION block;
  if (!VirtualQuery(&here, &block, sizeof block) || !block.AllocationBase) return 100;
  const size_t room = static_cast<size_t>(&here - static_cast<char*>(block.AllocationBase));
  if (room <= reserve) return 1;
  return static_cast<unsigned long>((room - reserve) / static_cast<size_t>(frame));
}

// One match attempt from `start`. The machine code runs on a stack of its own; when a match
// needs more than it holds, or when it gives up where the interpreter counts its steps
// otherwise, the interpreter matches again and its answer counts. The interpreter goes no
// deeper than the stack allows: a match that would need more gives the library's error
// for it (PCRE_ERROR_RECURSIONLIMIT), never an overflow of the stack.
int pattern_exec(const cached_pattern* pattern, const char* text, int length, int start,
                 int* vector) {
  if (pattern->extra && regex_machine_code) {
    int rc = pcre_exec(pattern->code, pattern->extra, text, length, start, 0, vector, VECTOR_SIZE);
    if (rc >= 0 || rc == PCRE_ERROR_NOMATCH) return rc;
  }
  pcre_extra limits;
  memset(&limits, 0, sizeof limits);
  limits.flags = PCRE_EXTRA_MATCH_LIMIT_RECURSION;
  limits.match_limit_recursion = interpreter_depth_limit();
  return pcre_exec(pattern->code, &limits, text, length, start, 0, vector, VECTOR_SIZE);
}

void slot_free(int i) {
  line_list_free(regex_slots[i]);
  regex_slots[i] = nullptr;
}

// Takes the sets of a name out of the slots and closes the gaps, so the used slots are 0, 1,
// 2 ... in the order they were stored. Returns the name's set (for its nodes to be used again).
line_list* slots_take_name(const char* name) {
  line_list* taken = nullptr;
  int to = 0;
  for (int i = 0; i < REGEX_SLOTS; i++) {
    line_list* set = regex_slots[i];
    if (!set) continue;
    regex_slots[i] = nullptr;
    if (set->text && !str_nocase_compare(set->text, name)) {
      line_list_free(taken);  // a name has one set; a second would only be freed
      taken = set;
      continue;
    }
    regex_slots[to++] = set;
  }
  return taken;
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

// A result set being built. The nodes of the set the name had before are used again, in
// order, where their text blocks hold the new text, so that matching in a loop does not
// allocate and free them each time; the others are freed. A node's w2 keeps the size of its
// text block once it has been used again (until then the block holds at least its text).
struct set_builder {
  line_list* set = nullptr;    // the nodes so far (NULL when the first could not be made)
  line_list* spare = nullptr;  // nodes of the old set not used yet
  bool failed = false;         // a node could not be made: the rest of this match is left out

  // Appends `n` bytes of `text` (cut to what a node keeps), tagged.
  void add(const char* text, size_t n, intptr_t tag) {
    if (n > static_cast<size_t>(LINE_TEXT_MAX)) n = LINE_TEXT_MAX;
    line_list* node = spare;
    if (node) {
      spare = line_list_unlink(spare, node);
      size_t block = node->w2     ? static_cast<size_t>(node->w2)
                     : node->text ? strlen(node->text) + 1
                                  : 0;
      if (n < block) {
        node->w2 = static_cast<intptr_t>(block);
        memcpy(node->text, text, n);
        node->text[n] = 0;
        node->tag = tag;
        node->prev = node;  // a chain of one
        set = line_list_splice(set, nullptr, node);
        return;
      }
      line_list_free(node);
    }
    char copy[LINE_TEXT_MAX + 1];
    memcpy(copy, text, n);
    copy[n] = 0;
    line_list* head = line_list_insert(set, copy, LINE_APPEND, tag);
    if (head)
      set = head;
    else
      failed = true;
  }

  // The set, with the old nodes that were not needed freed.
  line_list* finish() {
    line_list_free(spare);
    spare = nullptr;
    return set;
  }
};

// Adds the captured groups 1, 2 ... of a match whose range lies in the subject.
void set_add_groups(set_builder* builder, const char* subject, int length, const int* vector,
                    int pairs) {
  builder->failed = false;
  for (int g = 1; g < pairs && !builder->failed; g++) {
    int start = vector[2 * g], end = vector[2 * g + 1];
    if (start < 0 || end < start || end > length) continue;
    builder->add(subject + start, static_cast<size_t>(end - start), start);
  }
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

namespace {

// Matches the `length` bytes of `text` and keeps the captured texts under `name`. With a
// substitution, the result text is written to `out_text` (`size` bytes; it may be `text`)
// once the subject has been read. Returns what regex_match returns.
int match_text(const char* pattern, const char* text, int length, const char* name,
               const char* substitution, char* out_text, size_t size, size_t limit) {
  if (!name || !*name) name = "default";
  set_builder builder;
  builder.spare = slots_take_name(name);
  builder.add(name, strlen(name), 0);
  const bool keep = builder.set != nullptr;

  pattern_parts parts = pattern_split(pattern);
  const cached_pattern* code = pattern_compiled(parts);
  if (!code) {
    line_list_free(builder.finish());
    return PCRE_ERROR_NULL;  // what the match call reports for a pattern that did not compile
  }
  const bool global = (parts.options & REGEX_GLOBAL) != 0;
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
    if (keep) set_add_groups(&builder, text, length, vector, rc);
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
      memcpy(out_text, out.text.data(), out.text.size());
      out_text[out.text.size()] = 0;
    }
    result = replaced;
  }
  slots_store(builder.finish());
  return result;
}

}  // namespace

int regex_match(HWND, const char* pattern, char* text, size_t size, const char* substitution,
                const char* name, size_t limit) {
  if (!text) return 0;
  return match_text(pattern, text, static_cast<int>(strlen(text)), name, substitution, text, size,
                    limit);
}

// ---------------------------------------------------------------- identifiers

namespace {

int finish(line_list* first, line_list* word, int r) {
  if (r == 2) identifier_params_drop(first, word);
  return r;
}

}  // namespace

int id_regex(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 3, 2, 3);
  if (r != ID_STEP_COMPUTE) return r;
  int named = word->w2 == 3;
  const char* name = named ? identifier_param_text(word, 1) : nullptr;
  // The subject is read where it is, as far as a value goes.
  const char* subject = identifier_param_text(word, 1 + named);
  if (!subject) subject = "";
  int matches = match_text(identifier_param_text(word, 2 + named), subject,
                           static_cast<int>(strnlen(subject, IDENTIFIER_VALUE_MAX)), name,
                           nullptr, nullptr, 0, 0);
  whole_number_text(matches, result);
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
  whole_number_text(count, result);
  return finish(first, word, 2);
}
