#include "ui/options.h"
#include "core/util.h"

int options_connect_page;
void options_dialog_open(int) { not_yet_available("Options"); }
int options_dialog_is_open() { return 0; }

// Not yet available: the Options dialog's event settings; until then their default, the
// channel window.
int options_event_display(int) { return 0; }
