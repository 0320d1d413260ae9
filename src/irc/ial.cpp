#include "irc/ial.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <malloc.h>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/wildcard.h"
#include "core/window_rec.h"
#include "irc/notify.h"
#include "irc/numerics.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "script/hash_table.h"
#include "ui/nick_colours.h"

line_list* ial_buckets[IAL_BUCKETS];
int ial_count;
line_list* unban_timer_list;

namespace {

// The index of the entries: key "nick!", data the entry node. It is made at the first entry
// and grows with the list so that its chains stay short.
hash_header ial_index;
constexpr int IAL_INDEX_FIRST_SIZE = 499;

int ascii_lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

int bucket_of_nick(const char* nick) {
  int c = ascii_lower(static_cast<unsigned char>(nick[0]));
  return (c >= 'a' && c <= 'z') ? c - 'a' : IAL_BUCKETS - 1;
}

intptr_t tag_of_nick(const char* nick) {
  return nick[0] ? ascii_lower(static_cast<unsigned char>(nick[1])) : 0;
}

// Copies the nick of a "nick!..." text (or a bare nick) into out (IAL_NICK_MAX + 1 bytes).
// false when it is empty or longer than IAL_NICK_MAX.
bool nick_of(const char* text, char* out) {
  if (!text) return false;
  size_t length = 0;
  while (text[length] && text[length] != '!') {
    if (++length > static_cast<size_t>(IAL_NICK_MAX)) return false;
  }
  if (!length) return false;
  memcpy(out, text, length);
  out[length] = 0;
  return true;
}

// The index key "nick!" of a nick (out: IAL_NICK_MAX + 2 bytes).
void index_key(const char* nick, char* out) {
  size_t length = strlen(nick);
  memcpy(out, nick, length);
  out[length] = '!';
  out[length + 1] = 0;
}

line_list* index_get(const char* nick) {
  if (!ial_index.buckets) return nullptr;
  char key[IAL_NICK_MAX + 2];
  index_key(nick, key);
  return static_cast<line_list*>(hash_item_get(key, nullptr, &ial_index));
}

// A fresh text block for a node (as the list allocates them), NULL when memory ran out.
char* text_copy(const char* text) {
  size_t length = strlen(text);
  char* copy = static_cast<char*>(line_list_alloc(length + 10, 1));
  if (copy) memcpy(copy, text, length);
  return copy;
}

// A valid "nick!user@host" whose nick is `nick`: not over-long, something after the "!".
bool address_valid(const char* nick, const char* address) {
  if (!address) return false;
  size_t nick_length = strlen(nick);
  size_t length = strnlen(address, IAL_ADDRESS_MAX + 1);
  if (length > static_cast<size_t>(IAL_ADDRESS_MAX) || length <= nick_length + 1) return false;
  return address[nick_length] == '!' && _strnicmp(address, nick, nick_length) == 0;
}

// Adds a new entry; NULL when memory ran out (nothing kept).
line_list* entry_add(const char* nick, const char* address) {
  if (!ial_index.buckets && !hash_index_init(&ial_index, IAL_INDEX_FIRST_SIZE)) return nullptr;
  int bucket = bucket_of_nick(nick);
  line_list* head = line_list_insert(ial_buckets[bucket], address, LINE_APPEND, tag_of_nick(nick));
  if (!head) return nullptr;
  line_list* node = head->prev;  // the new tail
  char key[IAL_NICK_MAX + 2];
  index_key(nick, key);
  if (!hash_item_set(key, node, 0, &ial_index)) {
    ial_buckets[bucket] = line_list_remove(head, node);
    return nullptr;
  }
  ial_buckets[bucket] = head;
  ial_count++;
  hash_index_fit(&ial_index, ial_count);
  return node;
}

void entry_delete(const char* nick, line_list* node) {
  char key[IAL_NICK_MAX + 2];
  index_key(nick, key);
  hash_item_delete(key, &ial_index);
  int bucket = bucket_of_nick(node->text);
  ial_buckets[bucket] = line_list_remove(ial_buckets[bucket], node);
  ial_count--;
}

// The client's own nick (kept in the list when it leaves a channel).
bool is_own_nick(const char* nick) {
  const char* own = server_own_nick();
  return own[0] && _stricmp(own, nick) == 0;
}

bool is_prefix_symbol(char c) {
  return c && strchr(server_features.prefix_symbols, c) != nullptr;
}

void refresh_one(const char* text, const char* nick) {
  cnick_match_for_user(text);
  notify_update_address(nick);
}

void refresh_all() {
  cnick_recolour_all();
  notify_update_address(nullptr);
}

// ---- ban list entries

// The length of an entry's mask: up to its last tab (w2 caches it + 1).
size_t ibl_mask_length(const line_list* node) {
  if (node->w2 > 0) return static_cast<size_t>(node->w2 - 1);
  const char* text = node->text ? node->text : "";
  const char* tab = strrchr(text, '\t');
  return tab ? static_cast<size_t>(tab - text) : strlen(text);
}

// A hash of the mask folded to lower case (w3 of an entry made here keeps it), so that a walk
// over a long ban list compares texts only where length and hash agree.
intptr_t ibl_mask_hash(const char* mask, size_t length) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < length; i++)
    h = (h ^ static_cast<uint32_t>(ascii_lower(static_cast<unsigned char>(mask[i])))) * 16777619u;
  return static_cast<intptr_t>(h);
}

