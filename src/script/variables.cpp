/*
 * Keeps script variables. Globals are "%name value" lines of the first remote file of the
 * variables kind; locals are lines of the same form in a per-run list whose first node is a
 * sentinel. Globals are found through var_index: bucket 0-25 by the first letter after "%", 26 for
 * anything else. Each index node holds the name, and in w11 a pointer to its file line, so every
 * added or removed global line needs its index node added or removed too. var_set tries locals
 * before the global store and keeps var_timers entries, which var_timers_tick counts or unsets
 * each second. /set, /unset, /inc, /dec, /var, $var and the evaluator's word substitution are
 * built on var_get and var_set.
 */
#include "script/variables.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "core/argv.h"
#include "core/util.h"
#include "core/wildcard.h"
#include "core/window_text.h"
#include "remote/editor.h"
#include "remote/script_files.h"
#include "script/command.h"
#include "script/identifier.h"
#include "ui/colours.h"

line_list* var_index[VAR_BUCKETS] = {};
// Timer entries: the text is the variable name, the tag holds the seconds left or a VAR_TIMER_
// value, w2 the assignment's flags and w3 its show flag.
line_list* var_timers = nullptr;

// String-table ids (res/strings_identifier.rc).
enum {
  STR_VAR_SET = 1120,
  STR_VAR_INC = 1121,
  STR_VAR_DEC = 1122,
  STR_VAR_UNSET = 1123,
  STR_VAR_UNSET_MATCHING = 1124,
  STR_VAR_CLEARED = 1125,
};

// ---------------------------------------------------------------- helpers

static inline char lower_of(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c; }

// The lower-cased letter after "%" (the tag of a variable line), 0 when there is none.
static intptr_t var_initial(const char* name) {
  // The tag stored on local lines, which lets a lookup skip lines with another first letter before
  // comparing names; "%Abc" and "abc" both give 'a'.
  if (*name == '%') name++;
  return (unsigned char)lower_of(*name);
}

int var_bucket(const char* name) {
  // "%Foo" and "foo" both go to bucket 5, and "%1x" to 26; a name that is only "%" reads its
  // terminator and also lands in 26.
  char c = lower_of(name[0] == '%' ? name[1] : name[0]);
  return (c >= 'a' && c <= 'z') ? c - 'a' : 26;
}

// Length of the name at the start of a variable line (up to the first blank).
static size_t line_name_length(const char* text) {
  // The first blank ends the name; a line with no value is the name alone.
  const char* blank = strchr(text, ' ');
  return blank ? (size_t)(blank - text) : strlen(text);
}

// 1 when the name of a variable line equals `name` (case-insensitive).
static int line_name_is(const char* text, const char* name) {
  size_t n = line_name_length(text);
  // The length check keeps "%ab" from matching the line "%abc 1" on a shared prefix.
  return strlen(name) == n && str_nocase_compare_n(text, name, n) == 0;
}

// The value of a variable line: after the name and its blanks; "" for a value of two
// double quotes.
static const char* line_value(const char* text) {
  const char* v = text + line_name_length(text);
  while (*v == ' ') v++;
  // A stored value of exactly two double quotes reads as an empty value.
  if (!strcmp(v, "\"\"")) return "";
  return v;
}

static void value_copy(char* out, const char* text) {
  // Callers' buffers must hold LINE_TEXT_MAX + 1 bytes; a NULL out only tests for the line.
  if (out) str_copy(out, line_value(text), LINE_TEXT_MAX + 1);
}

// Replaces a node's text; 0 when memory ran out (the old text stays).
static int node_text_set(line_list* node, const char* text) {
  // Texts are cut at LINE_TEXT_MAX bytes.
  size_t len = strnlen(text, LINE_TEXT_MAX);
  // A text no longer than the one there fits its block: a counter going up keeps its line.
  if (node->text && len <= strlen(node->text)) {
    memmove(node->text, text, len);
    node->text[len] = 0;
    return 1;
  }
  // A longer text gets a new block with spare room, and the old text is freed only after the copy,
  // so a failed allocation leaves the node as it was.
  char* copy = (char*)line_list_alloc(len + 10, 1);
  if (!copy) return 0;
  memcpy(copy, text, len);
  free(node->text);
  node->text = copy;
  return 1;
}

// "%name value", or the name alone for an empty value.
static void line_text_make(char* out, size_t size, const char* name, const char* value) {
  // An empty value stores the bare name, so the line "%x" is a variable whose value is "".
  if (value && value[0])
    str_join(out, size, {name, " ", value});
  else
    str_join(out, size, {name});
}

static int has_wildcards(const char* name) { return strchr(name, '*') || strchr(name, '?'); }

