// The one-second tick of the frame and the counters it advances.
#pragma once
#include <ctime>

// The online timer shown in the Status title.
extern time_t title_clock_start;   // time of the last reset
extern int title_clock_shown;      // nonzero when the title shows it
extern int title_clock_option;     // 0 reset to zero on connect, 1 keep the time
extern int title_clock_hours;
extern int title_clock_minutes;
extern int title_clock_seconds;

// Timer 120: the one-second tick.
void timer_tick();
