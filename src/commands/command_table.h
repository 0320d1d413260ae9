// The built-in command table: every command's name and handler, in dispatch order within each
// first letter (the executor looks a name up among the entries of its first letter, in this
// order). The program installs it into the executor at start-up (app/tables.cpp).
#pragma once
#include "script/command_names.h"

extern const builtin_command command_table[];
extern const int command_table_size;