// Texts of the form: optional sign, digits, at most one point, at least one digit.
static int text_is_number(const char* text) {
  // Accepts "-3", "+.5", "7." and "1.25"; rejects "", "-", "1e3", "1.2.3" and anything containing
  // a blank.
  const char* p = text;
  if (*p == '-' || *p == '+') p++;
  int digits = 0, points = 0;
  for (; *p; p++) {
    if (*p >= '0' && *p <= '9')
      digits++;
    else if (*p == '.' && !points)
      points++;
    else
      return 0;
  }
  return digits > 0;
}

static void number_text(char* out, size_t size, long double value) {
  // Prints six decimals and then trims trailing zeros. A formatting failure gives "0", and a
  // negative value that rounds to zero is turned from "-0" into "0".
  if (number_print(out, size, "%0.6Lf", value) < 0) {
    str_copy(out, "0", size);
    return;
  }
  number_trim_zeros(out);
  if (!strcmp(out, "-0")) str_copy(out, "0", size);
}

static void print_info(HWND window, const char* text) {
  // Falls back to the Status window when the given window is NULL or destroyed.
  if (!window || !IsWindow(window)) window = status_window;
  window_print(window, text, colour_info);
}

// ---------------------------------------------------------------- the store and its index

script_file_rec* var_file() {
  // The first remote file of the variables kind is the global store; while none is loaded, every
  // global operation fails.
  for (script_file_rec* f = remote_files; f; f = f->next)
    if (f->kind == SCRIPT_FILE_VARIABLES) return f;
  return nullptr;
}

void var_index_add(line_list* line) {
  // Only lines beginning with "%" are variables; other lines in the file get no index node.
  if (!line || !line->text || line->text[0] != '%') return;
  char name[LINE_TEXT_MAX + 1];
  size_t n = line_name_length(line->text);
  memcpy(name, line->text, n);
  name[n] = 0;
  int b = var_bucket(name);
  // The name is appended to its bucket, the code takes head->prev as the appended node, and its
  // w11 is set to the file line. On allocation failure the line stays in the file but name lookups
  // miss it until var_index_build runs again.
  line_list* head = line_list_insert(var_index[b], name, LINE_APPEND, 0);
  if (!head) return;
  var_index[b] = head;
  head->prev->w11 = (intptr_t)line;
}

void var_index_remove(const line_list* line) {
  // Searches every bucket by the stored line pointer rather than by name, and removes only the
  // first node that matches.
  for (int b = 0; b < VAR_BUCKETS; b++)
    for (line_list* n = var_index[b]; n; n = n->next)
      if (n->w11 == (intptr_t)line) {
        var_index[b] = line_list_remove(var_index[b], n);
        return;
      }
}

// The argument is ignored.
void var_index_clear(int) {
  for (int b = 0; b < VAR_BUCKETS; b++) {
    line_list_free(var_index[b]);
    var_index[b] = nullptr;
  }
}

void var_index_build() {
  // Rebuilds the index from scratch; it has to run whenever the file's lines are replaced, or w11
  // would point at freed lines.
  var_index_clear(0);
  script_file_rec* file = var_file();
  if (!file) return;
  for (line_list* l = file->lines; l; l = l->next) var_index_add(l);
}

// The index node of a global variable, or NULL.
static line_list* var_index_find(const char* name) {
  // Index texts keep their leading "%", so a name passed without it finds nothing.
  for (line_list* n = var_index[var_bucket(name)]; n; n = n->next)
    if (!str_nocase_compare(n->text, name)) return n;
  return nullptr;
}

// Removes a global variable's line and index node.
static void var_global_remove(script_file_rec* file, line_list* index_node, int bucket) {
  // w11 gives the file line; the index node is removed before the line, and the file is marked
  // unsaved.
  line_list* line = (line_list*)index_node->w11;
  var_index[bucket] = line_list_remove(var_index[bucket], index_node);
  file->lines = line_list_remove(file->lines, line);
  file->unsaved = 1;
}

// ---------------------------------------------------------------- lookup

line_list* var_local_get(const char* name, char* value_out, int wildcard, line_list* locals) {
  // The sentinel first node of the locals list is skipped.
  if (!locals || !name) return nullptr;
  intptr_t initial = var_initial(name);
  for (line_list* l = locals->next; l; l = l->next) {
    if (!l->text || l->text[0] != '%') continue;
    if (wildcard) {
      char line_name[LINE_TEXT_MAX + 1];
      size_t n = line_name_length(l->text);
      memcpy(line_name, l->text, n);
      line_name[n] = 0;
      // In wildcard mode the name is a mask, and the first line whose name matches it is returned.
      if (!wildcard_match(name, line_name, 0)) continue;
    } else {
      // In exact mode the tag, which var_local_set sets to the name's initial, filters lines
      // cheaply before the names are compared.
      if (l->tag != initial || !line_name_is(l->text, name)) continue;
    }
    value_copy(value_out, l->text);
    return l;
  }
  return nullptr;
}

