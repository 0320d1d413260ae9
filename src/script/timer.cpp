#include "script/timer.h"

void timer_stop(int) {}
void timer_mm_dispatch() {}
