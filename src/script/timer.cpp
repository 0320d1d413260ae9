#include "script/timer.h"

void timer_stop(int) {}
void timer_mm_dispatch() {}

script_timer* script_timer_list;
// Not yet available: script timers come with /timer.
void timer_fire(script_timer*) {}

// Commands: not yet available; each reports itself through script_error and fails.
#include "commands/handlers.h"
int cmd_timer(HWND window, char** argv, char*, char*, int, int, script_file_rec*) {
  return cmd_not_available(window, argv);
}
