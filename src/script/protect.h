// Protect list: users protected against kicks and de-ops (entries and switch:
// script/user_masks.h). An entry whose mask lacks "!" or "@" names a nick, whatever its
// address.
#pragma once
#include <windows.h>

#include "core/line_list.h"
#include "script/user_masks.h"

extern line_list* protect_list;   // [protect] "n0", "n1", ...
extern const mask_list_kind protect_kind;

void protect_list_save();
// The first entry whose mask matches the address, or NULL.
line_list* protect_find(const char* address);
// The entry for the address that applies to the channel (NULL channel: any), or NULL.
line_list* protect_match(const char* address, const char* channel);
// The new entry text in out (TEXT_MAX bytes): add 1 merges the channels, 0 takes them out.
const char* protect_entry_update(const line_list* entry, const char* mask, const char* channels,
                                 int add, char* out);
// /protect's back end: mode MASK_LIST_TOGGLE, MASK_LIST_ADD or MASK_LIST_REMOVE.
void protect_command(HWND window, int mode, const char* address, const char* channels, int show);

// 1 when the protect option is on and the nick (by its address) is on the protect list for
// the channel.
int protect_applies(const char* channel, const char* nick);
