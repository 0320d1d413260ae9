#include "ui/online_timer.h"
#include "core/util.h"

void online_timer_dialog_open() { not_yet_available("Online Timer"); }

HWND online_timer_dialog;
