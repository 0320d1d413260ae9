#include "ui/lock.h"

int lock_options_load() { return 1; }
int lock_dialog_run(HWND) { return 1; }
int lock_program_locked() { return 0; }
// Not yet available: the lock has no channel list yet, so no join is refused.
int lock_channel_refused(const char*) { return 0; }
// Not yet available: the lock's settings have no page yet.
void lock_page_load(HWND) {}
int lock_page_command(HWND, int, int) { return 0; }
void lock_page_save(HWND) {}