// Copies at most max characters of text up to its first blank or tab.
std::string first_word(const char* text, size_t max) {
  std::string out;
  if (!text) return out;
  for (; *text && *text != ' ' && *text != '\t' && out.size() < max; text++) out += *text;
  return out;
}

// The timed unban of a channel and mask, or NULL.
line_list* unban_find(const char* channel, const char* mask) {
  if (!channel || !mask) return nullptr;
  size_t channel_length = strlen(channel);
  for (line_list* node = unban_timer_list; node; node = node->next) {
    const char* text = node->text ? node->text : "";
    if (_strnicmp(text, channel, channel_length) == 0 && text[channel_length] == ' ' &&
        _stricmp(text + channel_length + 1, mask) == 0)
      return node;
  }
  return nullptr;
}

// The nick is a member of the channel window (its nick index holds the bare nick).
bool in_nick_index(const window_rec* rec, const char* nick) {
  hash_item* item = nullptr;
  hash_item_get(nick, &item, &rec->nick_hash);
  return item != nullptr;
}

}  // namespace

// ---------------------------------------------------------------- the address list

line_list* ial_find(const char* key, const char* address, int mode, int* changed) {
  if (changed) *changed = 0;
  char nick[IAL_NICK_MAX + 1];
  if (!nick_of(key, nick)) return nullptr;
  line_list* node = index_get(nick);
  switch (mode) {
    case IAL_FIND:
      return node;
    case IAL_UPDATE: {
      if (!address_valid(nick, address)) return nullptr;
      if (!node) {
        node = entry_add(nick, address);
        if (node && changed) *changed = 1;
        return node;
      }
      if (_stricmp(node->text, address) == 0) return node;
      // A new address of about the old one's length goes into the old text's block.
      size_t length = strlen(address);
      if (_msize(node->text) > length) {
        memcpy(node->text, address, length + 1);
      } else {
        char* text = text_copy(address);
        if (!text) return nullptr;
        free(node->text);
        node->text = text;
      }
      node->tag = tag_of_nick(nick);
      if (changed) *changed = 1;
      return node;
    }
    case IAL_DELETE:
      if (node) {
        entry_delete(nick, node);
        if (changed) *changed = 1;
      }
      return nullptr;
    case IAL_RENAME: {
      if (!address) return ial_find(key, nullptr, IAL_DELETE, changed);
      char new_nick[IAL_NICK_MAX + 1];
      if (!node || !nick_of(address, new_nick)) return nullptr;
      const char* bang = strchr(node->text, '!');
      std::string text = std::string(new_nick) + (bang ? bang : "!");
      if (text.size() > static_cast<size_t>(IAL_ADDRESS_MAX)) return nullptr;
      if (_stricmp(new_nick, nick) == 0) {  // only the case changed: same index key, bucket
        if (strcmp(node->text, text.c_str()) == 0) return node;
        char* copy = text_copy(text.c_str());
        if (!copy) return nullptr;
        free(node->text);
        node->text = copy;
        node->tag = tag_of_nick(new_nick);
        if (changed) *changed = 1;
        return node;
      }
      // An entry the new nick still had is stale: the nick is now this user's.
      if (line_list* stale = index_get(new_nick)) {
        entry_delete(new_nick, stale);
        if (changed) *changed = 1;
      }
      line_list* renamed = entry_add(new_nick, text.c_str());
      if (!renamed) return nullptr;
      renamed->text2 = node->text2;  // the mark goes with the user
      node->text2 = nullptr;
      entry_delete(nick, node);
      if (changed) *changed = 1;
      return renamed;
    }
    default:
      return nullptr;
  }
}

