// Auto-voice list: users who are given voice (entries and switch: script/user_masks.h).
#pragma once
#include <windows.h>

#include "core/line_list.h"
#include "script/user_masks.h"

extern line_list* autovoice_list;   // [voice] "n0", "n1", ...
extern const mask_list_kind autovoice_kind;

void autovoice_list_save();
// The first entry whose mask matches the address, or NULL.
line_list* autovoice_find(const char* address);
// The entry for the address that applies to the channel (NULL channel: any), or NULL.
line_list* autovoice_match(const char* address, const char* channel);
// The new entry text in out (TEXT_MAX bytes): add 1 merges the channels, 0 takes them out.
const char* autovoice_entry_update(const line_list* entry, const char* mask,
                                   const char* channels, int add, char* out);
// /avoice's back end: mode MASK_LIST_TOGGLE, MASK_LIST_ADD or MASK_LIST_REMOVE.
void autovoice_command(HWND window, int mode, const char* address, const char* channels,
                       int show);
