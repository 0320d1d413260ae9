#include "irc/ignore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/wildcard.h"
#include "core/window_text.h"
#include "ui/address_book.h"
#include "ui/colours.h"
#include "ui/nick_colours.h"

line_list* ignore_list;
line_list* ignore_timed_list;
void (*ignore_print)(HWND window, const char* text, int colour) = window_print;

namespace {

enum {
  STR_IGNORE_UPDATED = 3201,      // "*** Updated ignore switches for %s"
  STR_IGNORE_ADDED = 3202,        // "*** Added %s to ignore list"
  STR_IGNORE_ADDED_TIMED = 3203,  // "*** Added %s to ignore list for %d secs"
  STR_IGNORE_REMOVED = 3204,      // "*** Removed %s from ignore list"
};

// The switch list of an entry: the text after its first comma ("" when it has none).
const char* entry_switches(const char* text) {
  const char* comma = strchr(text, ',');
  return comma ? comma + 1 : "";
}

// Copies the mask of an entry (the text before its first comma) into `out`, cut to fit.
void entry_mask(const char* text, char* out, size_t size) {
  size_t length = strcspn(text, ",");
  if (length >= size) length = size - 1;
  memcpy(out, text, length);
  out[length] = 0;
}

// The next word of a comma-separated list at or after `p`, its length in `length`; NULL
// when no word is left. Empty words are skipped.
const char* word_next(const char* p, size_t* length) {
  while (*p == ',') p++;
  if (!*p) return nullptr;
  *length = strcspn(p, ",");
  return p;
}

// 1 when the comma-separated list holds `word` as a whole word (case-insensitive).
int switches_have(const char* switches, const char* word) {
  size_t wanted = strlen(word);
  size_t length = 0;
  for (const char* p = word_next(switches, &length); p; p = word_next(p + length, &length))
    if (length == wanted && !_strnicmp(p, word, wanted)) return 1;
  return 0;
}

// 1 when the list names no word at all (the entry ignores every type).
int switches_empty(const char* switches) {
  size_t length = 0;
  return word_next(switches, &length) == nullptr;
}

// Appends to the list in `out` (size bytes) each word of `words` that it does not hold yet,
// lower-cased. 0 when a word did not fit (the list keeps the words that did).
int switches_merge(char* out, size_t size, const char* words) {
  size_t used = strlen(out);
  size_t length = 0;
  for (const char* p = word_next(words, &length); p; p = word_next(p + length, &length)) {
    char word[TEXT_MAX];
    if (length >= sizeof word) return 0;
    for (size_t i = 0; i < length; i++) {
      unsigned char c = static_cast<unsigned char>(p[i]);
      word[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    word[length] = 0;
    if (switches_have(out, word)) continue;
    size_t need = length + (used ? 1 : 0);
    if (used + need + 1 > size) return 0;
    if (used) out[used++] = ',';
    memcpy(out + used, word, length + 1);
    used += length;
  }
  return 1;
}

// Mask test: with no type asked, a mask without "*" or "?" is compared as a whole
// (case-insensitive); otherwise by wildcard matching.
int mask_matches(const char* text, const char* address, int typed) {
  char mask[LINE_TEXT_MAX + 1];
  entry_mask(text, mask, sizeof mask);
  if (!typed && !strpbrk(mask, "*?")) return !_stricmp(mask, address);
  return wildcard_match(mask, address, 0);
}

// Prints a report in the window, else the Status window, with the pending line flushed
// around it.
void ignore_report(HWND window, const char* text) {
  if (!window || !IsWindow(window)) window = status_window;
  window_pending_line_flush(window, colour_info);
  ignore_print(window, text, colour_info);
  window_pending_line_flush(window, colour_info);
}

void report_mask(HWND window, int id, const char* mask) {
  char text[TEXT_MAX];
  snprintf(text, sizeof text, string_table_get(id), mask);
  ignore_report(window, text);
}

// Drops every timer of a mask.
void timers_drop(const char* mask) {
  line_list* node = ignore_timed_list;
  while (node) {
    line_list* next = node->next;
    if (!_stricmp(node->text, mask)) ignore_timed_list = line_list_remove(ignore_timed_list, node);
    node = next;
  }
}

// Gives a node a new text; 0 when memory ran out (the old text stays).
int node_text_set(line_list* node, const char* text) {
  size_t length = strnlen(text, LINE_TEXT_MAX);
  char* copy = static_cast<char*>(line_list_alloc(length + 10, 1));
  if (!copy) return 0;
  memcpy(copy, text, length);
  free(node->text);
  node->text = copy;
  return 1;
}

}  // namespace

line_list* ignore_match_entry(const char* address, const char* type) {
  if (!address || !*address) return nullptr;
  int typed = type && *type;
  int asked_exclude = typed && !_stricmp(type, "exclude");

  // Exclusion entries are flagged whether or not a type is asked, so that the second pass
  // never takes one for an ignore.
  for (line_list* node = ignore_list; node; node = node->next) {
    node->tag = 0;
    if (!node->text) continue;
    const char* switches = entry_switches(node->text);
    if (!switches_have(switches, "exclude")) continue;
    node->tag = 1;
    if (!typed) continue;
    if (asked_exclude) {
      if (mask_matches(node->text, address, 1)) return node;
      continue;
    }
    if ((switches_have(switches, type) || switches_have(switches, "all")) &&
        mask_matches(node->text, address, 1))
      return nullptr;
  }
  if (asked_exclude) return nullptr;

  for (line_list* node = ignore_list; node; node = node->next) {
    if (node->tag || !node->text) continue;
    if (!mask_matches(node->text, address, typed)) continue;
    const char* switches = entry_switches(node->text);
    if (!typed || switches_empty(switches) || switches_have(switches, "all") ||
        switches_have(switches, type))
      return node;
  }
  return nullptr;
}

int ignore_match(const char* address, const char* type) {
  if (option_get(OPT_IGNORE_OFF)) return 0;   // /ignore off: no ignore test holds
  return ignore_match_entry(address, type) != nullptr;
}

int ignore_check(const char* address, const char* type) {
  if (option_get(OPT_IGNORE_OFF)) return 0;   // ignoring is switched off
  return ignore_match(address, type);
}

line_list* ignore_find(const char* mask) {
  if (!mask) return nullptr;
  size_t length = strlen(mask);
  for (line_list* node = ignore_list; node; node = node->next) {
    if (!node->text) continue;
    if (strcspn(node->text, ",") == length && !_strnicmp(node->text, mask, length)) return node;
  }
  return nullptr;
}

line_list* ignore_add(const char* mask, const char* switches) {
  if (!mask || !*mask || strchr(mask, ',')) return nullptr;
  char words[TEXT_MAX] = "";
  if (!switches_merge(words, sizeof words, switches ? switches : "")) return nullptr;
  if (strlen(mask) + 1 + strlen(words) > static_cast<size_t>(LINE_TEXT_MAX)) return nullptr;
  char text[LINE_TEXT_MAX + 1];
  snprintf(text, sizeof text, "%s,%s", mask, words);

  line_list* node = ignore_find(mask);
  if (node) return node_text_set(node, text) ? node : nullptr;
  // The insert gives NULL when memory runs out: the list is kept as it was.
  line_list* head = line_list_insert(ignore_list, text, LINE_APPEND, 0);
  if (!head) return nullptr;
  ignore_list = head;
  return head->prev;
}

int ignore_remove(HWND window, int flags, const char* mask) {
  line_list* node = ignore_find(mask);
  if (!node) return 0;
  char name[LINE_TEXT_MAX + 1];
  entry_mask(node->text, name, sizeof name);
  ignore_list = line_list_remove(ignore_list, node);
  // A timer left behind would later remove a new entry of the same mask.
  timers_drop(name);
  cnick_recolour_all();
  if (!(flags & IGNORE_QUIET)) report_mask(window, STR_IGNORE_REMOVED, name);
  return 1;
}

int ignore_command(HWND window, int flags, const char* mask, const char* switches,
                   int seconds) {
  if (!mask || !*mask) return 0;
  if (flags & IGNORE_REMOVE) return ignore_remove(window, flags, mask);
  if (!switches) switches = "";

  line_list* existing = ignore_find(mask);
  if (existing) {
    // An entry without switches ignores every type, and so does the merge with one.
    const char* old_switches = entry_switches(existing->text);
    char merged[TEXT_MAX] = "";
    if (!switches_empty(old_switches) && !switches_empty(switches)) {
      switches_merge(merged, sizeof merged, old_switches);
      if (!switches_merge(merged, sizeof merged, switches)) return 0;
    }
    // The entry keeps the spelling of its mask.
    char name[LINE_TEXT_MAX + 1];
    entry_mask(existing->text, name, sizeof name);
    if (!ignore_add(name, merged)) return 0;
    cnick_recolour_all();
    if (!(flags & IGNORE_QUIET)) report_mask(window, STR_IGNORE_UPDATED, name);
    return 1;
  }

  if (!ignore_add(mask, switches)) return 0;
  if (seconds > 0) {
    line_list* head = line_list_insert(ignore_timed_list, mask, LINE_APPEND, seconds);
    if (head) {
      ignore_timed_list = head;
      head->prev->w2 = !(flags & IGNORE_QUIET);
    }
  }
  cnick_recolour_all();
  if (!(flags & IGNORE_QUIET)) {
    char text[TEXT_MAX];
    if (seconds > 0)
      snprintf(text, sizeof text, string_table_get(STR_IGNORE_ADDED_TIMED), mask, seconds);
    else
      snprintf(text, sizeof text, string_table_get(STR_IGNORE_ADDED), mask);
    ignore_report(window, text);
  }
  return 1;
}

void ignore_remove_temporary() {
  for (line_list* timer = ignore_timed_list; timer; timer = timer->next) {
    line_list* node = ignore_find(timer->text);
    if (node) ignore_list = line_list_remove(ignore_list, node);
  }
  line_list_free(ignore_timed_list);
  ignore_timed_list = nullptr;
}

void ignore_list_save() { ini_write_list("ignore", "n", ignore_list, ini_path); }

void ignore_timed_tick() {
  for (line_list* timer = ignore_timed_list; timer; timer = timer->next)
    if (timer->tag > 0) timer->tag--;
}

void ignore_temporary_expire() {
  if (address_book_ignore_page_open()) return;
  line_list* timer = ignore_timed_list;
  while (timer) {
    line_list* next = timer->next;
    if (timer->tag <= 0) {
      char mask[LINE_TEXT_MAX + 1];
      str_copy(mask, timer->text, sizeof mask);
      int announce = timer->w2 != 0;
      ignore_timed_list = line_list_remove(ignore_timed_list, timer);
      line_list* node = ignore_find(mask);
      if (node) {
        ignore_list = line_list_remove(ignore_list, node);
        cnick_recolour_all();
        if (announce) report_mask(status_window, STR_IGNORE_REMOVED, mask);
      }
    }
    timer = next;
  }
}
