/*
 * Keeps the ordered list of nick colour rules, stores them as comma-separated entries under the
 * cnicks profile section, and finds which rule a user meets. A lookup builds the user's address
 * once, from nick_sources or as "nick!*@*" when it is unknown. It then walks cnick_list in order,
 * skips rules whose method leaves out the asked place, and stops at the first rule whose mask,
 * mode prefix, levels and list conditions all pass. That rule colours both message text, through
 * nick_coloured_text, and channel nick list rows. Those rows are recoloured by invalidating them,
 * so their next paint asks again.
 */
#include "ui/nick_colours.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/app.h"
#include "core/argv.h"
#include "core/script_events.h"
#include "core/script_service.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/wildcard.h"
#include "core/window_rec.h"
#include "ui/colours.h"
#include "ui/nicklist.h"

// Head of the singly linked rule list; list order is rule priority, and the position cnick_at
// counts is this order.
cnick_rec* cnick_list;
// Callbacks that the lists' owners fill in; every use checks for a null pointer, so an unset list
// answers no.
nick_sources_rec nick_sources;

namespace {

constexpr int NICK_TEXT_LONG = 90;   // nicks this long are shown as they are
// Fields of a stored entry: mask, colour, modes, levels, any-mode, no-mode, lists and method.
constexpr int STORED_FIELDS = 8;

// ASCII only: bytes outside A-Z come back unchanged.
int lower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }


// Only a channel window is returned; for any other window the channel conditions see no mode
// prefix and no channel name.
window_rec* channel_of(HWND window) {
  window_rec* rec = window ? window_find_by_hwnd(window) : nullptr;
  return rec && rec->type == WINDOW_CHANNEL ? rec : nullptr;
}

// The mode prefix the user holds in a channel window, 0 for none.
char prefix_of(const window_rec* channel, const char* nick) {
  if (!channel) return 0;
  const line_list* node = nicklist_find(channel, nick);
  // w9 is 1 only when the row text begins with a mode symbol before the nick, so the first
  // character is the prefix.
  return node && node->w9 == 1 && node->text ? node->text[0] : 0;
}

// One word of the rule's levels is one of the user's levels. The user list is asked as the
// events ask it, with the nick and the user@host apart (none when the address is unknown), so
// that an entry naming the nick alone counts as well as one naming an address.
bool levels_pass(const char* wanted, const char* nick, const char* address, bool known) {
  char levels[300] = "";
  const char* bang = known ? strchr(address, '!') : nullptr;
  user_level_of(nick, bang ? bang + 1 : nullptr, levels, nullptr, nullptr);
  // The levels are wrapped in commas so that each one sits between two commas: "a,b" becomes
  // ",a,b,", and each span between commas is one level.
  std::string have = std::string(",") + levels + ",";
  for (char* p = levels; *p; p++) *p = static_cast<char>(lower(static_cast<unsigned char>(*p)));
  char copy[100];
  str_copy(copy, wanted, sizeof copy);
  // Each blank- or comma-separated word of the rule is tried against every level, case aside; one
  // equal word is enough. For example, rule levels "friend op" pass a user whose levels are "op".
  for (char* word = strtok(copy, " ,"); word; word = strtok(nullptr, " ,")) {
    const char* level = word;
    for (size_t start = 1; start < have.size();) {
      size_t end = have.find(',', start);
      // Lengths must be equal as well as the text, so the rule word "op" does not match the level
      // "ops".
      if (end == std::string::npos) break;
      if (end - start == strlen(level) && _strnicmp(have.c_str() + start, level, end - start) == 0)
        return true;
      start = end + 1;
    }
  }
  return false;
}

// A list's answer for the address (and channel, NULL for any): 0 while its owner is unset.
bool source_says(int (*answer)(const char*, const char*), const char* address, const char* channel) {
  // A null callback counts as an answer of no.
  return answer && answer(address, channel) != 0;
}

