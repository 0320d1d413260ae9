#include "ui/online_timer.h"

void online_timer_dialog_open() {}

HWND online_timer_dialog;
