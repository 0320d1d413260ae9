// Regular expressions of the scripts.
#pragma once

// Empties the match slots (start-up, shut-down, script unload).
void regex_free_all(int flag);

#include "script/identifier.h"
// Identifier handlers (convention: script/identifier.h). Not yet available.
int id_regex(ID_HANDLER_ARGS);
int id_regml(ID_HANDLER_ARGS);
int id_regsub(ID_HANDLER_ARGS);
