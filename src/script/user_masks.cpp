/*
 * Keeps the mask lists behind auto-op, auto-voice and protect. Each mask_list_kind bundles one
 * list's head, option switch, settings section and message ids, so the same functions serve every
 * list. mask_list_find walks a list in order and takes the first entry whose mask wildcard-matches
 * the address (or, for plain_nicks lists, equals the nick); mask_list_match then narrows that
 * entry by channel. mask_list_command builds the new entry text with mask_list_entry_update, then
 * inserts, replaces or removes the node and recolours the nick lists. mask_list_identifier serves
 * the read side, by position or by address.
 */
#include "script/user_masks.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/wildcard.h"
#include "core/window_text.h"
#include "irc/ial.h"
#include "script/command_args.h"
#include "script/id_text.h"
#include "ui/colours.h"
#include "ui/nick_colours.h"

namespace {

// Lower-cases ASCII letters only; a NULL text gives "" and every other byte is left as it is.
std::string lower(const char* text) {
  std::string out = text ? text : "";
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

// The mask of an entry text: up to its first comma.
std::string entry_mask(const char* text) {
  // Without a comma the whole text is the mask: "nick!*@*.net,#a" gives "nick!*@*.net", and
  // "nick!*@*.net" gives itself.
  const char* comma = strchr(text, ',');
  return comma ? std::string(text, static_cast<size_t>(comma - text)) : std::string(text);
}

// The channels of a list text "#a,#b" (or of an entry's text after its mask); "" and a lone
// "#" stand for none.
std::vector<std::string> channels_of(const char* text) {
  std::vector<std::string> out;
  if (!text) return out;
  while (*text) {
    // Each piece is lower-cased and loses its leading blanks only: "#a, #B,,#" gives "#a" and
    // "#b", while the empty piece and the lone "#" are dropped.
    size_t n = strcspn(text, ",");
    std::string channel = lower(std::string(text, n).c_str());
    size_t start = channel.find_first_not_of(' ');
    channel = start == std::string::npos ? "" : channel.substr(start);
    if (!channel.empty() && channel != "#") out.push_back(channel);
    text += n;
    // Steps over the comma, so a trailing comma ends the loop at the terminator.
    if (*text == ',') text++;
  }
  return out;
}

// Case-insensitive membership test; it filters entries by channel and keeps merged channel lists
// free of duplicates.
bool channel_listed(const std::vector<std::string>& channels, const std::string& channel) {
  for (const std::string& c : channels)
    if (_stricmp(c.c_str(), channel.c_str()) == 0) return true;
  return false;
}

// A zero id means the list has no such message, so nothing is printed; the string-table text is a
// format whose one argument is the mask.
void report(HWND window, int id, const std::string& mask) {
  if (!id) return;
  char text[TEXT_MAX];
  snprintf(text, sizeof text, string_table_get(id), mask.c_str());
  user_lists_print(window, text);
}

}  // namespace

void user_lists_print(HWND window, const char* text) {
  HWND target = window_is_printable(window) ? window : status_window;
  if (target) window_print(target, text, colour_info);
}

line_list* line_text_replace(line_list* head, line_list* node, const char* text) {
  // The new node is made detached and carries the old node's tag; it is spliced in before the old
  // node is removed, so a failed allocation leaves both the node and the head untouched.
  line_list* fresh = line_list_insert(nullptr, text, LINE_APPEND, node->tag);
  if (!fresh) return head;
  head = line_list_splice(head, node, fresh);
  return line_list_remove(head, node);
}

void mask_list_save(const mask_list_kind& kind) {
  // Writes the list under keys "n0", "n1", ... in ini_path; mask_list_command does not call this,
  // so saving a change is left to its callers.
  ini_write_list(kind.section, "n", *kind.list, ini_path);
}

int mask_list_enabled(const mask_list_kind& kind) { return option_get(kind.option) != 0; }

void mask_list_enable(const mask_list_kind& kind, int on) { option_set(kind.option, on ? 1 : 0); }

line_list* mask_list_find(const mask_list_kind& kind, const char* address) {
  if (!address || !*address) return nullptr;
  const char* bang = strchr(address, '!');
  // The nick is the part before "!", or the whole address when there is none; only plain-nick
  // masks use it.
  std::string nick = bang ? std::string(address, static_cast<size_t>(bang - address)) : address;
  for (line_list* node = *kind.list; node; node = node->next) {
    if (!node->text) continue;
    std::string mask = entry_mask(node->text);
    if (mask.empty()) continue;
    // When plain_nicks is set, a mask lacking "!" or "@" is compared with the nick as a whole,
    // without wildcards: "Bob" matches "bob!u@h" but "bo*" does not. Every other mask is
    // wildcard-matched against the full address.
    if (kind.plain_nicks && !(strchr(mask.c_str(), '!') && strchr(mask.c_str(), '@'))) {
      if (_stricmp(mask.c_str(), nick.c_str()) == 0) return node;
      continue;
    }
    if (wildcard_match(mask.c_str(), address, 0)) return node;
  }
  return nullptr;
}

line_list* mask_list_match(const mask_list_kind& kind, const char* address, const char* channel) {
  line_list* entry = mask_list_find(kind, address);
  // With no entry, or with no channel asked for, the entry found is the answer; an entry without a
  // comma has no channels and applies to every channel.
  if (!entry || !channel || !*channel) return entry;
  const char* comma = strchr(entry->text, ',');
  if (!comma) return entry;
  return channel_listed(channels_of(comma + 1), channel) ? entry : nullptr;
}

const char* mask_list_entry_update(const line_list* entry, const char* mask,
                                   const char* channels, int add, char* out) {
  std::vector<std::string> kept;
  if (entry && entry->text) {
    const char* comma = strchr(entry->text, ',');
    // The stored channels are parsed again from the entry text, so they are lower case and
    // compared case-insensitively below.
    if (comma) kept = channels_of(comma + 1);
  }
  std::vector<std::string> given = channels_of(channels);
  // Adding appends only the channels not yet present and keeps the existing order: kept "#a" plus
  // given "#b,#A" gives "#a,#b". Removing keeps only the channels that were not given.
  if (add) {
    for (const std::string& c : given)
      if (!channel_listed(kept, c)) kept.push_back(c);
  } else {
    std::vector<std::string> left;
    for (const std::string& c : kept)
      if (!channel_listed(given, c)) left.push_back(c);
    kept.swap(left);
  }
  // The mask passed in heads the new text, not the stored one, so an update also replaces the
  // stored mask.
  std::string text = lower(mask);
  for (const std::string& c : kept) {
    // Channels are appended in order until the next one would take the text past LINE_TEXT_MAX;
    // that channel and every one after it are dropped.
    if (text.size() + 1 + c.size() > static_cast<size_t>(LINE_TEXT_MAX)) break;
    text += "," + c;
  }
  str_copy(out, text.c_str(), TEXT_MAX);
  return out;
}

void mask_list_command(const mask_list_kind& kind, HWND window, int mode, const char* address,
                       const char* channels, int show) {
  if (!address || !*address) return;
  // Lower-cased because stored entries are lower case and the new text is built from this mask.
  std::string mask = lower(mask_complete(address, 0));
  // The entry is the one whose stored mask matches the address's mask, as for a user seen on
  // a channel: "bob!*@x.org" finds "*!*@*.org".
  line_list* entry = mask_list_match(kind, mask.c_str(), nullptr);
  // Counts only real channels ("" and "#" give none); it chooses the message and decides whether a
  // removal keeps the entry.
  bool some_channels = !channels_of(channels).empty();
  char text[TEXT_MAX];
  // A toggle adds when no entry matches and otherwise takes the removal branch, as
  // MASK_LIST_REMOVE does.
  if (mode == MASK_LIST_ADD || (mode == MASK_LIST_TOGGLE && !entry)) {
    mask_list_entry_update(entry, mask.c_str(), channels, 1, text);
    if (entry) {
      *kind.list = line_text_replace(*kind.list, entry, text);
    } else if (line_list* head = line_list_insert(*kind.list, text, LINE_APPEND, 0)) {
      *kind.list = head;
    }
    if (show)
      report(window,
             !entry ? kind.text_added
                    : some_channels ? kind.text_updated_channels : kind.text_updated,
             mask);
    // Every add switches the list on, including one that only changed an entry's channels.
    mask_list_enable(kind, 1);
  } else if (!entry) {
    if (show) report(window, kind.text_missing, mask);
    return;
  } else {
    mask_list_entry_update(entry, mask.c_str(), channels, 0, text);
    // The entry survives a removal only when channels were given and some remain afterwards. For
    // example, "m,#a,#b" minus "#a" becomes "m,#b", while the same entry minus "#a,#b", or any
    // removal without channels, deletes it.
    if (some_channels && strchr(text, ',')) {
      *kind.list = line_text_replace(*kind.list, entry, text);
      if (show) report(window, kind.text_updated_channels, mask);
    } else {
      *kind.list = line_list_remove(*kind.list, entry);
      if (show) report(window, kind.text_removed, mask);
    }
  }
  // Runs after every change; the missing-entry case has already returned.
  cnick_recolour_all();
}

int mask_list_identifier(const mask_list_kind& kind, ID_HANDLER_ARGS) {
  (void)run;
  // Any step result other than ID_STEP_COMPUTE is passed back unchanged, so the lookup below runs
  // only once the parameters are ready.
  int r = id_params_step(window, first, word, work_a, work_b, 99, 1, 2);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  const char* key = identifier_param_text(word, 1);
  const line_list* entry = nullptr;
  // A number N selects the N-th entry, counting from 1. 0 gives the entry count, and a negative N
  // or one past the end leaves the result empty.
  if (is_integer(key)) {
    long n = id_read_long(key);
    if (n == 0) {
      snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%d", line_list_count(*kind.list));
    } else if (n > 0) {
      entry = *kind.list;
      for (long i = 1; entry && i < n; i++) entry = entry->next;
    }
  } else {
    char address[IAL_ADDRESS_MAX + 1];
    // A key containing "!" or "@" is taken as an address. A bare nick is looked up in the internal
    // address list and is used as it is when that list does not know it.
    if (strchr(key, '!') || strchr(key, '@') || !ial_get_address(key, address, sizeof address))
      str_copy(address, key, sizeof address);
    // A second parameter filters the entry by channel through mask_list_match.
    entry = word->w2 >= 2 ? mask_list_match(kind, address, identifier_param_text(word, 2))
                          : mask_list_find(kind, address);
  }
  if (entry && entry->text) {
    const char* property = identifier_property(word);
    const char* comma = strchr(entry->text, ',');
    // .type gives everything after the first comma, which is the stored channel list, or "" for an
    // entry without channels; without a property the mask is returned.
    if (property && _stricmp(property, "type") == 0)
      str_copy(result, comma ? comma + 1 : "", IDENTIFIER_VALUE_MAX + 1);
    else
      str_copy(result, entry_mask(entry->text).c_str(), IDENTIFIER_VALUE_MAX + 1);
  }
  identifier_params_drop(first, word);
  return 2;
}
