#include "script/identifier.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "core/argv.h"
#include "core/app.h"
#include "core/script_events.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "script/alias.h"
#include "script/command.h"
#include "script/id_state.h"
#include "script/id_system.h"
#include "script/id_text.h"
#include "script/id_window.h"
#include "script/identifier_names.h"
#include "script/variables.h"
#include "ui/colours.h"
#include "ui/popup_menu.h"

char identifier_alias_property[IDENTIFIER_VALUE_MAX + 1] = "";
char identifier_ifmatch[IDENTIFIER_VALUE_MAX + 1] = "";

// String-table ids (res/strings_identifier.rc).
enum {
  STR_ID_EVALUATION = 1101,
  STR_ID_TOO_FEW = 1102,
  STR_ID_TOO_MANY = 1103,
  STR_ID_INVALID_PARAMETERS = 1104,
  STR_ID_BOUNDS = 1105,
  STR_ID_MEMORY = 1106,
  STR_ID_TOO_LONG = 1107,
  STR_ID_LOCKED = 1108,
  STR_ID_INVALID_FORMAT = 1109,
  STR_BREAK_EVALUATION = 1111,
};

// Limits of one evaluation.
constexpr int EVAL_DEPTH_MAX = 100;
// The stack an evaluation leaves for what it calls: one that nests deeper than this allows
// (parameters nested in parameters at every level of aliases calling aliases) fails as one
// past the depth limit does, in place of overflowing the stack.
constexpr size_t EVAL_STACK_RESERVE = 384 * 1024;
constexpr long EVAL_STEPS_MAX = 100000;
constexpr int EVAL_PASSES_MAX = 200;
constexpr int BREAK_TEST_INTERVAL = 25;
// The marker that stands for "$*" until the executor repeats the command.
static const char* const STAR_MARKER = "`~$*";

// Private node words of the word list (beside those listed in the header):
//   w5   negate mark: "!" before a $ or % word of a condition
//   w9   required mark: "$$name" - an empty value stops the command
//   w10  parameter mark: the word is a parameter of the identifier before it
//   w11  prefix character kept in front of the value ("#" of "#$1", "=" of "=$nick")
#define W_NEGATE w5
#define W_REQUIRED w9
#define W_PARAMETER w10
#define W_PREFIX w11
#define W_CAPACITY w12

static int break_counter = 0;
// The definition line of the alias being run as an identifier ($isid), or NULL.
static const line_list* isid_alias = nullptr;

static inline char lower_of(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c; }

// ---------------------------------------------------------------- errors

int identifier_error(int kind, const char* identifier) {
  int id;
  switch (kind) {
    case IDERR_EVALUATION: id = STR_ID_EVALUATION; break;
    case IDERR_TOO_FEW: id = STR_ID_TOO_FEW; break;
    case IDERR_TOO_MANY: id = STR_ID_TOO_MANY; break;
    case IDERR_INVALID_PARAMETERS: id = STR_ID_INVALID_PARAMETERS; break;
    case IDERR_BOUNDS: id = STR_ID_BOUNDS; break;
    case IDERR_MEMORY: id = STR_ID_MEMORY; break;
    case IDERR_TOO_LONG: id = STR_ID_TOO_LONG; break;
    case IDERR_LOCKED: id = STR_ID_LOCKED; break;
    default: id = STR_ID_INVALID_FORMAT; break;
  }
  char name[TEXT_MAX];
  str_copy(name, identifier ? identifier : "", sizeof name);
  // The identifier's own text: up to its first blank, without its parameters.
  name[strcspn(name, " (")] = 0;
  snprintf(error_text, TEXT_MAX, "%s%s", string_table_get(id), name);
  return 0;
}


// ---------------------------------------------------------------- words

// Replaces a word's text (cut at IDENTIFIER_VALUE_MAX). 0 when memory ran out.
static int word_text_set(line_list* word, const char* text) {
  size_t len = strnlen(text, IDENTIFIER_VALUE_MAX);
  // A text that fits the block there stays in it (the text may lie inside it).
  if (word->text && ((size_t)word->W_CAPACITY > len || len <= strlen(word->text))) {
    memmove(word->text, text, len);
    word->text[len] = 0;
    return 1;
  }
  char* copy = (char*)line_list_alloc(len + 10, 1);
  if (!copy) return 0;
  memcpy(copy, text, len);
  free(word->text);
  word->text = copy;
  word->W_CAPACITY = (intptr_t)(len + 10);
  return 1;
}

// Nodes of freed word lists with their text blocks, for the next lists cut.
struct spare_word {
  line_list* node;
  size_t capacity;  // of node->text
};
static spare_word spare_words[512];
static int spare_word_count = 0;

void identifier_words_free(line_list* words) {
  while (words) {
    line_list* next = words->next;
    if (spare_word_count < (int)(sizeof spare_words / sizeof spare_words[0]) && words->text) {
      free(words->text2);
      size_t capacity = words->W_CAPACITY ? (size_t)words->W_CAPACITY : strlen(words->text) + 1;
      spare_words[spare_word_count++] = {words, capacity};
    } else {
      free(words->text);
      free(words->text2);
      free(words);
    }
    words = next;
  }
}

// Takes a word out of its list (as line_list_remove does) into the spare ones; the new head.
static line_list* word_remove(line_list* head, line_list* node) {
  if (!head) return nullptr;
  if (!node) return head;
  head = line_list_unlink(head, node);
  identifier_words_free(node);
  return head;
}

// A word node holding `text` (length n), from the spare ones when there are; NULL when memory
// ran out.
static line_list* word_node_make(const char* text, size_t n) {
  if (!spare_word_count) {
    line_list* node = line_list_insert(nullptr, text, LINE_APPEND, 0);
    if (node) node->next = node->prev = nullptr;
    return node;
  }
  spare_word spare = spare_words[--spare_word_count];
  line_list* node = spare.node;
  char* block = node->text;
  size_t capacity = spare.capacity;
  memset(node, 0, sizeof *node);
  if (capacity <= n) {
    size_t size = n + 10;
    char* larger = (char*)line_list_alloc(size, 1);
    if (!larger) {
      free(block);
      free(node);
      return nullptr;
    }
    free(block);
    block = larger;
    capacity = size;
  }
  memcpy(block, text, n);
  block[n] = 0;
  node->text = block;
  node->W_CAPACITY = (intptr_t)capacity;
  return node;
}