line_list* ial_set_address(const char* nick_text, const char* address) {
  char nick[IAL_NICK_MAX + 1];
  if (option_get(OPT_IAL_OFF)) return nullptr;   // /ial off: nothing is kept
  if (!nick_of(nick_text, nick) || !address || !*address) return nullptr;
  // "nick!" and at most IAL_ADDRESS_MAX bytes of the address: longer ones are refused below.
  char whole[IAL_NICK_MAX + 1 + IAL_ADDRESS_MAX + 2];
  const char* full = address;  // a whole address: its nick must be this nick (address_valid checks)
  if (!strchr(address, '!')) {
    size_t length = strnlen(address, IAL_ADDRESS_MAX + 1);
    if (length > static_cast<size_t>(IAL_ADDRESS_MAX)) return nullptr;
    size_t nick_length = strlen(nick);
    memcpy(whole, nick, nick_length);
    whole[nick_length] = '!';
    memcpy(whole + nick_length + 1, address, length + 1);
    full = whole;
  }
  int changed = 0;
  line_list* node = ial_find(nick, full, IAL_UPDATE, &changed);
  if (changed) refresh_one(node->text, nick);
  return node;
}

line_list* ial_note_address(const char* nick_text, const char* address) {
  char nick[IAL_NICK_MAX + 1];
  if (!nick_of(nick_text, nick)) return nullptr;
  if (!is_own_nick(nick) && !ial_nick_shared(nullptr, nick)) return nullptr;
  return ial_set_address(nick, address);
}

int ial_get_address(const char* nick_text, char* out, size_t size) {
  if (out && size) out[0] = 0;
  char nick[IAL_NICK_MAX + 1];
  if (!out || !size || !nick_of(nick_text, nick)) return 0;
  line_list* node = index_get(nick);
  if (!node) return 0;
  str_copy(out, node->text, size);
  return 1;
}

int ial_rename_nick(const char* old_nick, const char* new_nick) {
  if (!new_nick || !*new_nick) return 0;
  int changed = 0;
  line_list* node = ial_find(old_nick, new_nick, IAL_RENAME, &changed);
  if (!node || !changed) return 0;
  char nick[IAL_NICK_MAX + 1];
  if (nick_of(old_nick, nick)) refresh_one(nick, nick);
  if (nick_of(new_nick, nick)) refresh_one(node->text, nick);
  return 1;
}

int ial_mark_set(const char* nick, const char* mark) {
  line_list* node = ial_find(nick, nullptr, IAL_FIND, nullptr);
  if (!node) return 0;
  char* copy = nullptr;
  if (mark && *mark) {
    size_t length = strnlen(mark, IDENTIFIER_VALUE_MAX);
    copy = static_cast<char*>(line_list_alloc(length + 1, 1));
    if (!copy) return 0;
    memcpy(copy, mark, length);
  }
  free(node->text2);
  node->text2 = copy;
  return 1;
}

int ial_nick_shared(const window_rec* except, const char* nick) {
  if (!nick || !*nick) return 0;
  for (const window_rec* rec = window_list; rec; rec = rec->next) {
    if (rec == except || rec->type != WINDOW_CHANNEL) continue;
    if (in_nick_index(rec, nick)) return 1;
  }
  return 0;
}

