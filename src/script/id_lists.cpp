// The identifiers of the lists that the window system and the connection keep: the highlight
// list ($highlight), the internal address list ($ial, $ialchan) and the channels' ban lists
// ($ibl, $banlist), and the nick colours' rules ($cnick).
#include "script/id_lists.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "irc/ial.h"
#include "script/id_state.h"
#include "script/id_text.h"
#include "script/identifier.h"
#include "ui/highlight.h"
#include "ui/nick_colours.h"

namespace {


// Compares only strlen(name) characters after "$", with no check of what follows, so "ial" would
// also match "$ialchan"; id_ial therefore tests for the longer name.
bool name_is(const line_list* word, const char* name) {
  return _strnicmp(word->text + 1, name, strlen(name)) == 0;
}

// A ready result (2) drops the parameter words; any other code passes through unchanged.
int finish(line_list* first, line_list* word, int r) {
  if (r == 2) identifier_params_drop(first, word);
  return r;
}

// The text between begin and end (end NULL: to the end of the text) as the result.
int result_part(char* result, const char* begin, const char* end, const line_list* word) {
  // The length comes from the pointer difference; for "bob!u@h", begin at "b" and end at "!" give
  // "bob".
  size_t length = end ? static_cast<size_t>(end - begin) : strlen(begin);
  return id_result_set(result, begin, length, word);
}

// One property of an address list entry.
int ial_property(char* result, const line_list* entry, const char* property,
                 const line_list* word) {
  const char* text = entry->text;
  const char* bang = strchr(text, '!');
  // Without "!" the address points at the terminating zero, so .addr, .user and .host come out
  // empty.
  const char* address = bang ? bang + 1 : text + strlen(text);
  const char* at = strchr(address, '@');
  if (property) {
    if (!_stricmp(property, "nick")) return result_part(result, text, bang, word);
    if (!_stricmp(property, "addr")) return result_part(result, address, nullptr, word);
    if (!_stricmp(property, "user")) return result_part(result, address, at, word);
    if (!_stricmp(property, "host"))
      return result_part(result, at ? at + 1 : address + strlen(address), nullptr, word);
    if (!_stricmp(property, "mark"))
      return result_part(result, entry->text2 ? entry->text2 : "", nullptr, word);
  }
  // No property, or one not listed, gives the whole entry text.
  return result_part(result, text, nullptr, word);
}

// The channel window of that name, or NULL.
window_rec* channel_named(const char* name) {
  // A null or empty name finds nothing, so $ialchan with an empty channel gives an empty result.
  if (!name || !*name) return nullptr;
  // A linear, case-insensitive walk over every window, matching only channel windows.
  for (window_rec* rec = window_list; rec; rec = rec->next)
    if (rec->type == WINDOW_CHANNEL && _stricmp(rec->name, name) == 0) return rec;
  return nullptr;
}

}  // namespace

int id_ial(ID_HANDLER_ARGS) {
  (void)run;
  // The bare $ial: whether the list is kept.
  if (!strchr(word->text, '(')) {
    str_copy(result, option_get(OPT_IAL_OFF) ? "$false" : "$true", IDENTIFIER_VALUE_MAX + 1);
    return 2;
  }
  // $ialchan takes mask, channel and N (3 parameters); $ial takes mask and N (2). N is always the
  // last, read through count.
  bool chan = name_is(word, "ialchan");
  int count = chan ? 3 : 2;
  // The handler returns at once with whatever the step reports until it reports ID_STEP_COMPUTE.
  int r = id_params_step(window, first, word, work_a, work_b, 99, count, count);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  const window_rec* channel = nullptr;
  if (chan) {
    channel = channel_named(identifier_param_text(word, 2));
    // An unknown channel gives an empty result, not an error.
    if (!channel) return finish(first, word, 2);
  }
  long n = id_read_long(identifier_param_text(word, count));
  const char* mask = identifier_param_text(word, 1);
  // N = 0 asks only for the number of matches, which ial_search counts into matches.
  if (n == 0) {
    int matches = 0;
    ial_search(mask, channel, 0, &matches);
    snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%d", matches);
    return finish(first, word, 2);
  }
  // A negative N gives an empty result.
  if (n < 0) return finish(first, word, 2);
  line_list* entry = ial_search(mask, channel, static_cast<int>(n), nullptr);
  if (!entry) return finish(first, word, 2);
  // The property's text, or an error from id_result_set; finish drops the parameters only for a
  // ready result.
  return finish(first, word, ial_property(result, entry, identifier_property(word), word));
}