line_list* var_get(const char* name, char* value_out, line_list* locals) {
  // value_out is cleared first, so a missing variable reads as "".
  if (value_out) value_out[0] = 0;
  if (!name || !name[0]) return nullptr;
  // A local shadows a global of the same name.
  if (locals) {
    line_list* l = var_local_get(name, value_out, 0, locals);
    if (l) return l;
  }
  line_list* node = var_index_find(name);
  if (!node) return nullptr;
  line_list* line = (line_list*)node->w11;
  value_copy(value_out, line->text);
  return line;
}

// ---------------------------------------------------------------- timers

void var_timer_remove(const char* name) {
  // Removes the first entry whose name matches in any case.
  for (line_list* t = var_timers; t; t = t->next)
    if (!str_nocase_compare(t->text, name)) {
      var_timers = line_list_remove(var_timers, t);
      return;
    }
}

// Puts a timer entry in front, replacing an older entry of the name.
static int var_timer_add(const char* name, intptr_t timer, int flags, int show) {
  // The entry goes to the front with the timer value; flags and show are kept so that every tick
  // repeats the assignment's kind of confirmation.
  line_list* head = line_list_prepend(var_timers, name, 1, timer);
  if (!head) return 0;
  var_timers = head;
  head->w2 = flags;
  head->w3 = show;
  return 1;
}

// ---------------------------------------------------------------- assignment

static void confirmation_print(HWND window, char* message, int flags, const char* name,
                               const char* value) {
  char local[TEXT_MAX];
  if (!message) message = local;
  // /inc and /dec flags pick their own messages and a plain /set picks STR_VAR_SET; the message is
  // formatted with the name and the value.
  int id = (flags & VAR_INC) ? STR_VAR_INC : (flags & VAR_DEC) ? STR_VAR_DEC : STR_VAR_SET;
  if (!(flags & (VAR_INC | VAR_DEC)) && !(flags & VAR_SET)) id = STR_VAR_DEC;
  snprintf(message, TEXT_MAX, string_table_get(id), name, value);
  print_info(window, message);
}

int var_local_set(HWND window, const char* name, const char* value, char* message, int show,
                  int flags, int wildcard, line_list* locals, int create) {
  // Wildcard names are never set locally; a return of 0 tells var_set to go on to the global
  // store.
  if (!locals || !name || wildcard) return 0;
  line_list* line = var_local_get(name, nullptr, 0, locals);
  if (!value) {
    if (!line) return 0;
    locals = line_list_remove(locals, line);  // never the sentinel: the head stays
    if (show) {
      char local[TEXT_MAX];
      if (!message) message = local;
      snprintf(message, TEXT_MAX, string_table_get(STR_VAR_UNSET), name);
      print_info(window, message);
    }
    return 1;
  }
  // Without create, an unknown local is left alone and 0 is returned, so var_set stores the value
  // globally; /set -l passes create 1.
  if (!line && !create) return 0;
  // Two double quotes stand for an empty value.
  if (!strcmp(value, "\"\"")) value = "";
  char text[LINE_TEXT_MAX + 1];
  line_text_make(text, sizeof text, name, value);
  // A failed allocation is reported through error_text; the name was still handled here.
  if (line) {
    if (!node_text_set(line, text)) {
      script_error(0, "set", nullptr, SCRIPT_ERROR_ALLOCATION);
      return 1;
    }
  } else if (!line_list_insert(locals, text, LINE_APPEND, var_initial(name))) {
    script_error(0, "set", nullptr, SCRIPT_ERROR_ALLOCATION);
    return 1;
  }
  if (show) confirmation_print(window, message, flags, name, value);
  return 1;
}

// Unsets every variable (locals first) whose name matches the mask; the count.
static int var_unset_matching(const char* mask, line_list* locals, script_file_rec* file) {
  int count = 0;
  if (locals) {
    // next is saved before any removal so the walk survives it; the sentinel head is never
    // visited, so it is never removed.
    line_list* l = locals->next;
    while (l) {
      line_list* next = l->next;
      if (l->text && l->text[0] == '%') {
        char line_name[LINE_TEXT_MAX + 1];
        size_t n = line_name_length(l->text);
        memcpy(line_name, l->text, n);
        line_name[n] = 0;
        if (wildcard_match(mask, line_name, 0)) {
          locals = line_list_remove(locals, l);
          count++;
        }
      }
      l = next;
    }
  }
  if (!file) return count;
  // When the character after "%" is "*" or "?", the mask can match names in any bucket, so all of
  // them are scanned; otherwise only the bucket of that first letter is. For example, "%a*" scans
  // bucket 0 and "%*x" scans every bucket.
  char after = mask[0] == '%' ? mask[1] : mask[0];
  int all = after == '*' || after == '?';
  int first = all ? 0 : var_bucket(mask);
  int last = all ? VAR_BUCKETS - 1 : first;
  for (int b = first; b <= last; b++) {
    line_list* n = var_index[b];
    while (n) {
      line_list* next = n->next;
      if (wildcard_match(mask, n->text, 0)) {
        // Unsetting a global also drops its timer, so no later tick touches the name.
        var_timer_remove(n->text);
        var_global_remove(file, n, b);
        count++;
      }
      n = next;
    }
  }
  return count;
}

