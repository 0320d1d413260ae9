#include "script/calc.h"

#include <csignal>

void calc_fpe_handler(int) { std::signal(SIGFPE, calc_fpe_handler); }

ID_HANDLER_STUB(id_calc)
