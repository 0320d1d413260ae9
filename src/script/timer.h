// Script timers (/timer).
#pragma once

// mode 1 stops all timers (shut-down).
void timer_stop(int mode);
// WM_USER+76: fires the due high-resolution timers.
void timer_mm_dispatch();

struct script_timer;
// The script timers, 0 when none exists.
extern script_timer* script_timer_list;
// Fires the due timers: with no timer the second-based ones, else that timer.
void timer_fire(script_timer* timer);

struct script_file_rec;
#include <windows.h>
// Commands (handler convention: commands/handlers.h). Not yet available.
int cmd_timer(HWND window, char** argv, char* a, char* b, int send, int show,
              script_file_rec* file);