// Stores a value in the global store (value NULL unsets). 1 done, 0 no file or no memory.
static int var_store(const char* name, const char* value) {
  script_file_rec* file = var_file();
  if (!file) return 0;
  // A NULL value unsets the name, removing its line and index node; a name that does not exist
  // still counts as done.
  line_list* node = var_index_find(name);
  if (!value) {
    if (node) var_global_remove(file, node, var_bucket(name));
    return 1;
  }
  char text[LINE_TEXT_MAX + 1];
  line_text_make(text, sizeof text, name, value);
  // An existing global has its file line rewritten in place, so the line keeps its position in the
  // file.
  if (node) {
    if (!node_text_set((line_list*)node->w11, text))
      return script_error(0, "set", nullptr, SCRIPT_ERROR_ALLOCATION);
  } else {
    // A new global is appended to the file first and indexed second. If the index node cannot be
    // made, the line just appended (head->prev) is taken out again, so the file and the index stay
    // in step.
    line_list* head = line_list_insert(file->lines, text, LINE_APPEND, var_initial(name));
    if (!head) return script_error(0, "set", nullptr, SCRIPT_ERROR_ALLOCATION);
    file->lines = head;
    int b = var_bucket(name);
    line_list* index_head = line_list_insert(var_index[b], name, LINE_APPEND, 0);
    if (!index_head) {
      file->lines = line_list_remove(file->lines, head->prev);
      return script_error(0, "set", nullptr, SCRIPT_ERROR_ALLOCATION);
    }
    var_index[b] = index_head;
    index_head->prev->w11 = (intptr_t)head->prev;
  }
  file->unsaved = 1;
  return 1;
}

int var_set(HWND window, const char* name, const char* value, char* message, int show,
            int flags, int wildcard, intptr_t timer, line_list* locals) {
  if (!name || !name[0]) return 0;
  char local_message[TEXT_MAX];
  if (!message) message = local_message;

  // Unsetting with wildcards removes every matching local and global and reports the count; the
  // result is 1 only when a global store exists.
  if (!value && wildcard && has_wildcards(name)) {
    int count = var_unset_matching(name, locals, var_file());
    if (show) {
      snprintf(message, TEXT_MAX, string_table_get(STR_VAR_UNSET_MATCHING), count, name);
      print_info(window, message);
    }
    return var_file() != nullptr;
  }
  // Locals are tried without create: a value replaces an existing local of the name, and otherwise
  // falls through to the global store.
  if (locals && var_local_set(window, name, value, message, show, flags, 0, locals, 0)) return 1;
  if (!var_file()) return 0;

  // Unsetting a global also cancels its timer.
  if (!value) {
    var_timer_remove(name);
    var_store(name, nullptr);
    if (show) {
      snprintf(message, TEXT_MAX, string_table_get(STR_VAR_UNSET), name);
      print_info(window, message);
    }
    return 1;
  }
  if (!strcmp(value, "\"\"")) value = "";
  if (!var_store(name, value)) return 0;
  // A timer value starts counting or a delayed unset. A plain /set without -z cancels an earlier
  // timer of the name, while /inc and /dec without a timer leave a running timer alone because
  // their flags lack VAR_SET.
  if (timer) {
    if (!var_timer_add(name, timer, flags, show))
      return script_error(0, "set", nullptr, SCRIPT_ERROR_ALLOCATION);
  } else if ((flags & VAR_SET) && !(flags & (VAR_COUNT_UP | VAR_COUNT_DOWN))) {
    var_timer_remove(name);
  }
  if (show) confirmation_print(window, message, flags, name, value);
  return 1;
}

// ---------------------------------------------------------------- the one-second pass