// address is the user's "nick!user@host", or "nick!*@*" when it is unknown (known 0): a
// wildcard mask is then matched against the nick alone.
bool rule_matches(const cnick_rec* rule, const window_rec* channel, const char* nick,
                  const char* address, bool known) {
  if (rule->mask[0]) {
    // A mask with * or ? is a wildcard matched against the full address when it is known, else
    // against the nick. Without those characters it must equal the nick, case aside.
    if (strchr(rule->mask, '*') || strchr(rule->mask, '?')) {
      if (!wildcard_match(rule->mask, known ? address : nick, 0)) return false;
    } else if (_stricmp(rule->mask, nick) != 0) {
      return false;
    }
  }
  char prefix = prefix_of(channel, nick);
  // any_mode skips the mode test. no_mode requires no prefix. Otherwise a non-empty modes text
  // requires the user's prefix to be one of its characters: with modes "@%", a user shown as
  // "+bob" fails.
  if (!rule->any_mode) {
    if (rule->no_mode) {
      if (prefix) return false;
    } else if (rule->modes[0] && (!prefix || !strchr(rule->modes, prefix))) {
      return false;
    }
  }
  if (rule->levels[0] && !levels_pass(rule->levels, nick, address, known)) return false;
  // Ignore is asked without a channel; the op, voice and protect lists get the channel name, which
  // is null outside a channel. Notify is asked by nick only.
  const char* name = channel ? channel->name : nullptr;
  if ((rule->lists & CNICK_IGNORE) && !source_says(nick_sources.ignored, address, nullptr)) return false;
  if ((rule->lists & CNICK_OP) && !source_says(nick_sources.auto_op, address, name)) return false;
  if ((rule->lists & CNICK_VOICE) && !source_says(nick_sources.auto_voice, address, name)) return false;
  if ((rule->lists & CNICK_PROTECT) && !source_says(nick_sources.protected_user, address, name)) return false;
  if ((rule->lists & CNICK_NOTIFY) && !(nick_sources.notify_listed && nick_sources.notify_listed(nick))) return false;
  return true;
}

// CNICK_METHOD_BOTH, or any other method value, applies to every place.
bool method_has(int method, int place) {
  if (method == CNICK_METHOD_MESSAGES) return place == CNICK_PLACE_MESSAGE;
  if (method == CNICK_METHOD_LIST) return place == CNICK_PLACE_LIST;
  return true;
}

// The first matching rule for the place (0: any place) and its position from 1.
const cnick_rec* first_match(HWND window, const char* nick, int place, int* position) {
  // A null or empty nick matches nothing.
  if (!nick || !*nick) return nullptr;
  window_rec* channel = channel_of(window);
  char address[TEXT_MAX];
  bool known = nick_sources.address_of && nick_sources.address_of(nick, address, sizeof address) != 0;
  if (!known) snprintf(address, sizeof address, "%s!*@*", nick);
  int n = 0;
  for (const cnick_rec* rule = cnick_list; rule; rule = rule->next) {
    // The counter advances before the place test, so the position is the rule's place in the whole
    // list, not among the rules that apply.
    n++;
    if (place && !method_has(rule->method, place)) continue;
    if (!rule_matches(rule, channel, nick, address, known)) continue;
    if (position) *position = n;
    return rule;
  }
  return nullptr;
}

void listbox_invalidate(const window_rec* rec) {
  // FALSE: the rows are redrawn without erasing the background first.
  if (rec->listbox) InvalidateRect(rec->listbox, nullptr, FALSE);
}

}  // namespace

cnick_rec* cnick_at(long position) {
  cnick_rec* rule = cnick_list;
  for (long i = 1; rule && i < position; i++) rule = rule->next;
  // Position 0 or below gives null. A position past the end also gives null, because the walk runs
  // off the list: with two rules, position 3 steps twice and ends on null.
  return position >= 1 ? rule : nullptr;
}

cnick_rec* cnick_by_mask(const char* mask) {
  for (cnick_rec* rule = cnick_list; rule; rule = rule->next)
    if (_stricmp(rule->mask, mask) == 0) return rule;
  return nullptr;
}