// A detached one-node list holding text.
static line_list* word_new(const char* text) { return line_list_insert(nullptr, text, LINE_APPEND, 0); }

// The value of a negated condition word.
static const char* negated_value(const char* value) {
  const char* p = value;
  if (*p == '-' || *p == '+') p++;
  int digits = 0, points = 0, number = *p != 0;
  for (; *p && number; p++) {
    if (*p >= '0' && *p <= '9')
      digits++;
    else if (*p == '.' && !points)
      points++;
    else
      number = 0;
  }
  if (number && digits) return strtold(value, nullptr) == 0 ? "1" : "0";
  if (!value[0]) return "$true";
  if (!strcmp(value, "$false")) return "$true";
  if (!strcmp(value, "$true")) return "$false";
  return "";
}

// Makes a word a value, applying its prefix, negate and required marks. 0 fails the line:
// no memory (error 8) or an empty value where one was required (no message).
static int word_set_value(line_list* word, const char* value) {
  char buffer[IDENTIFIER_VALUE_MAX + 2];
  if (word->W_REQUIRED && !value[0]) return 0;
  if (word->W_NEGATE) value = negated_value(value);
  if (word->W_PREFIX) {
    buffer[0] = (char)word->W_PREFIX;
    str_copy(buffer + 1, value, sizeof buffer - 1);
    value = buffer;
  }
  if (value != word->text && !word_text_set(word, value))
    return identifier_error(IDERR_MEMORY, word->text);
  word->W_NEGATE = word->W_REQUIRED = word->W_PREFIX = 0;
  word->tag = WORD_VALUE;
  return 1;
}

// Appends a word holding text (cut at LINE_TEXT_MAX) as line_list_insert would, from the
// spare nodes when there are; the new head, or NULL when memory ran out (the list stays).
static line_list* word_append(line_list* words, const char* text, intptr_t tag) {
  line_list* node = word_node_make(text, strnlen(text, LINE_TEXT_MAX));
  if (!node) return nullptr;
  node->tag = tag;
  if (!words) {
    node->prev = node;
    return node;
  }
  node->prev = words->prev;
  words->prev->next = node;
  words->prev = node;
  return words;
}

line_list* identifier_words_make(const char* text, int* failed) {
  if (failed) *failed = 0;
  line_list* words = nullptr;
  const char* p = text ? text : "";
  char word[LINE_TEXT_MAX + 1];
  int first = 1;
  while (*p) {
    while (*p == ' ') p++;
    if (!*p) break;
    size_t n = 0;
    while (p[n] && p[n] != ' ') n++;
    size_t kept = n < LINE_TEXT_MAX ? n : LINE_TEXT_MAX;
    memcpy(word, p, kept);
    word[kept] = 0;
    line_list* head = word_append(words, word, WORD_PENDING);
    if (!head) {
      identifier_words_free(words);
      if (failed) *failed = 1;
      return nullptr;
    }
    words = head;
    words->prev->w8 = first ? 0 : 1;
    first = 0;
    p += n;
  }
  return words;
}

int identifier_words_join(const line_list* words, char* out, size_t size, size_t* length) {
  if (length) *length = 0;
  if (!size) return 0;
  size_t len = 0;
  for (const line_list* w = words; w; w = w->next) {
    const char* text = w->text ? w->text : "";
    size_t n = strlen(text);
    bool blank = w->w8 && w != words;
    if (len + n + (blank ? 1 : 0) > size - 1) {
      // Cut: as much as fits.
      if (blank && len < size - 1) out[len++] = ' ';
      size_t room = size - 1 - len;
      if (n > room) n = room;
      memcpy(out + len, text, n);
      len += n;
      out[len] = 0;
      if (length) *length = len;
      return 0;
    }
    if (blank) out[len++] = ' ';
    memcpy(out + len, text, n);
    len += n;
  }
  out[len] = 0;
  if (length) *length = len;
  return 1;
}

// ---------------------------------------------------------------- parameters

int identifier_params_ready(const line_list* word) {
  const line_list* p = word->next;
  for (intptr_t i = 0; i < word->w2 && p; i++, p = p->next)
    if (p->tag != WORD_VALUE) return 0;
  return 1;
}

line_list* identifier_param(const line_list* word, int n) {
  if (n < 1 || n > word->w2) return nullptr;
  line_list* p = word->next;
  for (int i = 1; i < n && p; i++) p = p->next;
  return p;
}

const char* identifier_param_text(const line_list* word, int n) {
  const line_list* p = identifier_param(word, n);
  return p && p->text ? p->text : "";
}

void identifier_params_drop(line_list* first, line_list* word) {
  while (word->w2 > 0 && word->next && word->next->W_PARAMETER) {
    first = word_remove(first, word->next);
    word->w2--;
  }
  word->w2 = 0;
}

const char* identifier_property(const line_list* word) {
  if (!word->text) return nullptr;
  const char* close = strrchr(word->text, ')');
  const char* from = close ? close : word->text;
  const char* dot = strrchr(from, '.');
  return dot && dot[1] ? dot + 1 : nullptr;
}

// One parameter being collected. The texts of all the parameters of a split follow each
// other in one buffer, each ended by a zero byte, so that a split allocates no block per
// parameter.
struct param_build {
  size_t start;      // offset of its text in the split's buffer
  size_t len;
  int too_long;
  int all_literal;   // every word it came from is literal
  int all_values;    // every word it came from is a value
};

// The parameters of one split: at most 99 of them, and their texts.
struct param_split {
  param_build params[100];
  std::string text;
};