void var_timers_tick(int mode) {
  // Mode 1 frees every timer entry without unsetting any variable; /unsetall uses it.
  if (mode == 1) {
    line_list_free(var_timers);
    var_timers = nullptr;
    return;
  }
  line_list* t = var_timers;
  while (t) {
    line_list* next = t->next;
    // End-of-command entries are left to var_timers_end_of_command.
    if (t->tag == VAR_TIMER_END_OF_COMMAND) {
      t = next;
      continue;
    }
    // A positive tag loses one second on each tick.
    if (t->tag > 0) t->tag--;
    char name[LINE_TEXT_MAX + 1];
    // The name is copied because the unsets below free the entry.
    str_copy(name, t->text, sizeof name);
    int flags = (int)t->w2;
    int show = (int)t->w3;
    // A counting entry steps its value by one on each tick while its tag is positive; only /inc
    // with -c counts up, and every other counter counts down. With -z the variable is unset once
    // the value reaches zero or less: "%t 3" becomes 2, then 1, and is unset on the third tick.
    if (t->tag > 0 && (flags & (VAR_COUNT_UP | VAR_COUNT_DOWN))) {
      char value[LINE_TEXT_MAX + 1];
      var_get(name, value, nullptr);
      // A missing or non-numeric value reads as 0 through strtold.
      long double number = strtold(value, nullptr);
      if ((flags & VAR_INC) && (flags & VAR_COUNT_UP))
        number += 1.0L;
      else
        number -= 1.0L;
      if ((flags & VAR_COUNT_DOWN) && number <= 0) {
        var_timers = line_list_remove(var_timers, t);
        var_set(status_window, name, nullptr, nullptr, show, VAR_SET, 0, 0, nullptr);
      } else {
        char text[64];
        number_text(text, sizeof text, number);
        // The step keeps the assignment's flags: "Set" for /set -z, "Inc" or "Dec" for the
        // counting of /inc and /dec.
        var_set(status_window, name, text, nullptr, show, flags, 0, 0, nullptr);
      }
    } else if (t->tag <= 0) {
      // An expired timer unsets its variable, but while the editor's variables page is open its
      // tag is set back to 1 and the unset is retried on the next tick.
      if (editor_variables_page_open()) {
        t->tag = 1;
      } else {
        var_timers = line_list_remove(var_timers, t);
        var_set(status_window, name, nullptr, nullptr, show, VAR_SET, 0, 0, nullptr);
      }
    }
    // Names are unique in the list, and the unsets and steps above touch no other entry,
    // so the next entry is still there.
    t = next;
  }
}

// Each unset goes through var_set, which may also remove timer entries, so the walk restarts from
// the head after every one instead of keeping a next pointer.
void var_timers_end_of_command() {
  line_list* t = var_timers;
  while (t) {
    if (t->tag != VAR_TIMER_END_OF_COMMAND) {
      t = t->next;
      continue;
    }
    char name[LINE_TEXT_MAX + 1];
    str_copy(name, t->text, sizeof name);
    int show = (int)t->w3;
    var_timers = line_list_remove(var_timers, t);
    var_set(status_window, name, nullptr, nullptr, show, VAR_SET, 0, 0, nullptr);
    t = var_timers;
  }
}

// ---------------------------------------------------------------- substitution

// The command word of a line without the prefixes "/", "!" and ".".
static const char* command_word(const line_list* first) {
  const char* c = first->text ? first->text : "";
  while (*c == '/' || *c == '!' || *c == '.') c++;
  return c;
}

static int is_switch_word(const line_list* word) { return word && word->text && word->text[0] == '-'; }

// 1 when the word is a variable name that its command assigns (left unevaluated).
static int word_is_assigned_name(const line_list* word, const line_list* first) {
  // The command word itself is never a name.
  if (word == first) return 0;
  const char* command = command_word(first);
  const line_list* second = first->next;
  // For /set, /inc and /dec the name is the second word, or the third when the second is a switch
  // word such as "-s".
  if (!str_nocase_compare(command, "set") || !str_nocase_compare(command, "inc") || !str_nocase_compare(command, "dec")) {
    if (word == second) return !is_switch_word(second);
    return is_switch_word(second) && word == second->next;
  }
  // /unset names any number of variables; each name is left as it is (a switch word may
  // come first, as for /set).
  if (lower_of(command[0]) == 'u' && !str_nocase_compare(command, "unset")) return 1;
  // /sockread assigns its last word.
  if (!str_nocase_compare(command, "sockread")) return word->next == nullptr;
  // Any command beginning with "timer", such as /timer1, leaves its second word alone.
  if (!str_nocase_compare_n(command, "timer", 5)) return word == second;
  return 0;
}

int var_substitute_words(line_list* word, line_list* first, const char** value, line_list* locals,
                         int mode) {
  *value = "";
  // A lone "%" is not a variable; 0 leaves the word as it is.
  if (!word || !word->text || !strcmp(word->text, "%")) return 0;
  if (mode == 0 && first) {
    line_list* next = word->next;
    // A line "%x = value" is rewritten as "set %x value": the "=" word takes the name and the
    // first word becomes "set", and the rewritten words are left unevaluated.
    if (word == first && next && next->text && !strcmp(next->text, "=")) {
      char name[LINE_TEXT_MAX + 1];
      str_copy(name, word->text, sizeof name);
      // The words' blocks may change: the evaluator no longer knows their sizes.
      next->w12 = word->w12 = 0;
      if (node_text_set(next, name) && node_text_set(word, "set")) return 0;
      return 0;
    }
    // Names that the command assigns are not replaced by their values.
    if (word_is_assigned_name(word, first)) return 0;
  }
  // Any other word is replaced by the variable's value, or by "" when there is no such variable; 1
  // means it was substituted.
  line_list* line = var_get(word->text, nullptr, locals);
  if (line && line->text) *value = line_value(line->text);
  return 1;
}

// ---------------------------------------------------------------- /var