void cnick_append(cnick_rec* rule) {
  // The link-pointer walk needs no special case for an empty list; the rule's own next is reset,
  // so a rule taken from elsewhere cannot drag a tail along.
  cnick_rec** link = &cnick_list;
  while (*link) link = &(*link)->next;
  *link = rule;
  rule->next = nullptr;
}

void cnick_field_copy(char* out, const char* text, size_t length, bool cut_at_blank) {
  // out must hold CNICK_TEXT_MAX + 1 bytes; longer fields are cut at 90 characters.
  if (length > static_cast<size_t>(CNICK_TEXT_MAX)) length = CNICK_TEXT_MAX;
  memcpy(out, text, length);
  out[length] = 0;
  // Cutting at a comma as well as a blank keeps a mask or modes text free of the field separator.
  if (cut_at_blank) out[strcspn(out, " ,")] = 0;
}

void cnick_first_set(cnick_rec* rule) {
  rule->first = static_cast<char>(lower(static_cast<unsigned char>(rule->mask[0])));
}

// ---------------------------------------------------------------- rules and storage

int cnick_valid(const cnick_rec* rule) {
  return rule && (rule->mask[0] || rule->modes[0] || rule->levels[0] || rule->any_mode ||
                  rule->no_mode || rule->lists);
}

int cnick_parse_entry(const char* text, cnick_rec* rule) {
  if (!rule) return 0;
  cnick_rec* next = rule->next;
  // Everything but the link is cleared, so parsing a rule that is already in cnick_list keeps it
  // linked.
  memset(rule, 0, sizeof *rule);
  rule->next = next;
  // A missing colour field leaves the rule with no colour rather than colour 0.
  rule->colour = CNICK_NO_COLOUR;
  if (!text) return 0;
  const char* fields[STORED_FIELDS] = {};
  size_t lengths[STORED_FIELDS] = {};
  int count = 0;
  const char* p = text;
  while (count < STORED_FIELDS) {
    // Only the first seven fields end at a comma; the eighth takes the rest of the text, commas
    // included.
    const char* comma = count < STORED_FIELDS - 1 ? strchr(p, ',') : nullptr;
    fields[count] = p;
    lengths[count] = comma ? static_cast<size_t>(comma - p) : strlen(p);
    count++;
    if (!comma) break;
    p = comma + 1;
  }
  // atoi stops at the first non-digit, so a field still running into the next comma reads
  // correctly: "4,@" gives 4. Absent fields read 0.
  auto number = [&](int i) { return i < count ? atoi(fields[i]) : 0; };
  if (count > 0) cnick_field_copy(rule->mask, fields[0], lengths[0], true);
  if (count > 2) cnick_field_copy(rule->modes, fields[2], lengths[2], true);
  if (count > 3) cnick_field_copy(rule->levels, fields[3], lengths[3], false);
  if (count > 1) {
    int colour = number(1);
    // Only 0 to 15 are colours: "bob,16" and "bob,-1" both give CNICK_NO_COLOUR.
    rule->colour = colour < 0 || colour > 15 ? CNICK_NO_COLOUR : colour;
  }
  rule->any_mode = number(4) ? 1 : 0;
  rule->no_mode = number(5) ? 1 : 0;
  // Bits outside the five list flags are dropped, so "…,255,…" keeps only 31.
  rule->lists = number(6) & (CNICK_IGNORE | CNICK_OP | CNICK_VOICE | CNICK_PROTECT | CNICK_NOTIFY);
  rule->method = number(7);
  // An out-of-range method falls back to both places.
  if (rule->method < 0 || rule->method > 2) rule->method = CNICK_METHOD_BOTH;
  cnick_first_set(rule);
  return cnick_valid(rule);
}