static void param_start(param_split* split, int n) {
  param_build* p = &split->params[n];
  if (n > 0) split->text.push_back(0);  // ends the text of the one before
  p->start = split->text.size();
  p->len = 0;
  p->too_long = 0;
  p->all_literal = 1;
  p->all_values = 1;
}

// Adds a character that comes from the word `source` (`word` is the identifier's own word,
// whose text is raw): the parameter is literal (or a value) only when all its characters come
// from literal (or already evaluated) words.
static void param_put(param_split* split, int n, char c, const line_list* source,
                      const line_list* word) {
  param_build* p = &split->params[n];
  if (c != ' ') {
    if (source == word) {
      p->all_literal = 0;
      p->all_values = 0;
    } else {
      if (!source->w3) p->all_literal = 0;
      if (source->tag != WORD_VALUE && !source->w3) p->all_values = 0;
    }
  }
  if (p->len >= IDENTIFIER_VALUE_MAX) {
    p->too_long = 1;
    return;
  }
  split->text.push_back(c);
  p->len++;
}

// The text of a parameter, leading and trailing blanks removed (the split's text must be
// complete: every parameter ended by its zero byte).
static const char* param_trimmed(param_split* split, int n) {
  char* t = &split->text[split->params[n].start];
  size_t len = split->params[n].len;
  while (len && *t == ' ') {
    t++;
    len--;
  }
  while (len && t[len - 1] == ' ') t[--len] = 0;
  return t;
}

int identifier_params_split(HWND, line_list* first, line_list* word, char*, char*, int max) {
  const char* open = strchr(word->text, '(');
  if (!open) return identifier_error(IDERR_EVALUATION, word->text);
  if (max < 1) max = 1;
  int unlimited = max >= 99;

  param_split split;
  split.text.reserve(strlen(open) + 16);
  int count = 0;
  param_start(&split, 0);
  int depth = 1;
  line_list* source = word;
  const char* p = open + 1;
  const char* after_close = nullptr;  // text after the closing ")" in `source`
  int failed = 0;
  for (;;) {
    for (; *p; p++) {
      char c = *p;
      if (c == '(') {
        depth++;
      } else if (c == ')') {
        if (--depth == 0) {
          after_close = p + 1;
          break;
        }
      } else if (c == ',' && depth == 1 && (unlimited || count + 1 < max)) {
        if (count + 1 >= 99) {
          failed = IDERR_TOO_MANY;
          break;
        }
        count++;
        param_start(&split, count);
        continue;
      }
      param_put(&split, count, c, source, word);
    }
    if (after_close || failed) break;
    // The parameters run on through the following word.
    if (!source->next) {
      failed = IDERR_EVALUATION;  // no closing parenthesis
      break;
    }
    source = source->next;
    param_put(&split, count, ' ', source, word);
    p = source->text;
  }
  if (!failed)
    for (int i = 0; i <= count; i++)
      if (split.params[i].too_long) failed = IDERR_EVALUATION;
  if (failed) return identifier_error(failed, word->text);
  split.text.push_back(0);  // ends the last parameter

  // The identifier word keeps its name, "()" and the property; other text after the
  // closing parenthesis becomes a word of its own, joined without a blank.
  char name_text[IDENTIFIER_VALUE_MAX + 2];
  size_t name_len = (size_t)(open - word->text);
  const char* rest = after_close;
  const char* property = (*rest == '.') ? rest : "";
  const char* trailing = (*rest == '.') ? "" : rest;
  size_t at = 0;
  auto put = [&](const char* text, size_t n) {
    if (n > sizeof name_text - 1 - at) n = sizeof name_text - 1 - at;
    memcpy(name_text + at, text, n);
    at += n;
  };
  put(word->text, name_len);
  put("()", 2);
  put(property, strlen(property));
  name_text[at] = 0;

  line_list* chain = nullptr;
  for (int i = 0; i <= count && !failed; i++) {
    line_list* head = word_append(chain, param_trimmed(&split, i), WORD_PENDING);
    if (!head) {
      failed = IDERR_MEMORY;
      break;
    }
    chain = head;
    line_list* node = chain->prev;
    node->W_PARAMETER = 1;
    if (split.params[i].all_literal) node->w3 = 1;
    if (split.params[i].all_literal || split.params[i].all_values) node->tag = WORD_VALUE;
  }
  line_list* trailing_word = nullptr;
  if (!failed && *trailing) {
    trailing_word = word_new(trailing);
    if (!trailing_word) failed = IDERR_MEMORY;
    else trailing_word->tag = source->w3 ? WORD_VALUE : WORD_PENDING;
  }
  if (!failed && !word_text_set(word, name_text)) failed = IDERR_MEMORY;
  if (failed) {
    line_list_free(chain);
    line_list_free(trailing_word);
    return identifier_error(failed, word->text);
  }
  // Take out the words the parameters came from, then put the parameters in.
  line_list* after = source->next;
  if (source != word) {
    line_list* w = word->next;
    while (w != after) {
      line_list* next = w->next;
      first = word_remove(first, w);
      w = next;
    }
  }
  chain->prev->w6 = 1;
  word->w2 = count + 1;
  word->w4 = *property ? 1 : 0;
  if (trailing_word) first = line_list_splice(first, after, trailing_word);
  line_list_splice(first, trailing_word ? trailing_word : after, chain);
  return 1;
}

// ---------------------------------------------------------------- the compare chain

// The installed table, and the entries of each first letter "a" to "z" in table order with
// what their matching needs of their names.
enum { ENTRY_PREFIX, ENTRY_SCRIPT, ENTRY_EXACT };
struct entry_key {
  int index;
  size_t length;  // of the entry's name
  int kind;       // ENTRY_PREFIX: a name ending in "(", "=" or "."; ENTRY_SCRIPT; ENTRY_EXACT
};
static const identifier_entry* id_table = nullptr;
static std::vector<entry_key> id_by_letter[26];

