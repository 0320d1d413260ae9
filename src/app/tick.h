// The one-second tick of the frame and the counters it advances.
#pragma once
#include <windows.h>
#include <ctime>

// Ticks since start-up.
extern long tick_count;
// 1 while timer_tick runs: a tick that arrives meanwhile does nothing.
extern int tick_running;

// The two dialog countdowns (core/dialog_countdown.h) are defined with the tick.
#include "core/dialog_countdown.h"

// Timer 120: the one-second tick.
void timer_tick();
