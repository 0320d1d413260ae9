// Protect list.
#pragma once

#include "core/line_list.h"

extern line_list* protect_list;   // [protect] "n0", "n1", ...

void protect_list_save();
