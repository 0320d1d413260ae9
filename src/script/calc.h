// Arithmetic expressions ($calc) and their floating-point fault hooks.
#pragma once

// The SIGFPE handler installed at start-up; it re-installs itself.
void calc_fpe_handler(int signal_number);

#include "script/identifier.h"
// Identifier handlers (convention: script/identifier.h). Not yet available.
int id_calc(ID_HANDLER_ARGS);