line_list* var_line_split(const char* text, int* error) {
  // Turns /var's text into "set -l ..." lines, and "-s" adds the show switch: "%a = 1, %b 2" gives
  // "set -l %a 1" and "set -l %b 2".
  if (error) *error = 0;
  while (*text == ' ') text++;
  const char* command = "set -l ";
  if (!str_nocase_compare_n(text, "-s", 2) && (text[2] == ' ' || !text[2])) {
    command = "set -ls ";
    text += 2;
    while (*text == ' ') text++;
  }
  line_list* lines = nullptr;
  const char* p = text;
  while (*p) {
    // A piece runs to the next "," that a "%" name follows.
    const char* end = p;
    for (; *end; end++) {
      if (*end != ',') continue;
      const char* after = end + 1;
      while (*after == ' ') after++;
      // A comma followed by anything but a "%" name stays inside the value: "%a 1,2, %b" splits
      // only before "%b".
      if (*after == '%') break;
    }
    char piece[LINE_TEXT_MAX + 1];
    size_t n = (size_t)(end - p);
    // A piece longer than LINE_TEXT_MAX is cut.
    if (n > LINE_TEXT_MAX) n = LINE_TEXT_MAX;
    memcpy(piece, p, n);
    piece[n] = 0;
    char* start = piece;
    while (*start == ' ') start++;
    str_trim_right(start);
    // Every piece must begin with a "%" name. Otherwise error 1 is set, while error 2 means memory
    // ran out; in both cases the lines built so far are freed and NULL is returned.
    if (start[0] != '%') {
      line_list_free(lines);
      if (error) *error = 1;
      return nullptr;
    }
    // "%name = value" loses its "=".
    char* blank = strchr(start, ' ');
    // Only a " =" standing alone right after the name is dropped; in "%a =1" the value stays "=1".
    if (blank && blank[1] == '=' && (blank[2] == ' ' || !blank[2]))
      memmove(blank, blank + 2, strlen(blank + 2) + 1);
    char line[TEXT_MAX + 16];
    str_join(line, sizeof line, {command, start});
    line_list* head = line_list_insert(lines, line, LINE_APPEND, 0);
    if (!head) {
      line_list_free(lines);
      if (error) *error = 2;
      return nullptr;
    }
    lines = head;
    // Steps past the comma for the next piece; at the terminator the loop ends.
    p = *end ? end + 1 : end;
  }
  return lines;
}

// ---------------------------------------------------------------- commands

// The word without the blanks cmd_argv may keep in front of it.
static const char* word_of(const char* w) {
  while (*w == ' ') w++;
  return w;
}

// Joins argv[first..] with single blanks into out.
static void words_join(char* const* argv, int first, char* out, size_t size) {
  // Copies as much as fits, cuts the last part at size - 1 bytes and always terminates out.
  out[0] = 0;
  size_t len = 0;
  for (int i = first; argv[i]; i++) {
    const char* w = word_of(argv[i]);
    // As the formatter would cut " word" at the end of out.
    const char* parts[2] = {len ? " " : "", w};
    for (const char* part : parts) {
      size_t n = strlen(part);
      if (n >= size - len) {
        memcpy(out + len, part, size - 1 - len);
        out[size - 1] = 0;
        return;
      }
      memcpy(out + len, part, n);
      len += n;
    }
    out[len] = 0;
  }
}

static int argv_count(char* const* argv) {
  int n = 0;
  while (argv && argv[n]) n++;
  return n;
}

// Computes "number op number" for /set; 0 when the value is not such a text (or would
// divide by zero) and stays as it is.
static int set_value_compute(char* const* argv, int first, char* out, size_t size) {
  // Exactly three words after the name, "number op number", are computed: "/set %x 3 * 4" stores
  // 12, while "/set %x 3 * 4 5" stores the text as it is.
  if (argv_count(argv) - first != 3) return 0;
  const char* x = word_of(argv[first]);
  const char* op = word_of(argv[first + 1]);
  const char* y = word_of(argv[first + 2]);
  if (!text_is_number(x) || !text_is_number(y) || strlen(op) != 1 || !strchr("+-*/&%^", op[0]))
    return 0;
  long double a = strtold(x, nullptr), b = strtold(y, nullptr), r = 0;
  switch (op[0]) {
    case '+': r = a + b; break;
    case '-': r = a - b; break;
    case '*': r = a * b; break;
    case '/':
      if (b == 0) return 0;
      r = a / b;
      break;
    // "&" rounds both sides to whole numbers and ands their bits, so 6.4 & 3 gives 2.
    case '&': r = (long double)((unsigned long long)llroundl(a) & (unsigned long long)llroundl(b)); break;
    case '%':
      if (b == 0) return 0;
      r = fmodl(a, b);
      break;
    case '^': r = powl(a, b); break;
  }
  // An infinite or NaN result, checked after conversion to double, leaves the value as text.
  if (!std::isfinite((double)r)) return 0;
  number_text(out, size, r);
  return 1;
}

