// /filter: copies matching lines from a source to a destination, optionally sorted.
#pragma once

constexpr int FILTER_ALIAS_NAME_SIZE = 256;

// Name of the comparison alias of the current /filter run ("" when none is set).
extern char filter_alias_name[FILTER_ALIAS_NAME_SIZE];

// Evaluates the comparison alias with two texts; its numeric result orders them
// (negative: a first, positive: b first).
int filter_compare_alias(const char* a, const char* b);
