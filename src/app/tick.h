// The one-second tick of the frame and the counters it advances.
#pragma once
#include <windows.h>
#include <ctime>

// Ticks since start-up.
extern long tick_count;
// 1 while timer_tick runs: a tick that arrives meanwhile does nothing.
extern int tick_running;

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