struct var_switches {
  int show, local, unchanged, count_down, count_up;
  int has_timer;
  long timer;
};

// Reads the switch word at argv[1] ("-slnzcuN"); returns the index of the name.
static int switches_read(char* const* argv, var_switches* s) {
  // Only argv[1] is read as switches, so the name is at index 2 when it is a switch word and at 1
  // otherwise; unknown letters are ignored.
  memset(s, 0, sizeof *s);
  if (!argv[1]) return 1;
  const char* w = word_of(argv[1]);
  if (w[0] != '-') return 1;
  for (const char* p = w + 1; *p; p++) {
    switch (*p) {
      case 's': s->show = 1; break;
      case 'l': s->local = 1; break;
      case 'n': s->unchanged = 1; break;
      case 'z': s->count_down = 1; break;
      case 'c': s->count_up = 1; break;
      case 'u':
        // -u reads the digits that follow it: "-u30" gives 30 seconds and "-u" alone gives 0.
        s->has_timer = 1;
        s->timer = strtol(p + 1, nullptr, 10);
        while (p[1] >= '0' && p[1] <= '9') p++;
        break;
      default: break;
    }
  }
  return 2;
}

static intptr_t timer_of(const var_switches* s) {
  // -uN with N > 0 unsets after N seconds, and -u or -u0 at the end of the command; -z or -c
  // without -u counts forever; anything else sets no timer.
  if (s->has_timer) return s->timer > 0 ? (intptr_t)s->timer : VAR_TIMER_END_OF_COMMAND;
  if (s->count_down || s->count_up) return VAR_TIMER_FOREVER;
  return 0;
}

int cmd_set(HWND window, char** argv, char* a, char* b, int show, line_list* locals) {
  var_switches s;
  int at = switches_read(argv, &s);
  if (!argv[at] || !word_of(argv[at])[0]) return script_error(0, "set", nullptr, SCRIPT_ERROR_PARAMETERS);
  const char* name = word_of(argv[at]);
  char value[TEXT_MAX];
  // With -n the text is kept as given. Otherwise "a op b" is computed, and any other text is
  // joined with single blanks.
  if (s.unchanged || !set_value_compute(argv, at + 1, value, sizeof value))
    words_join(argv, at + 1, value, sizeof value);
  // The value is cut to LINE_TEXT_MAX so that the stored line fits.
  if (strlen(value) > LINE_TEXT_MAX) value[LINE_TEXT_MAX] = 0;
  int flags = VAR_SET | (s.count_down ? VAR_COUNT_DOWN : 0);
  // A confirmation needs both -s and the caller's show flag.
  int quiet_show = s.show && show;
  // error_text is cleared so that an error reported during the assignment makes the command return
  // 0.
  error_text[0] = 0;
  // /set -l inside a script run sets or creates a local and ignores timer switches.
  if (s.local && locals) {
    var_local_set(window, name, value, b, quiet_show, flags, 0, locals, 1);
    return error_text[0] ? 0 : 1;
  }
  (void)a;
  var_set(window, name, value, b, quiet_show, flags, 0, timer_of(&s), locals);
  return error_text[0] ? 0 : 1;
}

int cmd_unset(HWND window, char** argv, char* b, int show, line_list* locals) {
  // /unsetall frees every timer, every line of the variables file including non-variable lines,
  // and the whole index.
  if (argv[0] && !str_nocase_compare(word_of(argv[0]), "unsetall")) {
    var_timers_tick(1);
    script_file_rec* file = var_file();
    if (file) {
      line_list_free(file->lines);
      file->lines = nullptr;
      file->unsaved = 1;
    }
    var_index_clear(0);
    if (show) print_info(window, string_table_get(STR_VAR_CLEARED));
    return 1;
  }
  var_switches s;
  int at = switches_read(argv, &s);
  if (!argv[at]) return script_error(0, "unset", nullptr, SCRIPT_ERROR_PARAMETERS);
  error_text[0] = 0;
  for (int i = at; argv[i]; i++) {
    const char* name = word_of(argv[i]);
    if (!name[0]) continue;
    // Each name is unset on its own, and a name with "*" or "?" is treated as a mask; the first
    // error stops the rest.
    var_set(window, name, nullptr, b, s.show && show, VAR_SET, has_wildcards(name), 0, locals);
    if (error_text[0]) return 0;
  }
  return 1;
}

