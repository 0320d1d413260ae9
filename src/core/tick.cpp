/*
 * Defines the online timer's shared counters and the one-second tick entry point.
 */
#include "core/tick.h"

time_t title_clock_start;
int title_clock_shown;
int title_clock_option;
int title_clock_hours;
int title_clock_minutes;
int title_clock_seconds;

void timer_tick() {}