void cnick_entry_text(const cnick_rec* rule, char* out, size_t size) {
  // Field order is the one cnick_parse_entry reads, so a rule written and read back is the same
  // rule. Example: mask "bob*", colour 4, modes "@", op bit and method 1 give "bob*,4,@,,0,0,2,1".
  snprintf(out, size, "%s,%d,%s,%s,%d,%d,%d,%d", rule->mask, rule->colour, rule->modes,
           rule->levels, rule->any_mode, rule->no_mode, rule->lists, rule->method);
}

void cnick_load() {
  // Loading replaces the whole list.
  cnick_free_all();
  for (int i = 0;; i++) {
    char key[16], value[TEXT_MAX];
    snprintf(key, sizeof key, "n%d", i);
    // The keys n0, n1, … are read until one is missing, which shows as the default text coming
    // back.
    GetPrivateProfileStringA("cnicks", key, "\x01", value, sizeof value, ini_path);
    if (strcmp(value, "\x01") == 0) break;
    cnick_rec* rule = static_cast<cnick_rec*>(calloc(1, sizeof(cnick_rec)));
    if (!rule) break;
    // An invalid entry is dropped without stopping the loop; only a missing key ends it.
    if (!cnick_parse_entry(value, rule)) {
      free(rule);
      continue;
    }
    cnick_append(rule);
  }
}

void cnick_save() {
  ini_write("cnicks", nullptr, nullptr, ini_path);
  int n = 0;
  for (const cnick_rec* rule = cnick_list; rule; rule = rule->next) {
    char key[16], value[TEXT_MAX];
    // Keys are renumbered from n0 in list order, so entries dropped while loading leave no gaps
    // once saved.
    snprintf(key, sizeof key, "n%d", n++);
    cnick_entry_text(rule, value, sizeof value);
    ini_write("cnicks", key, value, ini_path);
  }
}

void cnick_remove(cnick_rec* rule) {
  // A rule that is not in the list is neither unlinked nor freed.
  for (cnick_rec** link = &cnick_list; *link; link = &(*link)->next)
    if (*link == rule) {
      *link = rule->next;
      free(rule);
      return;
    }
}

void cnick_free_all() {
  while (cnick_list) {
    cnick_rec* next = cnick_list->next;
    free(cnick_list);
    cnick_list = next;
  }
}

void cnick_describe(const cnick_rec* rule, char* out, size_t size) {
  // The mode text follows the same order of precedence as matching: any mode, then no mode, then
  // the modes text. For example, an empty mask with any_mode, the op bit and method 2 reads "Any
  // nick (Any mode) (Op) [L]".
  std::string text = rule->mask[0] ? rule->mask : "Any nick";
  if (rule->any_mode) text += " (Any mode)";
  else if (rule->no_mode) text += " (No mode)";
  else if (rule->modes[0]) text += std::string(" (") + rule->modes + ")";
  if (rule->levels[0]) text += std::string(" (") + rule->levels + ")";
  static const struct {
    int bit;
    const char* label;
  } lists[] = {{CNICK_IGNORE, " (Ignore)"}, {CNICK_OP, " (Op)"}, {CNICK_VOICE, " (Voice)"},
               {CNICK_PROTECT, " (Protect)"}};
  for (const auto& list : lists)
    if (rule->lists & list.bit) text += list.label;
  if (rule->method == CNICK_METHOD_MESSAGES) text += " [M]";
  if (rule->method == CNICK_METHOD_LIST) text += " [L]";
  str_copy(out, text.c_str(), size);
}

// ---------------------------------------------------------------- matching

int cnick_colour_for(HWND window, const char* nick, int place) {
  const cnick_rec* rule = first_match(window, nick, place, nullptr);
  // A matching rule without a colour still ends the search, so a later coloured rule never applies
  // to that user; the caller gets -1.
  if (!rule || rule->colour < 0 || rule->colour > 15) return -1;
  return rule->colour;
}

int cnick_position_for(HWND window, const char* nick) {
  int position = 0;
  // The place is 0, so rules of every method count.
  first_match(window, nick, 0, &position);
  return position;
}