int ial_remove_nick(const window_rec* window, const char* nick_text) {
  char nick[IAL_NICK_MAX + 1];
  if (!nick_of(nick_text, nick)) return 0;
  if (!index_get(nick) || ial_nick_shared(window, nick)) return 0;
  int changed = 0;
  ial_find(nick, nullptr, IAL_DELETE, &changed);
  if (changed) refresh_one(nick, nick);
  return changed;
}

// ---------------------------------------------------------------- fill state

namespace {

// One channel window's fill state: its ban list and its address list.
struct list_fill {
  HWND window;
  int bans;
  int addresses;
};
std::vector<list_fill> list_fills;

list_fill* fill_of(const window_rec* window, bool make) {
  if (!window || !window->hwnd) return nullptr;
  for (list_fill& fill : list_fills)
    if (fill.window == window->hwnd) return &fill;
  if (!make) return nullptr;
  // Windows that are gone leave their places to new ones.
  list_fills.erase(std::remove_if(list_fills.begin(), list_fills.end(),
                                  [](const list_fill& f) { return !IsWindow(f.window); }),
                   list_fills.end());
  list_fills.push_back({window->hwnd, LIST_FILL_NONE, LIST_FILL_NONE});
  return &list_fills.back();
}

void fill_forget(const window_rec* window) {
  if (list_fill* fill = fill_of(window, false)) *fill = {fill->window, LIST_FILL_NONE, LIST_FILL_NONE};
}

}  // namespace

void ibl_fill_note(const window_rec* window, int state) {
  list_fill* fill = fill_of(window, true);
  if (!fill) return;
  // A reply after the end starts a new listing; an end without replies is an empty list.
  fill->bans = state;
}

int ibl_fill_state(const window_rec* window) {
  const list_fill* fill = fill_of(window, false);
  return fill ? fill->bans : LIST_FILL_NONE;
}

void ial_channel_complete(const window_rec* window) {
  if (list_fill* fill = fill_of(window, true)) fill->addresses = LIST_FILL_DONE;
}

int ial_channel_state(const window_rec* window) {
  if (!window) return LIST_FILL_NONE;
  for (const line_list* node = who_pending_list; node; node = node->next)
    if (node->text && !_stricmp(node->text, window->name)) return LIST_FILL_FILLING;
  const list_fill* fill = fill_of(window, false);
  return fill ? fill->addresses : LIST_FILL_NONE;
}

int ial_forget_channel(const window_rec* window) {
  if (!window) return 0;
  fill_forget(window);
  int deleted = 0;
  char nick[IAL_NICK_MAX + 1];
  for (const line_list* member = window->nicks; member; member = member->next) {
    const char* text = member->text ? member->text : "";
    while (is_prefix_symbol(*text)) text++;
    if (!nick_of(text, nick) || is_own_nick(nick)) continue;
    line_list* node = index_get(nick);
    if (!node || ial_nick_shared(window, nick)) continue;
    entry_delete(nick, node);
    deleted++;
  }
  if (deleted) refresh_all();
  return deleted;
}

void ial_clear(int at_exit) {
  list_fills.clear();
  for (line_list*& bucket : ial_buckets) {
    line_list_free(bucket);
    bucket = nullptr;
  }
  hash_table_clear(&ial_index, 1);
  ial_count = 0;
  if (at_exit) {
    line_list_free(unban_timer_list);
    unban_timer_list = nullptr;
    return;
  }
  refresh_all();
}

line_list* ial_search(const char* mask, const window_rec* channel, int index, int* count) {
  if (count) *count = 0;
  if (!mask) mask = "*";
  int found = 0;
  char nick[IAL_NICK_MAX + 1];
  for (line_list* bucket : ial_buckets) {
    for (line_list* node = bucket; node; node = node->next) {
      if (!node->text || !wildcard_match(mask, node->text, 0)) continue;
      if (channel) {
        if (!nick_of(node->text, nick) || !in_nick_index(channel, nick))
          continue;
      }
      found++;
      if (index > 0 && found == index) return node;
    }
  }
  if (count && index == 0) *count = found;
  return nullptr;
}