int cmd_inc(HWND window, char** argv, char* a, char* b, int code, int show, line_list* locals) {
  const char* command = code ? "inc" : "dec";
  var_switches s;
  int at = switches_read(argv, &s);
  if (!argv[at] || !word_of(argv[at])[0]) return script_error(0, command, nullptr, SCRIPT_ERROR_PARAMETERS);
  const char* name = word_of(argv[at]);
  // The step defaults to 1. The current value may be empty, which reads as 0, but otherwise it
  // must be a number, and so must the step.
  const char* step_text = argv[at + 1] ? word_of(argv[at + 1]) : "1";
  char current[LINE_TEXT_MAX + 1];
  var_get(name, current, locals);
  if ((current[0] && !text_is_number(current)) || !text_is_number(step_text))
    return script_error(0, command, nullptr, SCRIPT_ERROR_INVALID);
  char text[64];
  long long whole = 0, whole_step = 0;
  // Whole numbers use whole-number arithmetic, so "%x 5" increased by 2 gives "7"; "1.5" increased
  // by 1 goes through long double and gives "2.5".
  if ((!current[0] || whole_number_read(current, &whole)) &&
      whole_number_read(step_text, &whole_step)) {
    // Whole numbers: the digits the long double path below gives, without its formatter.
    whole_number_text(code ? whole + whole_step : whole - whole_step, text);
  } else {
    long double value = strtold(current, nullptr);
    long double step = strtold(step_text, nullptr);
    value = code ? value + step : value - step;
    number_text(text, sizeof text, value);
  }
  // -c with /inc counts up every second; -z counts down and unsets at zero; the timer value comes
  // from timer_of.
  int flags = (code ? VAR_INC : VAR_DEC) | (s.count_up ? VAR_COUNT_UP : 0) |
              (s.count_down ? VAR_COUNT_DOWN : 0);
  (void)a;
  error_text[0] = 0;
  var_set(window, name, text, b, s.show && show, flags, 0, timer_of(&s), locals);
  return error_text[0] ? 0 : 1;
}

// ---------------------------------------------------------------- $var

// Walks the variables matching a mask, locals first: calls visit(line, is_local) for each and
// stops when it returns 1. The number visited.
template <typename F>
static int var_walk_matching(const char* mask, line_list* locals, F visit) {
  int count = 0;
  char line_name[LINE_TEXT_MAX + 1];
  if (locals)
    for (line_list* l = locals->next; l; l = l->next) {
      if (!l->text || l->text[0] != '%') continue;
      size_t n = line_name_length(l->text);
      memcpy(line_name, l->text, n);
      line_name[n] = 0;
      if (!wildcard_match(mask, line_name, 0)) continue;
      count++;
      if (visit(l, 1)) return count;
    }
  // Globals are visited bucket by bucket, letters a to z first and the others last, each bucket in
  // insertion order.
  for (int b = 0; b < VAR_BUCKETS; b++)
    for (line_list* n = var_index[b]; n; n = n->next) {
      if (!wildcard_match(mask, n->text, 0)) continue;
      count++;
      if (visit((line_list*)n->w11, 0)) return count;
    }
  return count;
}

int id_var(ID_HANDLER_ARGS) {
  (void)window;
  // The first call splits the parameters; the lookup runs once they are ready.
  if (word->w2 == 0) return identifier_params_split(window, first, word, work_a, work_b, 2);
  if (!identifier_params_ready(word)) return 1;
  int count = (int)word->w2;
  if (count < 1 || count > 2) return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  char mask[LINE_TEXT_MAX + 2];
  const char* given = identifier_param_text(word, 1);
  // A mask without "%" gets one, so $var(x*) searches for "%x*".
  if (given[0] == '%')
    str_copy(mask, given, sizeof mask);
  else
    snprintf(mask, sizeof mask, "%%%s", given);
  // N defaults to 1. 0 gives the number of matching variables, locals and globals together, and a
  // negative N gives "".
  long wanted = count == 2 ? strtol(identifier_param_text(word, 2), nullptr, 10) : 1;
  const char* property = identifier_property(word);
  line_list* locals = run ? run->locals : nullptr;
  result[0] = 0;
  if (wanted == 0) {
    int total = var_walk_matching(mask, locals, [](line_list*, int) { return 0; });
    snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%d", total);
  } else if (wanted > 0) {
    long seen = 0;
    line_list* found = nullptr;
    int found_local = 0;
    // The walk stops at the N-th match, so $var(%a*,2) gives the second match, with locals counted
    // first.
    var_walk_matching(mask, locals, [&](line_list* line, int is_local) {
      if (++seen < wanted) return 0;
      found = line;
      found_local = is_local;
      return 1;
    });
    if (found) {
      // .value gives the value and .local gives "$true" or "$false"; otherwise the name with its
      // "%" is returned, cut to IDENTIFIER_VALUE_MAX.
      if (property && !str_nocase_compare(property, "value")) {
        str_copy(result, line_value(found->text), IDENTIFIER_VALUE_MAX + 1);
      } else if (property && !str_nocase_compare(property, "local")) {
        str_copy(result, found_local ? "$true" : "$false", IDENTIFIER_VALUE_MAX + 1);
      } else {
        size_t n = line_name_length(found->text);
        if (n > IDENTIFIER_VALUE_MAX) n = IDENTIFIER_VALUE_MAX;
        memcpy(result, found->text, n);
        result[n] = 0;
      }
    }
  }
  identifier_params_drop(first, word);
  return 2;
}
