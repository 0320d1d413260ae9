// Variables.
#pragma once

// Empties the variable index; free 1 at shut-down.
void var_index_clear(int free);
// mode 0: the once-a-second pass; mode 1 removes every timer entry without acting.
void var_timers_tick(int mode);
