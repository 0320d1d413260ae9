/*
 * Ties the auto-op list to the shared mask-list code through autoop_kind, and acts on joins and on
 * a one-second tick. autoop_on_join gives op from the auto-op list before voice from the
 * auto-voice list, and either sends the MODE line at once or queues it in mode_delay_list.
 * autoop_timed_modes_tick counts down that list and the unban timer list. It takes the expired
 * entries off each list first, then sends each one only after finding the channel window again and
 * checking operator status.
 */
#include "script/autoop.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "irc/ial.h"
#include "irc/server_features.h"
#include "script/autovoice.h"
#include "script/talk_strings.h"
#include "ui/window.h"

line_list* autoop_list;
line_list* mode_delay_list;

// The descriptor names the list head, its on/off option, the "autoop" section and the string ids
// shown for each outcome.
const mask_list_kind autoop_kind = {
    &autoop_list,       OPT_AUTOOP,         "autoop",
    STR_AUTOOP_UPDATED_CHANNELS, STR_AUTOOP_UPDATED, STR_AUTOOP_ADDED,
    STR_AUTOOP_REMOVED, STR_AUTOOP_MISSING, 0};

void autoop_list_save() { mask_list_save(autoop_kind); }

line_list* autoop_find(const char* address) { return mask_list_find(autoop_kind, address); }

line_list* autoop_match(const char* address, const char* channel) {
  return mask_list_match(autoop_kind, address, channel);
}

const char* autoop_entry_update(const line_list* entry, const char* mask, const char* channels,
                                int add, char* out) {
  return mask_list_entry_update(entry, mask, channels, add, out);
}

void autoop_command(HWND window, int mode, const char* address, const char* channels, int show) {
  mask_list_command(autoop_kind, window, mode, address, channels, show);
}

// $aop(), $auto()
int id_aop(ID_HANDLER_ARGS) {
  return mask_list_identifier(autoop_kind, window, first, word, result, work_a, work_b, run);
}

// ---- the timed modes of the tick

namespace {

constexpr int MODE_DELAY_VOICE = 1;

bool is_prefix_symbol(char c) {
  // The c check matters: strchr finds the terminator when given '\0', which would let the skipping
  // loop run past the end of the text.
  return c && strchr(server_features.prefix_symbols, c) != nullptr;
}

// The nick list entry of a nick in a channel window (its prefix symbols skipped), or NULL.
const line_list* channel_nick_find(const window_rec* rec, const char* nick) {
  for (const line_list* node = rec->nicks; node; node = node->next) {
    const char* text = node->text;
    if (!text) continue;
    while (is_prefix_symbol(*text)) text++;
    // Case is ignored, so "@Bob" matches "bob" once "@" is skipped.
    if (_stricmp(text, nick) == 0) return node;
  }
  return nullptr;
}

// The user is an operator of the channel whose window this is.
bool channel_own_operator(const window_rec* rec) {
  return own_operator_status(const_cast<window_rec*>(rec)) != 0;
}

window_rec* channel_window(const char* channel) {
  window_rec* rec = window_find_by_name(channel);
  // Only a channel window with a live handle counts; any other name gives NULL.
  return rec && rec->type == WINDOW_CHANNEL && rec->hwnd ? rec : nullptr;
}

// Counts down every entry of a timed list by one second; the entries that run out are
// taken off the list and their texts returned (acted on afterwards, so that sending cannot
// change the list under the walk).
std::vector<std::pair<std::string, intptr_t>> timed_list_expire(line_list** head) {
  std::vector<std::pair<std::string, intptr_t>> due;
  line_list* node = *head;
  while (node) {
    line_list* next = node->next;
    // tag counts seconds, so an entry queued with 3 is due on the third tick; next is saved first
    // because removal frees the node.
    node->tag--;
    if (node->tag <= 0) {
      due.emplace_back(node->text ? node->text : "", node->w3);
      *head = line_list_remove(*head, node);
    }
    node = next;
  }
  return due;
}

// Splits "channel rest" at its first blank; false when there is no rest.
bool split_entry(const std::string& text, std::string* channel, std::string* rest) {
  size_t blank = text.find(' ');
  // Example: "#room  bob extra" gives channel "#room" and rest "bob"; a leading blank, or no
  // second word, returns false.
  if (blank == std::string::npos || blank == 0) return false;
  *channel = text.substr(0, blank);
  size_t start = text.find_first_not_of(' ', blank);
  if (start == std::string::npos) return false;
  *rest = text.substr(start);
  size_t end = rest->find(' ');
  if (end != std::string::npos) rest->resize(end);
  return !rest->empty();
}

}  // namespace

void autoop_timed_modes_tick() {
  char line[TEXT_MAX];
  std::string channel, target;
  // Expired entries are dropped even when nothing is sent, so a check that fails is never retried.
  for (const auto& entry : timed_list_expire(&unban_timer_list)) {
    if (!split_entry(entry.first, &channel, &target)) continue;
    window_rec* rec = channel_window(channel.c_str());
    if (!rec || !channel_own_operator(rec)) continue;
    snprintf(line, sizeof line, "MODE %s -b %s\n", channel.c_str(), target.c_str());
    window_server_send(line, 1);
  }
  for (const auto& entry : timed_list_expire(&mode_delay_list)) {
    if (!split_entry(entry.first, &channel, &target)) continue;
    window_rec* rec = channel_window(channel.c_str());
    if (!rec || !channel_own_operator(rec) || !channel_nick_find(rec, target.c_str())) continue;
    snprintf(line, sizeof line, entry.second == MODE_DELAY_VOICE ? "MODE %s +v %s\n" : "MODE %s +o %s\n",
             channel.c_str(), target.c_str());
    window_server_send(line, 1);
  }
}

void autoop_on_join(window_rec* rec, const char* nick, const char* address) {
  if (!rec || rec->type != WINDOW_CHANNEL || !nick || !*nick || !address || !*address) return;
  if (!channel_own_operator(rec)) return;
  int kind;
  // Auto-op is checked first, so an address on both lists gets op.
  if (mask_list_enabled(autoop_kind) && autoop_match(address, rec->name))
    kind = 0;
  else if (mask_list_enabled(autovoice_kind) && autovoice_match(address, rec->name))
    kind = MODE_DELAY_VOICE;
  else
    return;
  char line[TEXT_MAX];
  if (option_get(OPT_RANDOM_MODE_DELAY)) {
    snprintf(line, sizeof line, "%s %s", rec->name, nick);
    // Example: a random value of 0.45e12 gives 1 + 4 = 5 seconds; the clamp caps any result at
    // AUTOOP_DELAY_MOST.
    int seconds = 1 + static_cast<int>(random_next() / 1e12 * AUTOOP_DELAY_MOST);
    if (seconds > AUTOOP_DELAY_MOST) seconds = AUTOOP_DELAY_MOST;
    line_list* head = line_list_insert(mode_delay_list, line, LINE_APPEND, seconds);
    if (!head) return;
    mode_delay_list = head;
    head->prev->w3 = kind;   // the head's prev is the list's last node
    // Nothing is sent now; the tick sends the mode once the tag runs out.
    return;
  }
  snprintf(line, sizeof line, kind == MODE_DELAY_VOICE ? "MODE %s +v %s\n" : "MODE %s +o %s\n",
           rec->name, nick);
  window_server_send(line, 1);
}
