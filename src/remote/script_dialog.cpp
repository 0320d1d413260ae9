#include "remote/script_dialog.h"

int script_dialog_pump(MSG*) { return 0; }
void script_dialog_close_all() {}
