/*
 * Gives the protect list its behaviour by passing the protect_kind descriptor to the shared
 * mask-list routines, which find the list, option, name and messages through it. protect_applies
 * resolves a nick to its full address before matching.
 */
#include "script/protect.h"

#include "core/settings.h"
#include "core/util.h"
#include "irc/ial.h"
#include "script/talk_strings.h"

// The list head that protect_kind points to, so the shared routines load, save and search this
// list.
line_list* protect_list;

// Protect has no message for an update without channels.
const mask_list_kind protect_kind = {
    &protect_list,       OPT_PROTECT,         "protect",
    STR_PROTECT_UPDATED_CHANNELS, 0, STR_PROTECT_ADDED,
    STR_PROTECT_REMOVED, STR_PROTECT_MISSING, 1};

void protect_list_save() { mask_list_save(protect_kind); }

line_list* protect_find(const char* address) { return mask_list_find(protect_kind, address); }

line_list* protect_match(const char* address, const char* channel) {
  return mask_list_match(protect_kind, address, channel);
}

const char* protect_entry_update(const line_list* entry, const char* mask, const char* channels,
                                 int add, char* out) {
  return mask_list_entry_update(entry, mask, channels, add, out);
}

void protect_command(HWND window, int mode, const char* address, const char* channels, int show) {
  mask_list_command(protect_kind, window, mode, address, channels, show);
}

int protect_applies(const char* channel, const char* nick) {
  // Checked first, so nothing is looked up while the option is off or the nick is empty.
  if (!mask_list_enabled(protect_kind) || !nick || !*nick) return 0;
  char address[IAL_ADDRESS_MAX + 1];
  // Without a known address, the bare nick itself is matched against the entries.
  if (!ial_get_address(nick, address, sizeof address)) str_copy(address, nick, sizeof address);
  return protect_match(address, channel) != nullptr;
}

int id_protect(ID_HANDLER_ARGS) {
  return mask_list_identifier(protect_kind, window, first, word, result, work_a, work_b, run);
}
