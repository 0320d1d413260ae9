// The identifier table: every built-in identifier's name and handler (or the code of a value
// the evaluator answers itself), in the order they are compared within each first letter.
// The program installs it into the evaluator at start-up (app/tables.cpp).
#pragma once
#include "script/identifier_names.h"

extern const identifier_entry identifier_table[];
extern const int identifier_table_size;
