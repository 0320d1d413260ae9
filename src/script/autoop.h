// Auto-op list.
#pragma once

#include "core/line_list.h"

extern line_list* autoop_list;   // [autoop] "n0", "n1", ...

void autoop_list_save();
