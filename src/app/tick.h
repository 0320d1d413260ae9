// The one-second tick of the frame and the counters it advances.
#pragma once
#include <windows.h>
#include <ctime>

// The online timer shown in the Status title.
extern time_t title_clock_start;   // time of the last reset
extern int title_clock_shown;      // nonzero when the title shows it
extern int title_clock_option;     // 0 reset to zero on connect, 1 keep the time
extern int title_clock_hours;
extern int title_clock_minutes;
extern int title_clock_seconds;
// The time of the last tick the title clock saw (0 before the first).
extern time_t title_clock_last;

// Ticks since start-up.
extern long tick_count;
// 1 while timer_tick runs: a tick that arrives meanwhile does nothing.
extern int tick_running;
// The clock the tick reads (time); tests replace it.
extern time_t (*tick_clock)(time_t* out);

// Two dialogs that close themselves: seconds left and the dialog, which gets WM_COMMAND
// IDCANCEL when the seconds run out and it still exists.
struct tick_dialog_countdown {
  int seconds;
  HWND dialog;
};
constexpr int TICK_DIALOG_COUNTDOWNS = 2;
extern tick_dialog_countdown dialog_countdowns[TICK_DIALOG_COUNTDOWNS];

// Timer 120: the one-second tick.
void timer_tick();

// What a file-server session's idle time asks for (the session's own tick, fserve_idle_tick,
// acts on it): the warning "Closing Idle connection in 30 seconds" once the idle time has
// reached the limit less 30 seconds (limits above 30 only, a connected session that was not
// warned yet), the close once it exceeds the limit.
enum { FSERVE_IDLE_NONE = 0, FSERVE_IDLE_WARN = 1, FSERVE_IDLE_CLOSE = 2 };
int fserve_idle_action(long idle, long limit, int connected, int warned);