void identifier_table_install(const identifier_entry* table, int count) {
  id_table = table;
  for (std::vector<entry_key>& letter : id_by_letter) letter.clear();
  for (int i = 0; table && i < count; i++) {
    const char* name = table[i].name;
    char first = name[0];
    if (first < 'a' || first > 'z') continue;
    size_t n = strlen(name);
    char last = name[n - 1];
    int kind = last == '(' || last == '=' || last == '.' ? ENTRY_PREFIX
               : !str_nocase_compare(name, "script")       ? ENTRY_SCRIPT
                                                            : ENTRY_EXACT;
    id_by_letter[first - 'a'].push_back({i, n, kind});
  }
}

// The entry the text after "$" names: a name ending in "(", "=" or "." matches what begins
// with it; "$script" is matched as a prefix ($scriptline, $scriptdir: the handler reads the
// rest) when no "(" follows; any other matches the text up to its first "." when the text
// holds no "(".
static const identifier_entry* chain_find(const char* name) {
  char c = lower_of(name[0]);
  if (c < 'a' || c > 'z') return nullptr;
  int has_paren = -1;       // measured when an entry needs it
  size_t before_dot = 0;
  for (const entry_key& key : id_by_letter[c - 'a']) {
    const identifier_entry* e = &id_table[key.index];
    if (key.kind == ENTRY_PREFIX) {
      if (!str_nocase_compare_n(name, e->name, key.length)) return e;
      continue;
    }
    if (has_paren < 0) {
      has_paren = strchr(name, '(') != nullptr;
      before_dot = strcspn(name, ".");
    }
    if (key.kind == ENTRY_SCRIPT) {
      if (!str_nocase_compare_n(name, "script", 6) && !has_paren) return e;
    } else if (!has_paren && before_dot == key.length &&
               !str_nocase_compare_n(name, e->name, key.length)) {
      return e;
    }
  }
  return nullptr;
}

static const char* truth(int value) { return value ? "$true" : "$false"; }

// The dialog base unit of the system font: the average width of its letters (a fraction)
// or its height, "%0.6Lf" trimmed.
static void dialog_base_unit(int width, char* out, size_t size) {
  out[0] = 0;
  HDC dc = GetDC(nullptr);
  if (!dc) return;
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE extent = {};
  TEXTMETRICA metrics = {};
  GetTextExtentPoint32A(dc, letters, (int)(sizeof letters - 1), &extent);
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  long double value = width ? (long double)extent.cx / (long double)(sizeof letters - 1)
                            : (long double)metrics.tmHeight;
  if (number_print(out, size, "%0.6Lf", value) >= 0) number_trim_zeros(out);
}

// The user's modes without the brackets of the title text: "+iw", empty for none.
static void user_mode_text(char* out, size_t size) {
  const char* modes = server_connection.user_modes;
  if (*modes == '[') modes++;
  size_t length = strcspn(modes, "]");
  if (length == 1 && modes[0] == '+') length = 0;
  if (length >= size) length = size - 1;
  memcpy(out, modes, length);
  out[length] = 0;
}

// Answers an identifier the evaluator keeps itself. 1 value in out, 0 failed.
static int inline_answer(identifier_run* run, line_list* word, int code, char* out, size_t size) {
  out[0] = 0;
  time_t now = time_now();
  switch (code) {
    case I_ANICK: str_copy(out, identity_alt_nick, size); break;
    // The switches of the auto-op, auto-voice, protect and ignore lists.
    case I_AOP: str_copy(out, truth(option_get(OPT_AUTOOP)), size); break;
    case I_AVOICE: str_copy(out, truth(option_get(OPT_AUTOVOICE)), size); break;
    case I_PROTECT: str_copy(out, truth(option_get(OPT_PROTECT)), size); break;
    case I_IGNORE: str_copy(out, truth(!option_get(OPT_IGNORE_OFF)), size); break;
    case I_APPACTIVE: {
      DWORD process = 0;
      HWND foreground = GetForegroundWindow();
      if (foreground) GetWindowThreadProcessId(foreground, &process);
      str_copy(out, truth(foreground && process == GetCurrentProcessId()), size);
      break;
    }
    case I_APPSTATE: str_copy(out, id_window_state(main_window), size); break;
    case I_AWAY: str_copy(out, truth(server_connection.away), size); break;
    case I_BETA: str_copy(out, "$false", size); break;
    case I_CANCEL: str_copy(out, "$cancel", size); break;
    case I_CHANMODES: str_copy(out, server_features.chanmodes, size); break;
    case I_CHANTYPES: str_copy(out, server_features.chantypes, size); break;
    case I_CR: str_copy(out, "\r", size); break;
    case I_CRLF: str_copy(out, "\r\n", size); break;
    case I_CTIME: snprintf(out, size, "%ld", (long)now); break;
    case I_MENU: str_copy(out, popup_menu_kind_name(), size); break;
    case I_DAYLIGHT: str_copy(out, timezone_daylight ? "3600" : "0", size); break;
    case I_DBUH:
    case I_DBUW: dialog_base_unit(code == I_DBUW, out, size); break;
    case I_DLEVEL: snprintf(out, size, "%d", user_default_level); break;
    case I_EMAIL: str_copy(out, identity_email, size); break;
    case I_FALSE: str_copy(out, "$false", size); break;
    case I_FULLNAME: str_copy(out, identity_full_name, size); break;
    case I_GMT: snprintf(out, size, "%ld", (long)(now + timezone_bias)); break;
    case I_HOST: str_copy(out, local_host_setting, size); break;
    case I_IFMATCH: str_copy(out, identifier_ifmatch, size); break;
    case I_IP: str_copy(out, local_address_setting, size); break;
    case I_ISID:
      str_copy(out, truth(isid_alias && run->running_alias == isid_alias), size);
      break;
    case I_LF: str_copy(out, "\n", size); break;
    case I_ME: str_copy(out, server_own_nick(), size); break;
    case I_MODESPL: snprintf(out, size, "%d", server_features.modes_per_line); break;
    case I_NETWORK: str_copy(out, network_name, size); break;
    case I_NICKMODE: str_copy(out, server_features.prefix_letters, size); break;
    case I_NO: str_copy(out, "$no", size); break;
    case I_NULL: break;
    case I_OK: str_copy(out, "$ok", size); break;
    case I_ONLINE: {
      // Seconds since the connection was made; 0 while there is none.
      time_t since = server_connection.connected ? now - server_connection.connect_time : 0;
      snprintf(out, size, "%lu", static_cast<unsigned long>(since > 0 ? since : 0));
      break;
    }
    case I_OS: str_copy(out, os_version_name(), size); break;
    case I_PORT:
      if (server_connection.connected) snprintf(out, size, "%u", (unsigned)server_connection.server_port);
      break;
    case I_PREFIX: str_copy(out, server_features.prefix_symbols, size); break;
    case I_PROP: str_copy(out, identifier_alias_property, size); break;
    case I_RESULT: str_copy(out, run->last_result ? run->last_result : "", size); break;
    case I_SERVER:
      if (server_connection.connected) str_copy(out, server_connection.server_name, size);
      break;
    case I_SHOW: str_copy(out, truth(run->show), size); break;
    case I_TICKS: snprintf(out, size, "%lu", (unsigned long)GetTickCount()); break;
    case I_TIME: {
      struct tm* t = localtime(&now);
      if (t) snprintf(out, size, "%02d:%02d:%02d", t->tm_hour, t->tm_min, t->tm_sec);
      break;
    }
    case I_TIMESTAMP: timestamp_text(out, size); break;
    case I_TIMEZONE: snprintf(out, size, "%ld", timezone_bias); break;
    case I_TITLEBAR: str_copy(out, title_text, size); break;
    case I_TRUE: str_copy(out, "$true", size); break;
    case I_USERMODE: user_mode_text(out, size); break;
    case I_VERSION: str_copy(out, VARN_VERSION, size); break;
    case I_YES: str_copy(out, "$yes", size); break;
    default: return identifier_error(IDERR_EVALUATION, word->text);
  }
  return 1;
}

