/*
 * Decides the conditions of if, elseif and while. condition_compile cuts a condition into words,
 * strips wrapping parentheses and splits it at "&&" and "||" outside parentheses into a
 * condition_program tree, which decide_program walks left to right, skipping parts the joiners
 * make needless. Each comparison text becomes a word list through identifier_words_make, may be
 * rewritten by the caller's evaluate callback, and is judged by condition_evaluate as value 1,
 * operator and value 2. Failures go to condition_error and condition_error_word, reset at each
 * public entry; a true comparison leaves value 1 in identifier_ifmatch. script_condition_parse
 * finds where a leading parenthesised condition ends and its body begins.
 */
#include "script/condition.h"

#include "core/wildcard.h"
#include "irc/ial.h"
#include "irc/ignore.h"
#include "irc/notify.h"
#include "irc/server_features.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/window_rec.h"
#include "script/autoop.h"
#include "script/autovoice.h"
#include "script/command_args.h"
#include "script/identifier.h"
#include "script/protect.h"

// The kind of the last failure, CONDITION_OK when none; condition_evaluate,
// condition_program_decide and script_condition_parse clear it on entry.
int condition_error = CONDITION_OK;
char condition_error_word[TEXT_MAX];

namespace {

// The word, or an empty text when none is given, is copied and cut to fit, so an unknown-operator
// message can name it.
void set_error(int kind, const char* word = nullptr) {
  condition_error = kind;
  str_copy(condition_error_word, word ? word : "", sizeof condition_error_word);
}

// Every caller here checks is_number first, so the text always holds a number to read.
long double number_of(const char* text) { return std::strtold(text, nullptr); }

// ---- operators

enum op_code {
  // What operator_code gives for a word that names no operator; condition_evaluate reports it as
  // an unknown operator.
  OP_NONE,
  OP_EQUAL,
  OP_EQUAL_CASE,
  OP_LESS,
  OP_LESS_EQUAL,
  OP_GREATER,
  OP_GREATER_EQUAL,
  OP_BITS,
  OP_MULTIPLE,
  OP_NOT_MULTIPLE,
  OP_ISNUM,
  OP_ISLETTER,
  OP_ISALNUM,
  OP_ISALPHA,
  OP_ISIN,
  OP_ISINCS,
  OP_ISWM,
  OP_ISCHAN,
  OP_ISON,
  OP_ISOP,
  OP_ISHOP,
  OP_ISVOICE,
  OP_ISOWNER,
  OP_ISREG,
  OP_ISBAN,
  OP_ISIGNORE,
  OP_ISAOP,
  OP_ISAVOICE,
  OP_ISPROTECT,
  OP_ISNOTIFY,
};

struct op_name {
  const char* name;
  op_code code;
};

// Looked up without case, so "ISIN" works too. Several names share a code: = and ==, ishop and
// ishelp, isvoice and isvo, isaop and isauto. "//" tests for a multiple and the two-backslash word
// for a non-multiple.
const op_name operators[] = {
    {"=", OP_EQUAL},
    {"==", OP_EQUAL},
    {"===", OP_EQUAL_CASE},
    {"<", OP_LESS},
    {"<=", OP_LESS_EQUAL},
    {">", OP_GREATER},
    {">=", OP_GREATER_EQUAL},
    {"&", OP_BITS},
    {"//", OP_MULTIPLE},
    {"\\\\", OP_NOT_MULTIPLE},
    {"isnum", OP_ISNUM},
    {"isletter", OP_ISLETTER},
    {"isalnum", OP_ISALNUM},
    {"isalpha", OP_ISALPHA},
    {"isin", OP_ISIN},
    {"isincs", OP_ISINCS},
    {"iswm", OP_ISWM},
    {"ischan", OP_ISCHAN},
    {"ison", OP_ISON},
    {"isop", OP_ISOP},
    {"ishop", OP_ISHOP},
    {"ishelp", OP_ISHOP},
    {"isvoice", OP_ISVOICE},
    {"isvo", OP_ISVOICE},
    {"isowner", OP_ISOWNER},
    {"isreg", OP_ISREG},
    {"isban", OP_ISBAN},
    {"isaop", OP_ISAOP},
    {"isauto", OP_ISAOP},
    {"isavoice", OP_ISAVOICE},
    {"isprotect", OP_ISPROTECT},
    {"isnotify", OP_ISNOTIFY},
    {"isignore", OP_ISIGNORE},
};

// A leading '!' is taken off and reported through *negate before the lookup, so "!isin" finds isin
// with negate 1; a bare "!" leaves an empty word that matches no name.
op_code operator_code(const char* word, int* negate) {
  *negate = 0;
  if (word[0] == '!') {
    *negate = 1;
    word++;
  }
  for (const op_name& op : operators)
    if (str_nocase_compare(op.name, word) == 0) return op.code;
  return OP_NONE;
}

// ---- channel windows and their nick lists

window_rec* channel_window(const char* name) {
  // Only channel windows count: a name that finds a query or other window gives NULL, so ischan is
  // false for it.
  if (!name || !*name) return nullptr;
  window_rec* rec = window_find_by_name(name);
  return rec && rec->type == WINDOW_CHANNEL ? rec : nullptr;
}

// The member prefix symbols a nick list entry may begin with.
const char* member_prefixes() { return "@%+.~&!"; }

// The nick list entry of a nick on a channel window: its prefix character (0 for none) goes
// to prefix_out. 1 found.
int channel_member(const char* nick, const char* channel, char* prefix_out) {
  window_rec* rec = channel_window(channel);
  // A missing channel window or an empty nick is never found.
  if (!rec || !nick || !*nick) return 0;
  for (line_list* node = rec->nicks; node; node = node->next) {
    const char* text = node->text ? node->text : "";
    char prefix = 0;
    // Every leading prefix symbol is skipped but only the first is kept, so "@+nick" reports '@';
    // the rest is compared with the nick without case.
    while (*text && std::strchr(member_prefixes(), *text)) {
      if (!prefix) prefix = *text;
      text++;
    }
    if (str_nocase_compare(text, nick) == 0) {
      *prefix_out = prefix;
      return 1;
    }
  }
  return 0;
}

int has_wildcards(const char* text) { return std::strpbrk(text, "*?") != nullptr; }

// value 1 against the bans of the channel window value 2.
int channel_ban_matches(const char* value, const char* channel) {
  window_rec* rec = channel_window(channel);
  if (!rec) return 0;
  for (line_list* node = rec->ban_list; node; node = node->next) {
    char ban[TEXT_MAX];
    // Entries whose ban text cannot be read are passed over.
    if (!ibl_entry_parts(node, ban, sizeof ban, nullptr, 0, nullptr)) continue;
    // Whichever side holds wildcards is used as the pattern: a wild value is matched against a
    // plain ban and a wild ban against a plain value. When both or neither hold wildcards, the two
    // texts must be equal without case.
    int value_wild = has_wildcards(value), ban_wild = has_wildcards(ban);
    int hit;
    if (value_wild && !ban_wild)
      hit = wildcard_match(value, ban, 0);
    else if (ban_wild && !value_wild)
      hit = wildcard_match(ban, value, 0);
    else
      hit = str_nocase_compare(ban, value) == 0;
    if (hit) return 1;
  }
  return 0;
}

// 1 for an empty text; the isalnum and isalpha cases check for empty before calling.
int all_chars(const char* text, int (*test)(int)) {
  for (; *text; text++)
    if (!test(static_cast<unsigned char>(*text))) return 0;
  return 1;
}

// Value 2 may be empty (any number passes), a number (equality) or a range "low-high" in which a
// missing end stands for value 1 itself. For example, "7 isnum 5-" gives low 5 and high 7, which
// is true.
int isnum_test(const char* value1, const char* value2) {
  if (!is_number(value1)) return 0;
  if (!*value2) return 1;
  long double v = number_of(value1);
  if (is_number(value2)) return v == number_of(value2);
  // The search for the dash starts at the second character, so a leading minus belongs to low:
  // "-5-3" gives low -5 and high 3.
  const char* dash = std::strchr(value2 + 1, '-');
  if (!dash) return 0;
  std::string low(value2, static_cast<size_t>(dash - value2));
  std::string high(dash + 1);
  if (low.empty()) low = value1;
  if (high.empty()) high = value1;
  if (!is_number(low.c_str()) || !is_number(high.c_str())) return 0;
  return v >= number_of(low.c_str()) && v <= number_of(high.c_str());
}

std::string lower(const char* text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// ---- words of a condition text

std::vector<std::string> split_words(const char* text) {
  std::vector<std::string> words;
  const char* p = text;
  // Words are cut at spaces only, and a run of spaces yields no empty words; a tab stays inside
  // its word.
  while (*p) {
    while (*p == ' ') p++;
    if (!*p) break;
    const char* start = p;
    while (*p && *p != ' ') p++;
    words.emplace_back(start, static_cast<size_t>(p - start));
  }
  return words;
}

// The net depth change a word brings, counting parentheses anywhere in it: "((a" gives 2 and "b)"
// gives -1.
int paren_change(const std::string& word) {
  int change = 0;
  for (char c : word) {
    if (c == '(')
      change++;
    else if (c == ')')
      change--;
  }
  return change;
}

// Only a word that is exactly "&&" or "||" joins; "a&&b" stays one comparison word.
int is_joiner(const std::string& word) { return word == "&&" || word == "||"; }

std::string join_words(const std::vector<std::string>& words, size_t from, size_t to) {
  std::string text;
  for (size_t i = from; i < to; i++) {
    // Skips the words that unwrap emptied, so no double blanks appear.
    if (words[i].empty()) continue;
    if (!text.empty()) text += ' ';
    text += words[i];
  }
  return text;
}

// When the words are wrapped in one pair of parentheses (the "(" that opens the first word
// closes at the end of the last), takes that pair away and returns 1.
int unwrap(std::vector<std::string>& words) {
  if (words.empty() || words.front().empty() || words.front()[0] != '(') return 0;
  std::string& last = words.back();
  if (last.empty() || last.back() != ')') return 0;
  int depth = 0;
  for (size_t i = 0; i < words.size(); i++) {
    const std::string& word = words[i];
    for (size_t k = 0; k < word.size(); k++) {
      if (word[k] == '(')
        depth++;
      else if (word[k] == ')') {
        depth--;
        // If the depth falls to 0 before the very last character, the first '(' closes early: "(a)
        // && (b)" is not one wrapped pair and is left as it is.
        if (depth == 0) {
          if (i != words.size() - 1 || k != word.size() - 1) return 0;
        }
      }
    }
  }
  if (depth != 0) return 0;
  // A word that held only the parenthesis becomes empty and is dropped below, so "( a = b )"
  // becomes the three words a = b.
  words.front().erase(0, 1);
  words.back().pop_back();
  std::vector<std::string> kept;
  for (std::string& word : words)
    if (!word.empty()) kept.push_back(word);
  words.swap(kept);
  return 1;
}

}  // namespace

// A condition cut once into what deciding it needs: a comparison's text, or groups joined by
// "&&" and "||" (each part cut the same way), or nothing where a comparison was wanted.
struct condition_program {
  // EMPTY is also what a part with no words leaves, for example between two adjacent joiners;
  // deciding it is a parameters error.
  enum { EMPTY, COMPARISON, GROUP } kind = EMPTY;
  std::string text;                       // COMPARISON: its words joined by single blanks
  std::vector<condition_program> parts;   // GROUP: the parts between the joiners
  std::vector<char> joiners;              // GROUP: '&' or '|' after each part but the last
};

namespace {

// Unwraps as long as it can, so "((a = b))" loses both pairs. It then cuts only at joiners at
// depth 0 and compiles each part again. For example, "(a = 1 && b = 2) || c" gives a GROUP of two
// parts joined by '|', the first of which is a GROUP of two comparisons.
void compile_words(std::vector<std::string> words, condition_program& out) {
  while (unwrap(words)) {
  }
  if (words.empty()) return;
  // The comparisons and joining words at depth 0.
  std::vector<std::vector<std::string>> parts(1);
  int depth = 0;
  for (const std::string& word : words) {
    if (depth == 0 && is_joiner(word)) {
      out.joiners.push_back(word[0]);
      parts.emplace_back();
      continue;
    }
    depth += paren_change(word);
    parts.back().push_back(word);
  }
  if (out.joiners.empty()) {
    out.text = join_words(parts[0], 0, parts[0].size());
    if (!out.text.empty()) out.kind = condition_program::COMPARISON;
    return;
  }
  out.kind = condition_program::GROUP;
  out.parts.resize(parts.size());
  for (size_t i = 0; i < parts.size(); i++) compile_words(std::move(parts[i]), out.parts[i]);
}

// Returns 1, 0, or -1 with condition_error set. NULL from identifier_words_make is an evaluation
// error when failed is set and a parameters error otherwise. The callback may replace the list
// through its pointer, even with NULL, and its 0 means failure.
int decide_comparison(const std::string& text, condition_evaluate_fn evaluate, void* context) {
  int failed = 0;
  line_list* list = identifier_words_make(text.c_str(), &failed);
  if (!list) {
    set_error(failed ? CONDITION_ERROR_EVALUATION : CONDITION_ERROR_PARAMETERS);
    return -1;
  }
  if (evaluate && !evaluate(&list, context)) {
    identifier_words_free(list);
    set_error(CONDITION_ERROR_EVALUATION);
    return -1;
  }
  // Every word evaluated to nothing: value 1 alone and empty, which is false.
  if (!list) return 0;
  int result = condition_evaluate(list);
  identifier_words_free(list);
  return result;
}

// Decides from left to right: a false part before "&&" skips to the next "||", a true one
// before "||" to the next "&&"; skipped parts are never evaluated.
int decide_program(const condition_program& program, condition_evaluate_fn evaluate,
                   void* context) {
  if (program.kind == condition_program::EMPTY) {
    set_error(CONDITION_ERROR_PARAMETERS);
    return -1;
  }
  if (program.kind == condition_program::COMPARISON)
    return decide_comparison(program.text, evaluate, context);
  const std::vector<char>& joiners = program.joiners;
  // There is no precedence between joiners. For example, with A || B && C and A true, the skip
  // finds the '&' and C still decides, which amounts to (A || B) && C. With A && B || C and A
  // false, B is skipped and C decides.
  int result = decide_program(program.parts[0], evaluate, context);
  size_t k = 0;
  // A -1 from any part ends the walk at once and is passed up.
  while (result >= 0 && k < joiners.size()) {
    char skip_to = 0;
    if (joiners[k] == '&' && result == 0)
      skip_to = '|';
    else if (joiners[k] == '|' && result == 1)
      skip_to = '&';
    if (skip_to) {
      size_t next = k + 1;
      while (next < joiners.size() && joiners[next] != skip_to) next++;
      // No later joiner of the wanted kind: the current result stands for the whole rest.
      if (next == joiners.size()) return result;
      k = next;
      continue;
    }
    result = decide_program(program.parts[k + 1], evaluate, context);
    k++;
  }
  return result;
}

}  // namespace

// Returns 0 when value 1 is less, 1 when equal and 2 when greater. Whole numbers are compared
// exactly first, then other numbers as long double, and only then texts, with or without case by
// mode. For example, "10" against "9" gives 2 as numbers. In COMPARE_MULTIPLE the result is 1 when
// value 2 divides evenly by value 1 ("3 // 9" is true); a zero value 1 or a non-number gives 0.
int condition_compare(const char* value1, const char* value2, int mode, int empty1, int empty2) {
  // A raised empty flag or a NULL value compares as the empty text.
  if (empty1 || !value1) value1 = "";
  if (empty2 || !value2) value2 = "";
  long long whole1, whole2;
  if (mode != COMPARE_MULTIPLE && whole_number_read(value1, &whole1) &&
      whole_number_read(value2, &whole2))
    return whole1 < whole2 ? 0 : (whole1 == whole2 ? 1 : 2);
  if (is_number(value1) && is_number(value2)) {
    long double a = number_of(value1), b = number_of(value2);
    if (mode == COMPARE_MULTIPLE) {
      if (a == 0) return 0;
      return std::fmod(b, a) == 0 ? 1 : 0;
    }
    return a < b ? 0 : (a == b ? 1 : 2);
  }
  if (mode == COMPARE_MULTIPLE) return 0;
  int difference = mode == COMPARE_CASE ? std::strcmp(value1, value2) : _stricmp(value1, value2);
  return difference < 0 ? 0 : (difference == 0 ? 1 : 2);
}

int condition_operator_find(const char* word) {
  int negate;
  return word && operator_code(word, &negate) != OP_NONE;
}

int condition_evaluate(line_list* words) {
  condition_error = CONDITION_OK;
  if (!words) {
    set_error(CONDITION_ERROR_FORMAT);
    return -1;
  }
  const char* value1 = words->text ? words->text : "";
  line_list* op_word = words->next;
  // A lone value is true unless it is empty, "$false" in any case, or exactly "0"; "00" and "0.0"
  // are true.
  if (!op_word) {
    int result =
        !(value1[0] == 0 || str_nocase_compare(value1, "$false") == 0 || std::strcmp(value1, "0") == 0);
    if (result) str_copy(identifier_ifmatch, value1, sizeof identifier_ifmatch);
    return result;
  }
  const char* op_text = op_word->text ? op_word->text : "";
  // A bare "!" in the operator place has its own error, which carries no word.
  if (std::strcmp(op_text, "!") == 0) {
    set_error(CONDITION_ERROR_OPERATOR);
    return -1;
  }
  int negate = 0;
  op_code op = operator_code(op_text, &negate);
  if (op == OP_NONE) {
    set_error(CONDITION_ERROR_OPERATOR_WORD, op_text);
    return -1;
  }
  std::string value2_text;
  // Every word after the operator is joined with single blanks, so in "a isin b c" value 2 is "b
  // c".
  for (line_list* node = op_word->next; node; node = node->next) {
    if (!value2_text.empty()) value2_text += ' ';
    value2_text += node->text ? node->text : "";
  }
  const char* value2 = value2_text.c_str();
  int empty1 = value1[0] == 0, empty2 = value2[0] == 0;
  int result;
  switch (op) {
    case OP_EQUAL:
      result = condition_compare(value1, value2, COMPARE_TEXT, empty1, empty2) == 1;
      break;
    case OP_EQUAL_CASE:
      result = condition_compare(value1, value2, COMPARE_CASE, empty1, empty2) == 1;
      break;
    // A "!" has no effect on the order comparisons.
    case OP_LESS:
      negate = 0;
      result = condition_compare(value1, value2, COMPARE_TEXT, empty1, empty2) == 0;
      break;
    case OP_LESS_EQUAL:
      negate = 0;
      result = condition_compare(value1, value2, COMPARE_TEXT, empty1, empty2) <= 1;
      break;
    case OP_GREATER:
      negate = 0;
      result = condition_compare(value1, value2, COMPARE_TEXT, empty1, empty2) == 2;
      break;
    case OP_GREATER_EQUAL:
      negate = 0;
      result = condition_compare(value1, value2, COMPARE_TEXT, empty1, empty2) >= 1;
      break;
    case OP_BITS:
      // With either value empty the bit test is false and only a '!' can make it true. atol reads
      // the values, so "3.9" counts as 3.
      if (empty1 || empty2) return negate;
      result = (std::atol(value1) & std::atol(value2)) != 0;
      break;
    case OP_MULTIPLE:
      result = condition_compare(value1, value2, COMPARE_MULTIPLE, empty1, empty2) == 1;
      break;
    case OP_NOT_MULTIPLE:
      result = condition_compare(value1, value2, COMPARE_MULTIPLE, empty1, empty2) == 0;
      break;
    case OP_ISNUM:
      result = isnum_test(value1, value2);
      break;
    case OP_ISLETTER:
      // Only the first character of value 1 is tested: it must be a letter and, when value 2 is
      // given, must occur in it with case, so "abc isletter xa" is true.
      result = std::isalpha(static_cast<unsigned char>(value1[0])) &&
               (empty2 || std::strchr(value2, value1[0]) != nullptr);
      break;
    case OP_ISALNUM:
      // An empty value 1 is false before any '!' applies, as for & and isban.
      if (empty1) return negate;
      result = all_chars(value1, [](int c) { return std::isalnum(c); });
      break;
    case OP_ISALPHA:
      if (empty1) return negate;
      result = all_chars(value1, [](int c) { return std::isalpha(c); });
      break;
    case OP_ISIN:
      // Sought without case; an empty value 1 is found in any value 2.
      result = lower(value2).find(lower(value1)) != std::string::npos;
      break;
    case OP_ISINCS:
      result = std::strstr(value2, value1) != nullptr;
      break;
    case OP_ISWM:
      result = wildcard_match(value1, value2, 0);
      break;
    case OP_ISCHAN:
      result = channel_window(value1) != nullptr;
      break;
    case OP_ISON:
    case OP_ISOP:
    case OP_ISHOP:
    case OP_ISVOICE:
    case OP_ISOWNER:
    case OP_ISREG: {
      char prefix = 0;
      // All six read the nick-list entry of value 1 on channel window value 2. ison needs only the
      // entry, isreg an entry without a prefix, and the others a first prefix of '@', '%', '+' or
      // '.'. An entry that begins with '~', '&' or '!' passes only ison.
      result = channel_member(value1, value2, &prefix);
      if (result && op == OP_ISOP) result = prefix == '@';
      if (result && op == OP_ISHOP) result = prefix == '%';
      if (result && op == OP_ISVOICE) result = prefix == '+';
      if (result && op == OP_ISOWNER) result = prefix == '.';
      if (result && op == OP_ISREG) result = prefix == 0;
      break;
    }
    case OP_ISBAN:
      if (empty2) return negate;
      result = channel_ban_matches(value1, value2);
      break;
    case OP_ISIGNORE:
      // value 2, when given, is the type of message ("private", "ctcp" ...).
      result = !empty1 && ignore_check(value1, empty2 ? nullptr : value2);
      break;
    case OP_ISAOP:
    case OP_ISAVOICE:
    case OP_ISPROTECT: {
      // Value 1 is an address, or a nick whose address the address list may know; value 2,
      // when it names a channel, the channel the entry must apply to.
      if (empty1) return negate;
      std::string address = value1;
      char known[IAL_ADDRESS_MAX + 1];
      // A value without '!' is taken as a nick and replaced by the address the address list holds
      // for it; an unknown nick is used as it stands.
      if (!std::strchr(value1, '!') && ial_get_address(value1, known, sizeof known))
        address = known;
      const char* channel = !empty2 && is_channel_name(value2) ? value2 : nullptr;
      if (op == OP_ISAOP) result = autoop_match(address.c_str(), channel) != nullptr;
      if (op == OP_ISAVOICE) result = autovoice_match(address.c_str(), channel) != nullptr;
      if (op == OP_ISPROTECT) result = protect_match(address.c_str(), channel) != nullptr;
      break;
    }
    case OP_ISNOTIFY:
      result = !empty1 && notify_find(value1) != nullptr;
      break;
    default:
      set_error(CONDITION_ERROR_OPERATOR_WORD, op_text[0] == '!' ? op_text + 1 : op_text);
      return -1;
  }
  if (negate) result = !result;
  // The match is saved after any '!' is applied, so a true negated test records value 1 too.
  if (result) str_copy(identifier_ifmatch, value1, sizeof identifier_ifmatch);
  return result ? 1 : 0;
}

// Returns NULL when the program cannot be allocated or when cutting throws std::bad_alloc. A NULL
// condition compiles as EMPTY, which is a parameters error when decided. The caller frees the
// result with condition_program_free.
condition_program* condition_compile(const char* condition) {
  condition_program* program = new (std::nothrow) condition_program;
  if (!program) return nullptr;
  try {
    compile_words(split_words(condition ? condition : ""), *program);
  } catch (const std::bad_alloc&) {
    delete program;
    return nullptr;
  }
  return program;
}

void condition_program_free(condition_program* program) { delete program; }

int condition_program_decide(const condition_program* program, condition_evaluate_fn evaluate,
                             void* context) {
  // Cleared before each decision, so one compiled program can be decided many times.
  condition_error = CONDITION_OK;
  return decide_program(*program, evaluate, context);
}

// Compiles, decides and frees in one call; a failed compile counts as an evaluation error.
int condition_decide(const char* condition, condition_evaluate_fn evaluate, void* context) {
  condition_program* program = condition_compile(condition);
  if (!program) {
    condition_error = CONDITION_OK;
    set_error(CONDITION_ERROR_EVALUATION);
    return -1;
  }
  int result = condition_program_decide(program, evaluate, context);
  condition_program_free(program);
  return result;
}

// Copies the leading parenthesised condition, cut to size - 1, into condition_out and returns the
// first non-blank text after it, which is the body. A depth-0 "&&" or "||" followed by more keeps
// the condition going. For example, for "(a = 1) && (b = 2) echo x" it copies "(a = 1) && (b = 2)"
// and returns "echo x". It returns NULL with condition_error set for an empty text, a text not
// starting with '(', or parentheses that never close.
const char* script_condition_parse(const char* text, char* condition_out, size_t size) {
  condition_error = CONDITION_OK;
  if (size) condition_out[0] = 0;
  while (*text == ' ') text++;
  if (!*text) {
    set_error(CONDITION_ERROR_PARAMETERS);
    return nullptr;
  }
  if (*text != '(') {
    set_error(CONDITION_ERROR_AMBIGUOUS);
    return nullptr;
  }
  int depth = 0;
  const char* p = text;
  for (;;) {
    while (*p == ' ') p++;
    if (!*p) {
      // The parentheses never close: condition and body cannot be told apart.
      set_error(CONDITION_ERROR_AMBIGUOUS);
      return nullptr;
    }
    const char* word = p;
    while (*p && *p != ' ') p++;
    size_t length = static_cast<size_t>(p - word);
    int joiner =
        (length == 2 && (std::strncmp(word, "&&", 2) == 0 || std::strncmp(word, "||", 2) == 0));
    if (!joiner || depth != 0) {
      for (const char* c = word; c < p; c++) {
        if (*c == '(')
          depth++;
        else if (*c == ')')
          depth--;
      }
    }
    // depth <= 0 means a surplus ')' also ends the condition, and a word such as "1)x" ends it
    // with its tail included.
    if (depth <= 0 && !joiner) {
      // The condition may go on with "&&" or "||" and another group.
      const char* next = p;
      while (*next == ' ') next++;
      if ((next[0] == '&' && next[1] == '&' && (next[2] == ' ' || !next[2])) ||
          (next[0] == '|' && next[1] == '|' && (next[2] == ' ' || !next[2]))) {
        depth = 0;
        continue;
      }
      size_t condition_length = static_cast<size_t>(p - text);
      // A condition too long for the buffer is cut short, but the returned body pointer still
      // follows the whole condition.
      if (condition_length >= size) condition_length = size ? size - 1 : 0;
      if (size) {
        std::memcpy(condition_out, text, condition_length);
        condition_out[condition_length] = 0;
      }
      return next;
    }
  }
}
