// Script timers (/timer).
#pragma once

// mode 1 stops all timers (shut-down).
void timer_stop(int mode);
// WM_USER+76: fires the due high-resolution timers.
void timer_mm_dispatch();