// ---------------------------------------------------------------- aliases as identifiers

// Work buffers of aliases called as identifiers, kept for the next call (nested calls take
// their own): zeroed as new ones are.
static std::vector<char*> spare_alias_buffers;
constexpr size_t SPARE_ALIAS_BUFFERS_MAX = 48;

static char* alias_buffer_take() {
  if (spare_alias_buffers.empty()) return (char*)calloc(1, IDENTIFIER_BUFFER_SIZE);
  char* buffer = spare_alias_buffers.back();
  spare_alias_buffers.pop_back();
  memset(buffer, 0, IDENTIFIER_BUFFER_SIZE);
  return buffer;
}

static void alias_buffer_give(char* buffer) {
  if (!buffer) return;
  if (spare_alias_buffers.size() < SPARE_ALIAS_BUFFERS_MAX) {
    try {
      spare_alias_buffers.push_back(buffer);
      return;
    } catch (const std::bad_alloc&) {
    }
  }
  free(buffer);
}

int identifier_call_alias(identifier_run* run, line_list* word) {
  char name[IDENTIFIER_VALUE_MAX + 1];
  str_copy(name, word->text + 1, sizeof name);
  name[strcspn(name, "(.")] = 0;
  line_list* definition = alias_find(name, nullptr, run->file);
  if (!definition) return -1;
  int has_params = strchr(word->text, '(') != nullptr;
  line_list* first = run->words;
  if (has_params && word->w2 == 0)
    return identifier_params_split(run->window, first, word, run->work_a, run->work_b, 99);
  if (has_params && !identifier_params_ready(word)) return 1;

  // Its parameters become $1 onward.
  line_list* params = nullptr;
  for (int i = 1; has_params && i <= word->w2; i++) {
    line_list* head = word_append(params, identifier_param_text(word, i), 0);
    if (!head) {
      identifier_words_free(params);
      return script_error(0, nullptr, "Zork", SCRIPT_ERROR_ALLOCATION);
    }
    params = head;
  }
  char* buffer_a = alias_buffer_take();
  char* buffer_b = alias_buffer_take();
  char* buffer_l = alias_buffer_take();
  if (!buffer_a || !buffer_b || !buffer_l) {
    alias_buffer_give(buffer_a);
    alias_buffer_give(buffer_b);
    alias_buffer_give(buffer_l);
    identifier_words_free(params);
    return script_error(0, nullptr, !buffer_a ? "Zork" : !buffer_b ? "Frotz" : "Magic",
                        SCRIPT_ERROR_ALLOCATION);
  }
  // The alias's body: the text after its name (the executor runs the definition line's
  // body, and the lines after it for a "{" block).
  char saved_property[IDENTIFIER_VALUE_MAX + 1];
  str_copy(saved_property, identifier_alias_property, sizeof saved_property);
  const char* property = identifier_property(word);
  str_copy(identifier_alias_property, property && strchr(word->text, '.') ? property : "",
           sizeof identifier_alias_property);
  const line_list* saved_isid = isid_alias;
  isid_alias = definition;

  // The body: the lines after the definition for "{" alone, else a line holding the text
  // after the name (followed by the definition's next lines for "{ text").
  const char* body = alias_definition_body(definition);
  while (*body == ' ') body++;
  line_list* body_first = definition->next;
  line_list* temporary = nullptr;
  int result = COMMAND_DONE;
  if (*body && !(body[0] == '{' && !body[1 + strspn(body + 1, " ")])) {
    int block = body[0] == '{' && body[1] == ' ';
    const char* text = block ? body + 1 + strspn(body + 1, " ") : body;
    temporary = word_append(nullptr, text, 0);
    if (!temporary) {
      result = script_error(0, nullptr, "Magic", SCRIPT_ERROR_ALLOCATION);
    } else {
      temporary->w10 = definition->w10;
      temporary->W_CAPACITY = 0;  // a script line's w12 is its own (script_files.h)
      temporary->next = block ? definition->next : nullptr;
      body_first = temporary;
    }
  }
  if (*body && result != COMMAND_FAILED) {
    // The run's mode follows the source: typed 1, event 2, another program 6.
    int mode = run->source_mode == 1 ? COMMAND_MODE_EVENT
               : run->source_mode == 2 ? COMMAND_MODE_COMMAND_REMOTE
                                       : COMMAND_MODE_COMMAND;
    result = command_execute(run->window, body_first, nullptr, mode, run->depth + 1, buffer_a,
                             buffer_b, buffer_l, definition, run->show, run->value1, run->frame,
                             nullptr, 1, params, run->value2, run->error_line, run->file);
  }
  if (temporary) {
    temporary->next = nullptr;
    identifier_words_free(temporary);
  }
  isid_alias = saved_isid;
  str_copy(identifier_alias_property, saved_property, sizeof identifier_alias_property);
  identifier_words_free(params);
  if (result == COMMAND_RETURNED)
    str_copy(run->result, buffer_l, IDENTIFIER_VALUE_MAX + 1);
  else
    run->result[0] = 0;
  alias_buffer_give(buffer_a);
  alias_buffer_give(buffer_b);
  alias_buffer_give(buffer_l);
  if (result == COMMAND_FAILED || result == COMMAND_HALTED) return 0;
  identifier_params_drop(first, word);
  return 2;
}

