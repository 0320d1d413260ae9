#include "ui/tray.h"

// The tray icon is not built yet: no operation does anything.
int tray_icon(int mode) {
  (void)mode;
  return 0;
}

int tray_always_show;
int tray_start_in_tray;
int tray_minimise_to_tray;
void tray_notify(LPARAM) {}
void tray_mode_set(int) {}
void tray_timer(int) {}
int tray_minimise() { return 0; }

void tray_icon_check() {}
void tray_activity(int) {}