int cnick_listbox_colour(HWND window, int row) {
  window_rec* rec = channel_of(window);
  if (!rec || !cnick_list || row < 0 || !rec->listbox) return -1;
  LRESULT length = SendMessageA(rec->listbox, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
  // The length test keeps the text and its terminator inside text: at most NICKLIST_NICK_MAX + 1
  // characters plus one byte.
  if (length == LB_ERR || length <= 0 || length >= NICKLIST_NICK_MAX + 2) return -1;
  char text[NICKLIST_NICK_MAX + 4];
  SendMessageA(rec->listbox, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
  const line_list* node = nicklist_find(rec, text);
  // A row shown with a mode symbol fails the first lookup, so it is tried again without its first
  // character.
  if (!node && text[0]) node = nicklist_find(rec, text + 1);
  if (!node) return -1;
  return cnick_colour_for(window, nicklist_nick_of(node), CNICK_PLACE_LIST);
}

int cnick_nicklist_colour(HWND window, const char* nick) {
  int colour = cnick_list && nick ? cnick_colour_for(window, nick, CNICK_PLACE_LIST) : -1;
  // -1 from the rules becomes the list's own text colour index.
  return colour >= 0 ? colour : colour_listbox_text;
}

void cnick_recolour_all() {
  for (window_rec* rec = window_list; rec; rec = rec->next)
    if (rec->type == WINDOW_CHANNEL) listbox_invalidate(rec);
}

void cnick_match(const char* nick) {
  if (!nick || !*nick || !cnick_list) return;
  for (window_rec* rec = window_list; rec; rec = rec->next) {
    if (rec->type != WINDOW_CHANNEL || !rec->listbox) continue;
    const line_list* node = nicklist_find(rec, nick);
    if (!node) continue;
    int row = nicklist_index_of(rec, node);
    RECT item;
    // Only the nick's own row is invalidated, so other rows of the list are not repainted.
    if (row >= 0 && SendMessageA(rec->listbox, LB_GETITEMRECT, static_cast<WPARAM>(row),
                                 reinterpret_cast<LPARAM>(&item)) != LB_ERR)
      InvalidateRect(rec->listbox, &item, FALSE);
  }
}

void cnick_match_for_user(const char* address) {
  if (!address || !*address) {
    cnick_recolour_all();
    return;
  }
  char nick[NICKLIST_NICK_MAX + 1];
  str_copy(nick, address, sizeof nick);
  if (char* bang = strchr(nick, '!')) *bang = 0;
  // An empty nick or a wildcard can stand for many users, so every channel list is recoloured
  // instead.
  if (!nick[0] || strchr(nick, '*') || strchr(nick, '?')) {
    cnick_recolour_all();
    return;
  }
  cnick_match(nick);
}

const char* nick_coloured_text(HWND window, const char* nick) {
  static char text[TEXT_MAX];
  if (!nick) nick = "";
  // Nicks of 90 characters or more are copied unchanged, with no prefix or colour.
  if (strlen(nick) >= static_cast<size_t>(NICK_TEXT_LONG)) {
    str_copy(text, nick, sizeof text);
    return text;
  }
  char prefix = option_get(OPT_SHOW_MODE_PREFIX) ? prefix_of(channel_of(window), nick) : 0;
  int colour = cnick_list ? cnick_colour_for(window, nick, CNICK_PLACE_MESSAGE) : -1;
  // The colour is written as two digits, so a nick starting with a digit is not read as part of
  // the index. Colour 4, prefix '@' and "bob" give \x03 "04@bob" \x0f.
  if (colour >= 0 && prefix)
    snprintf(text, sizeof text, "\x03%02d%c%s\x0f", colour, prefix, nick);
  else if (colour >= 0)
    snprintf(text, sizeof text, "\x03%02d%s\x0f", colour, nick);
  else if (prefix)
    snprintf(text, sizeof text, "%c%s", prefix, nick);
  else
    str_copy(text, nick, sizeof text);
  // The returned buffer is static; the next call overwrites it.
  return text;
}