// ---------------------------------------------------------------- one word

static int evaluate_range(identifier_run* run, line_list* open, line_list* close, long* steps);

// Evaluates a text as words of its own with the run's context (a parameter that holds
// blanks, a value that brackets hand back). 1 with the joined value in out.
static int evaluate_nested(identifier_run* run, const char* text, char* out, size_t size) {
  int failed = 0;
  line_list* words = identifier_words_make(text, &failed);
  if (failed) return script_error(0, nullptr, ALLOC_TAG_PENGUIN, SCRIPT_ERROR_ALLOCATION);
  if (!words) {
    out[0] = 0;
    return 1;
  }
  identifier_run nested = *run;
  nested.words = words;
  nested.condition = 0;
  nested.nested = 1;
  // The depth counts the aliases the run is in; a parameter is not one.
  int result = identifier_evaluator(&nested);
  run->star_found |= nested.star_found;
  if (result == 1) identifier_words_join(nested.words, out, size);
  identifier_words_free(nested.words);
  return result == 1;
}

// "$N", "$N-", "$N-M": the running script's parameters. 0 when the text is not of that form.
static int parameter_value(identifier_run* run, const char* t, char* out, size_t size) {
  const char* p = t;
  long n = 0, m = -1;
  while (*p >= '0' && *p <= '9') n = n * 10 + (*p++ - '0');
  int open_end = 0;
  if (*p == '-') {
    p++;
    if (*p >= '0' && *p <= '9') {
      m = 0;
      while (*p >= '0' && *p <= '9') m = m * 10 + (*p++ - '0');
    } else {
      open_end = 1;
    }
  } else {
    m = n;
  }
  if (*p) return 0;
  out[0] = 0;
  int count = run->params ? run->param_count : 0;
  if (n == 0 && m == 0 && !open_end) {
    // $0: the number of parameters.
    char number[24];
    whole_number_text(count, number);
    str_copy(out, number, size);
    return 1;
  }
  if (n < 1) n = 1;
  if (open_end || m > count) m = count;
  // The parameters with a blank between each two, as much as fits.
  size_t len = 0;
  for (long i = n; i <= m; i++) {
    const char* v = run->params[i] ? run->params[i] : "";
    size_t v_len = strlen(v);
    size_t blank = len ? 1 : 0;
    if (blank + v_len >= size - len) {
      if (blank && len < size - 1) out[len++] = ' ';
      size_t room = size - 1 - len;
      memcpy(out + len, v, room);
      out[size - 1] = 0;
      break;
    }
    if (blank) out[len++] = ' ';
    memcpy(out + len, v, v_len);
    len += v_len;
    out[len] = 0;
  }
  return 1;
}

// A handler's answer: 2 the result buffer is the value, 1 leave the word, 0 fail.
static int handler_answer(identifier_run* run, line_list* word, id_handler handler, int* pending) {
  run->result[0] = 0;
  int r = handler(run->window, run->words, word, run->result, run->work_a, run->work_b, run);
  if (r == 2) {
    if (word->w2) identifier_params_drop(run->words, word);
    return word_set_value(word, run->result);
  }
  if (r == 1) {
    *pending = 1;
    return 1;
  }
  return 0;
}

// A word beginning with "$". 1 done (or left, with *pending set), 0 failed.
static int evaluate_dollar(identifier_run* run, line_list* word, int* pending) {
  char value[IDENTIFIER_BUFFER_SIZE];
  const char* t = word->text + 1;
  if (!*t) return word_set_value(word, "$");
  if (t[0] == '$' && t[1] && word->w2 == 0) {
    // "$$name": the value is required.
    if (!word_text_set(word, t)) return identifier_error(IDERR_MEMORY, t);
    word->W_REQUIRED = 1;
    t = word->text + 1;
  }
  if (*t >= '0' && *t <= '9') {
    if (parameter_value(run, t, value, IDENTIFIER_VALUE_MAX + 1)) return word_set_value(word, value);
    return word_set_value(word, word->text);
  }
  if (*t == '(') return handler_answer(run, word, id_eval, pending);
  if (!strcmp(t, "!")) return word_set_value(word, run->last_input ? run->last_input : "");
  if (*t == '?') return handler_answer(run, word, id_prompt, pending);
  if (!strcmp(t, "*")) {
    run->star_found = 1;
    word->w3 = 1;
    return word_set_value(word, STAR_MARKER);
  }
  if (t[0] == '+' && t[1] == '(') return handler_answer(run, word, id_plus, pending);

  // Inside an event its own identifiers ($chan, $address ...) answer first.
  if (run->frame && !strchr(t, '(')) {
    char name[IDENTIFIER_VALUE_MAX + 2];
    snprintf(name, sizeof name, "$%.*s", (int)strcspn(t, "."), t);
    int r = id_event_context(name, value, run->frame);
    if (r < 0) return 0;
    if (r == 1) return word_set_value(word, value);
    if (r == 0) return word_set_value(word, "");
  }
  const identifier_entry* entry = chain_find(t);
  if (entry) {
    if (entry->handler) return handler_answer(run, word, entry->handler, pending);
    if (!inline_answer(run, word, entry->code, value, IDENTIFIER_VALUE_MAX + 1)) return 0;
    return word_set_value(word, value);
  }
  // Not built in: an alias called as an identifier.
  int r = identifier_call_alias(run, word);
  if (r == 2) return word_set_value(word, run->result);
  if (r == 1) {
    *pending = 1;
    return 1;
  }
  if (r == 0) return 0;
  // Neither built in nor an alias: the word stays as it was written.
  return word_set_value(word, word->text);
}