int id_ibl(ID_HANDLER_ARGS) {
  (void)run;
  // Exactly two parameters: the channel and N.
  int r = id_params_step(window, first, word, work_a, work_b, 99, 2, 2);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  const window_rec* channel = channel_named(identifier_param_text(word, 1));
  // A name that is not an open channel window gives an empty result.
  if (!channel) return finish(first, word, 2);
  long n = id_read_long(identifier_param_text(word, 2));
  if (n == 0) {
    snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%d", line_list_count(channel->ban_list));
    return finish(first, word, 2);
  }
  if (n < 0) return finish(first, word, 2);
  const line_list* entry = channel->ban_list;
  // Starts at the first entry and steps N-1 times, so N = 3 takes two steps; running off the end
  // gives an empty result.
  for (long i = 1; entry && i < n; i++) entry = entry->next;
  if (!entry) return finish(first, word, 2);
  char setter[IBL_SETTER_MAX + 1];
  time_t when = 0;
  // The mask is written straight into result, so it stays the answer when no known property
  // follows.
  ibl_entry_parts(entry, result, IDENTIFIER_VALUE_MAX + 1, setter, sizeof setter, &when);
  const char* property = identifier_property(word);
  if (property && !_stricmp(property, "by")) {
    str_copy(result, setter, IDENTIFIER_VALUE_MAX + 1);
  } else if (property && !_stricmp(property, "date")) {
    // A zero time gives an empty .date, while .ctime below still prints 0.
    str_copy(result, when ? format_time(when, "mmm doo h:nntt") : "", IDENTIFIER_VALUE_MAX + 1);
  } else if (property && !_stricmp(property, "ctime")) {
    snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%lld", static_cast<long long>(when));
  }
  return finish(first, word, 2);
}

// ---------------------------------------------------------------- $highlight

// $highlight: "$true" while highlighting is on. $highlight(N|text): the N-th entry (0 the
// count) or the entry the whole text matches; its words, or a property: .text, .color and
// .colour, .sound ("none" when it has none), .flash (the flash sound times while flash is on,
// else 0), .message, .nicks.
int id_highlight(ID_HANDLER_ARGS) {
  (void)run;
  // Zero or one parameter; without one, w2 is zero.
  int r = id_params_step(window, first, word, work_a, work_b, 1, 0, 1);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  if (!word->w2) return id_result_truth(result, highlight_enabled);
  const char* key = identifier_param_text(word, 1);
  long n = 0;
  const highlight_entry* entry = nullptr;
  // A whole number selects by position; any other text is matched against the entries.
  if (id_list_number(key, &n)) {
    if (n == 0) {
      int count = 0;
      for (const highlight_entry* e = highlight_entries; e; e = e->next) count++;
      return id_finish(first, word, id_result_long(result, count));
    }
    entry = highlight_entries;
    // For N < 0 the loop never runs and entry would be the first one, so the next line clears it.
    for (long i = 1; entry && i < n; i++) entry = entry->next;
    if (n < 0) entry = nullptr;
  } else {
    entry = highlight_match(window, key, 1);
  }
  if (!entry) return id_finish(first, word, 2);
  const char* property = identifier_property(word);
  if (property && (!_stricmp(property, "color") || !_stricmp(property, "colour")))
    return id_finish(first, word, id_result_long(result, entry->colour));
  if (property && !_stricmp(property, "sound"))
    return id_finish(first, word, id_result_cut(result, entry->sound_kind ? entry->sound : "none"));
  if (property && !_stricmp(property, "flash"))
    return id_finish(first, word, id_result_long(result, entry->flash ? entry->flash_sound_times : 0));
  if (property && !_stricmp(property, "message"))
    return id_finish(first, word, id_result_cut(result, entry->flash_message));
  if (property && !_stricmp(property, "nicks"))
    return id_finish(first, word, id_result_truth(result, entry->match_on != HIGHLIGHT_MESSAGE));
  // .text, no property or one it does not know: the words.
  std::string words;
  // The words joined by commas, e.g. "a", "b" gives "a,b"; a null word adds an empty item, and the
  // text is cut at the limit.
  for (const line_list* node = entry->words; node; node = node->next) {
    if (!words.empty()) words += ',';
    words += node->text ? node->text : "";
  }
  return id_finish(first, word, id_result_cut(result, words.c_str()));
}

