#include "script/autoop.h"

#include "commands/talk_strings.h"
#include "core/settings.h"

line_list* autoop_list;
line_list* mode_delay_list;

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