// Evaluates one pending word; *next gets the word to visit after it. 1 done or left
// (*pending set), 0 failed.
static int evaluate_word(identifier_run* run, line_list* word, line_list* open, line_list* close,
                         line_list** next, int* pending) {
  *next = word->next;
  if (word->w3) {
    word->tag = WORD_VALUE;
    return 1;
  }
  const char* text = word->text ? word->text : "";

  // A parameter, or a text of several words (a value that brackets hand back), is
  // evaluated as words of its own.
  if (word->W_PARAMETER || strchr(text, ' ')) {
    char value[IDENTIFIER_BUFFER_SIZE];
    if (!evaluate_nested(run, text, value, IDENTIFIER_VALUE_MAX + 1)) return 0;
    return word_set_value(word, value);
  }

  // 1. "$+" joins the words before and after it once both are values.
  if (!strcmp(text, "$+")) {
    line_list* before = word == run->words ? nullptr : word->prev;
    if (before == open) before = nullptr;
    line_list* after = word->next;
    if (after == close) after = nullptr;
    while (after && !after->w3 && after->tag != WORD_VALUE && !strcmp(after->text, "$+")) {
      line_list* n = after->next;
      run->words = word_remove(run->words, after);
      after = n == close ? nullptr : n;
    }
    if (!before || !after) {
      *next = word->next;
      run->words = word_remove(run->words, word);
      return 1;
    }
    if (before->tag != WORD_VALUE || before->W_PARAMETER || after->tag != WORD_VALUE) {
      *next = word->next;
      *pending = 1;
      return 1;
    }
    size_t a = strlen(before->text), b = strlen(after->text);
    if (a + b > IDENTIFIER_VALUE_MAX) return identifier_error(IDERR_TOO_LONG, "$+");
    char joined[IDENTIFIER_VALUE_MAX + 1];
    memcpy(joined, before->text, a);
    memcpy(joined + a, after->text, b);
    joined[a + b] = 0;
    if (!word_text_set(before, joined)) return identifier_error(IDERR_MEMORY, "$+");
    before->w3 = before->w3 && after->w3;
    *next = after->next;
    run->words = word_remove(run->words, word);
    run->words = word_remove(run->words, after);
    return 1;
  }

  // 2. In a condition "!" before a $ or % word negates its value.
  if (run->condition && text[0] == '!' && (text[1] == '$' || text[1] == '%')) {
    if (!word_text_set(word, text + 1)) return identifier_error(IDERR_MEMORY, text);
    word->W_NEGATE = 1;
    text = word->text;
  }
  // "#$1", "=$nick": the first character stays in front of the value.
  if ((text[0] == '#' || text[0] == '=') && text[1] == '$' && text[2]) {
    word->W_PREFIX = (unsigned char)text[0];
    if (!word_text_set(word, text + 1)) return identifier_error(IDERR_MEMORY, text);
    text = word->text;
  }

  int result;
  if (text[0] == '%') {
    // 3. Variables. The assignment rules are a command line's: a condition's words and a
    // nested text take every variable as its value.
    const char* value;
    if (var_substitute_words(word, run->words, &value, run->locals,
                             run->nested || run->condition ? 1 : 0))
      result = word_set_value(word, value);
    else
      result = word_set_value(word, word->text);
  } else if (!strcmp(text, "{") || !strcmp(text, "}")) {
    // 4. Braces standing alone are taken out.
    *next = word->next;
    run->words = word_remove(run->words, word);
    return 1;
  } else if (text[0] == '$') {
    // 5. Identifiers (a handler may have split parameters off behind the word).
    result = evaluate_dollar(run, word, pending);
  } else {
    // 6. Anything else is a literal value.
    result = word_set_value(word, text);
  }
  *next = word->next;
  return result;
}

// ---------------------------------------------------------------- passes

static int break_error(int id) {
  str_copy(error_text, string_table_get(id), TEXT_MAX);
  return 0;
}

// Evaluates the words after `open` up to `close` (the whole list for NULL) in passes until
// every one is a value.
static int evaluate_range(identifier_run* run, line_list* open, line_list* close, long* steps) {
  for (int pass = 0;; pass++) {
    if (pass >= EVAL_PASSES_MAX) {
      window_print(status_window, string_table_get(STR_BREAK_EVALUATION), colour_info);
      return 0;
    }
    int pending = 0;
    line_list* word = open ? open->next : run->words;
    while (word && word != close) {
      if (++*steps > EVAL_STEPS_MAX) return break_error(STR_BREAK_EVALUATION);
      if (++break_counter > BREAK_TEST_INTERVAL) {
        break_counter = 0;
        if (script_break_held()) return break_error(STR_BREAK_HALTED);
      }
      if (word->tag == WORD_VALUE) {
        word = word->next;
        continue;
      }
      line_list* next = nullptr;
      if (!evaluate_word(run, word, open, close, &next, &pending)) return 0;
      word = next;
    }
    if (!pending) return 1;
  }
}

