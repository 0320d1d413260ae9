// /filter: copies matching lines from a source to a destination, optionally sorted.
#pragma once

constexpr int FILTER_ALIAS_NAME_SIZE = 256;

// Name of the comparison alias of the current /filter run ("" when none is set).
extern char filter_alias_name[FILTER_ALIAS_NAME_SIZE];

// Evaluates the comparison alias with two texts; its numeric result orders them
// (negative: a first, positive: b first).
int filter_compare_alias(const char* a, const char* b);

// Commands (handler convention: commands/handlers.h). Not yet available.
int cmd_filter(char** argv, char* a, char* b);

#include "script/identifier.h"
// Identifier handlers (convention: script/identifier.h). Not yet available.
int id_filtered(ID_HANDLER_ARGS);
