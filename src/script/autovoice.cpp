/*
 * Ties the auto-voice list to the shared mask-list code. autovoice_kind names the list head, its
 * on/off option, the "voice" section and the message ids, and each function here only passes that
 * descriptor on to the matching mask_list routine. autoop_on_join uses this descriptor and
 * autovoice_match when it decides whether to give voice.
 */
#include "script/autovoice.h"

#include "core/settings.h"
#include "script/talk_strings.h"

line_list* autovoice_list;

const mask_list_kind autovoice_kind = {
    &autovoice_list,       OPT_AUTOVOICE,         "voice",
    STR_AUTOVOICE_UPDATED_CHANNELS, STR_AUTOVOICE_UPDATED, STR_AUTOVOICE_ADDED,
    STR_AUTOVOICE_REMOVED, STR_AUTOVOICE_MISSING, 0};

void autovoice_list_save() { mask_list_save(autovoice_kind); }

line_list* autovoice_find(const char* address) { return mask_list_find(autovoice_kind, address); }

line_list* autovoice_match(const char* address, const char* channel) {
  return mask_list_match(autovoice_kind, address, channel);
}

const char* autovoice_entry_update(const line_list* entry, const char* mask,
                                   const char* channels, int add, char* out) {
  return mask_list_entry_update(entry, mask, channels, add, out);
}

void autovoice_command(HWND window, int mode, const char* address, const char* channels,
                       int show) {
  mask_list_command(autovoice_kind, window, mode, address, channels, show);
}

int id_avoice(ID_HANDLER_ARGS) {
  // $avoice() shares the identifier handler with the auto-op list, differing only in the
  // descriptor passed.
  return mask_list_identifier(autovoice_kind, window, first, word, result, work_a, work_b, run);
}