// "[[" and "]]" become literal brackets.
static int brackets_literal(identifier_run* run) {
  for (line_list* w = run->words; w; w = w->next) {
    if (w->w3 || w->tag == WORD_VALUE) continue;
    if (!strcmp(w->text, "[[") || !strcmp(w->text, "]]")) {
      if (!word_text_set(w, w->text[0] == '[' ? "[" : "]")) return identifier_error(IDERR_MEMORY, w->text);
      w->w3 = 1;
      w->tag = WORD_VALUE;
    }
  }
  return 1;
}

static int is_bracket(const line_list* w, const char* which) {
  return !w->w3 && w->tag != WORD_VALUE && !strcmp(w->text, which);
}

// 1 when less than EVAL_STACK_RESERVE bytes of the calling thread's stack are left.
static int stack_nearly_used() {
  static const char* low = nullptr;
  static DWORD low_thread = 0;
  char here = 0;
  DWORD thread = GetCurrentThreadId();
  if (!low || thread != low_thread) {
    MEMORY_BASIC_INFORMATION region = {};
    if (!VirtualQuery(&here, &region, sizeof region)) return 0;
    low = static_cast<const char*>(region.AllocationBase);
    low_thread = thread;
  }
  return reinterpret_cast<uintptr_t>(&here) - reinterpret_cast<uintptr_t>(low) < EVAL_STACK_RESERVE;
}

int identifier_evaluator(identifier_run* run) {
  if (run->depth > EVAL_DEPTH_MAX || stack_nearly_used()) return 0;
  if (run->file && !script_file_is_loaded(run->file)) run->file = nullptr;
  if (!brackets_literal(run)) return 0;
  long steps = 0;
  // Evaluation brackets, innermost first: the words inside are evaluated, the brackets
  // taken out and the values evaluated once more with the rest of the line.
  for (;;) {
    line_list* open = nullptr;
    line_list* close = nullptr;
    for (line_list* w = run->words; w; w = w->next) {
      if (is_bracket(w, "[")) open = w;
      else if (open && is_bracket(w, "]")) {
        close = w;
        break;
      }
    }
    if (!close) break;
    if (!evaluate_range(run, open, close, &steps)) return 0;
    for (line_list* w = open->next; w != close; w = w->next)
      if (!w->w3) w->tag = WORD_PENDING;
    line_list* after_open = open->next;
    if (after_open != close && !open->w8) after_open->w8 = 0;
    run->words = word_remove(run->words, open);
    run->words = word_remove(run->words, close);
  }
  return evaluate_range(run, nullptr, nullptr, &steps);
}

// ---------------------------------------------------------------- any text

int identifier_evaluate_text(HWND window, char* text, size_t size, const char* parameters,
                             const char* second) {
  if (!text || !size) return 0;
  if (window == (HWND)1 || !window || !IsWindow(window)) window = status_window;
  const char* p = text;
  while (*p == ' ') p++;
  if (!*p) return 1;

  char* a = (char*)calloc(1, IDENTIFIER_BUFFER_SIZE);
  char* b = (char*)calloc(1, IDENTIFIER_BUFFER_SIZE);
  char* l = (char*)calloc(1, IDENTIFIER_BUFFER_SIZE);
  if (!a || !b || !l) {
    free(a);
    free(b);
    free(l);
    return script_error(window, nullptr, "Plant", SCRIPT_ERROR_ALLOCATION);
  }
  int failed = 0;
  line_list* words = identifier_words_make(text, &failed);
  if (failed) {
    free(a);
    free(b);
    free(l);
    return script_error(window, nullptr, "Crocodile", SCRIPT_ERROR_ALLOCATION);
  }
  // "{" words are dropped.
  for (line_list* w = words; w;) {
    line_list* next = w->next;
    if (!strcmp(w->text, "{")) words = word_remove(words, w);
    w = next;
  }
  // With a parameter text, $1 is that text and $2 the second value.
  char* params[3] = {nullptr, const_cast<char*>(parameters), const_cast<char*>(second)};
  identifier_run run = {};
  run.window = window;
  run.words = words;
  run.result = l;
  run.work_a = a;
  run.work_b = b;
  run.params = parameters ? params : nullptr;
  run.param_count = parameters ? (second ? 2 : 1) : 0;
  run.show = 1;
  run.nested = 1;
  int result;
  do {
    result = identifier_evaluator(&run);
  } while (result == -1);
  if (result == 1) {
    char joined[TEXT_MAX];
    identifier_words_join(run.words, joined, sizeof joined);
    str_copy(text, joined, size);
  }
  identifier_words_free(run.words);
  free(a);
  free(b);
  free(l);
  return result;
}

int identifier_evaluate_words(HWND window, const char* text, const char* parameters, char* out,
                              size_t size) {
  if (!out || !size) return 0;
  out[0] = 0;
  if (!window || !IsWindow(window)) window = status_window;
  std::vector<std::string> words;
  for (const char* p = parameters ? parameters : ""; *p;) {
    while (*p == ' ') p++;
    const char* start = p;
    while (*p && *p != ' ') p++;
    if (p > start) words.emplace_back(start, static_cast<size_t>(p - start));
  }
  std::vector<char*> params(words.size() + 1, nullptr);
  for (size_t i = 0; i < words.size(); i++) params[i + 1] = &words[i][0];
  std::vector<char> a(IDENTIFIER_BUFFER_SIZE), b(IDENTIFIER_BUFFER_SIZE), l(IDENTIFIER_BUFFER_SIZE);
  int failed = 0;
  identifier_run run = {};
  run.window = window;
  run.words = identifier_words_make(text ? text : "", &failed);
  run.result = l.data();
  run.work_a = a.data();
  run.work_b = b.data();
  run.params = params.data();
  run.param_count = static_cast<int>(words.size());
  run.show = 1;
  run.nested = 1;
  int result = failed ? 0 : -1;
  while (result == -1) result = identifier_evaluator(&run);
  if (result == 1)
    identifier_words_join(run.words, out, size);
  else
    script_error(nullptr, nullptr, nullptr, SCRIPT_ERROR_CLEAR);
  line_list_free(run.words);
  return result;
}
