#include "ui/online_timer.h"

#include <climits>
#include <cstdio>

#include "core/app.h"
#include "core/util.h"

void online_timer_dialog_open() { not_yet_available("Online Timer"); }

HWND online_timer_dialog;

namespace {
constexpr int ONLINE_TIMER_COUNTER_CONTROL = 225;
}  // namespace

void online_timer_tick() {
  time_t now = tick_clock(nullptr);
  time_t last = title_clock_last;
  title_clock_last = now;
  if (!title_clock_shown) return;
  // A suspended computer or a changed clock counts as one second.
  long long elapsed = last ? static_cast<long long>(now - last) : 1;
  if (elapsed < 1 || elapsed > 10) elapsed = 1;
  long long seconds = static_cast<long long>(title_clock_seconds) + elapsed;
  long long minutes = title_clock_minutes;
  long long hours = title_clock_hours;
  bool carried = false;
  while (seconds >= 60) {
    seconds -= 60;
    minutes++;
    carried = true;
  }
  while (minutes >= 60) {
    minutes -= 60;
    hours++;
  }
  if (seconds < 0 || minutes < 0 || hours < 0 || hours > INT_MAX) seconds = minutes = hours = 0;
  title_clock_seconds = static_cast<int>(seconds);
  title_clock_minutes = static_cast<int>(minutes);
  title_clock_hours = static_cast<int>(hours);
  if (online_timer_dialog && IsWindow(online_timer_dialog)) {
    char text[40];
    snprintf(text, sizeof text, "%02d:%02d:%02d", title_clock_hours, title_clock_minutes,
             title_clock_seconds);
    SetDlgItemTextA(online_timer_dialog, ONLINE_TIMER_COUNTER_CONTROL, text);
  }
  if (carried) status_title_set(1);
}