// $cnick(N|nick[,channel]): the N-th rule's mask (0: the count), or the position of the
// first rule that the nick meets in the active (or the given) channel.
int id_cnick(ID_HANDLER_ARGS) {
  (void)run;
  // One or two parameters: the number or nick, and an optional channel.
  int r = id_params_step(window, first, word, work_a, work_b, 99, 1, 2);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  const char* key = identifier_param_text(word, 1);
  long n = 0;
  const cnick_rec* rule = nullptr;
  if (id_list_number(key, &n)) {
    if (n == 0) {
      int count = 0;
      for (const cnick_rec* p = cnick_list; p; p = p->next) count++;
      return id_finish(first, word, id_result_long(result, count));
    }
    // The rule comes from cnick_at; when it finds none the result is empty.
    rule = cnick_at(n);
  } else {
    // The active window by default; a second parameter that names no window yields a null handle.
    HWND channel = active_window;
    if (word->w2 == 2) {
      window_rec* named = window_find_by_name(identifier_param_text(word, 2));
      channel = named ? named->hwnd : nullptr;
    }
    while (*key && strchr("~&@%+.!", *key)) key++;
    return id_finish(first, word, id_result_long(result, cnick_position_for(channel, key)));
  }
  if (!rule) return id_finish(first, word, 2);
  const char* property = identifier_property(word);
  // Without a property the mask is the answer, and an empty mask reads as "Any nick".
  if (!property) return id_finish(first, word, id_result_cut(result, rule->mask[0] ? rule->mask : "Any nick"));
  struct {
    const char* name;
    int value;
  } flags[] = {{"anymode", rule->any_mode},
               {"nomode", rule->no_mode},
               {"ignore", rule->lists & CNICK_IGNORE},
               {"op", rule->lists & CNICK_OP},
               {"voice", rule->lists & CNICK_VOICE},
               {"protect", rule->lists & CNICK_PROTECT},
               {"notify", rule->lists & CNICK_NOTIFY}};
  // Each flag is tested case-insensitively; any nonzero value or list bit gives "$true".
  for (const auto& flag : flags)
    if (!_stricmp(property, flag.name)) return id_finish(first, word, id_result_truth(result, flag.value != 0));
  if (!_stricmp(property, "modes")) return id_finish(first, word, id_result_cut(result, rule->modes));
  if (!_stricmp(property, "levels")) return id_finish(first, word, id_result_cut(result, rule->levels));
  if (!_stricmp(property, "color") || !_stricmp(property, "colour"))
    return id_finish(first, word, id_result_long(result, rule->colour));
  if (!_stricmp(property, "method")) return id_finish(first, word, id_result_long(result, rule->method));
  // A property none of these know gives an empty result.
  return id_finish(first, word, 2);
}
