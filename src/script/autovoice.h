// Auto-voice list.
#pragma once

#include "core/line_list.h"

extern line_list* autovoice_list;   // [voice] "n0", "n1", ...

void autovoice_list_save();
