// Protect list.
#pragma once

#include "core/line_list.h"

extern line_list* protect_list;   // [protect] "n0", "n1", ...

void protect_list_save();

// 1 when the protect option is on and the nick (by its address) is on the protect list for
// the channel.
int protect_applies(const char* channel, const char* nick);
