// Ignore list.
#pragma once

#include "core/line_list.h"

extern line_list* ignore_list;   // [ignore] "n0", "n1", ...: mask and switches per entry

// Removes the ignores that have a time limit (shut-down).
void ignore_remove_temporary();
void ignore_list_save();
