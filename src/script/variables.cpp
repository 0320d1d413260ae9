#include "script/variables.h"

void var_index_clear(int) {}
void var_timers_tick(int) {}
