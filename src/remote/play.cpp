#include "remote/play.h"

HWND play_control_dialog;
HWND play_add_dialog;
void play_timer_tick() {}
void play_stop(int, char*) {}
