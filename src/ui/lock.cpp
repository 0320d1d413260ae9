#include "ui/lock.h"

int lock_options_load() { return 1; }
int lock_dialog_run(HWND) { return 1; }
int lock_program_locked() { return 0; }