// ---------------------------------------------------------------- ban lists

line_list* ibl_find(const window_rec* window, const char* mask) {
  if (!window || !mask) return nullptr;
  size_t length = strlen(mask);
  intptr_t hash = ibl_mask_hash(mask, length);
  for (line_list* node = window->ban_list; node; node = node->next) {
    if (!node->text || ibl_mask_length(node) != length) continue;
    if (node->w2 > 0 && node->w3 != hash) continue;
    if (_strnicmp(node->text, mask, length) == 0) return node;
  }
  return nullptr;
}

int ibl_add_entry(window_rec* window, const char* setter, const char* setter_address,
                  const char* mask, int add, time_t when) {
  if (!window || !mask || !*mask) return 0;
  size_t mask_length = strnlen(mask, IBL_MASK_MAX + 1);
  if (mask_length > static_cast<size_t>(IBL_MASK_MAX)) return 0;
  line_list* old = ibl_find(window, mask);
  if (!add) {
    if (!old) return 0;
    window->ban_list = line_list_remove(window->ban_list, old);
    return 1;
  }
  std::string who = first_word(setter, IBL_SETTER_MAX);
  std::string address = first_word(setter_address, IBL_SETTER_ADDRESS_MAX);
  if (!when) when = time_now();
  char number[32];
  snprintf(number, sizeof number, "%lld", static_cast<long long>(when));
  std::string text = std::string(mask) + "\t" + who;
  if (!address.empty()) text += " (" + address + ")";
  text += " ";
  text += number;
  line_list* head = line_list_prepend(window->ban_list, text.c_str(), 0, 0);
  if (!head) return 0;  // memory ran out: the list stays as it was
  head->w2 = static_cast<intptr_t>(mask_length) + 1;
  head->w3 = ibl_mask_hash(mask, mask_length);
  if (old) head = line_list_remove(head, old);
  window->ban_list = head;
  return 1;
}

int ibl_entry_parts(const line_list* entry, char* mask, size_t mask_size, char* setter,
                    size_t setter_size, time_t* when) {
  if (mask && mask_size) mask[0] = 0;
  if (setter && setter_size) setter[0] = 0;
  if (when) *when = 0;
  if (!entry || !entry->text) return 0;
  const char* text = entry->text;
  const char* tab = strrchr(text, '\t');
  size_t length = tab ? static_cast<size_t>(tab - text) : strlen(text);
  if (mask && mask_size) {
    size_t n = length < mask_size - 1 ? length : mask_size - 1;
    memcpy(mask, text, n);
    mask[n] = 0;
  }
  if (!tab) return 0;
  const char* rest = tab + 1;
  if (setter && setter_size) str_copy(setter, first_word(rest, setter_size - 1).c_str(), setter_size);
  const char* blank = strrchr(rest, ' ');
  if (!blank) return 0;
  if (when) *when = static_cast<time_t>(_strtoi64(blank + 1, nullptr, 10));
  return 1;
}

// ---------------------------------------------------------------- timed unbans

int unban_timer_add(const char* channel, const char* mask, int seconds) {
  if (!channel || !*channel || !mask || !*mask || strchr(channel, ' ') || strchr(mask, ' '))
    return 0;
  std::string text = std::string(channel) + " " + mask;
  if (text.size() > static_cast<size_t>(LINE_TEXT_MAX)) return 0;
  line_list* old = unban_find(channel, mask);
  line_list* head = line_list_prepend(unban_timer_list, text.c_str(), 0, seconds);
  if (!head) return 0;  // memory ran out: the older timer stays
  if (old) head = line_list_remove(head, old);
  unban_timer_list = head;
  return 1;
}

void unban_timer_remove(const char* channel, const char* mask) {
  if (line_list* node = unban_find(channel, mask))
    unban_timer_list = line_list_remove(unban_timer_list, node);
}

int unban_timer_get(const char* channel, const char* mask) {
  line_list* node = unban_find(channel, mask);
  return node ? static_cast<int>(node->tag) : 0;
}
