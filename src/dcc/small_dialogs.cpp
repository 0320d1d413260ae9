#include "dcc/small_dialogs.h"

// Not yet available: the small dialogs come with their own feature.
void events_dialog_run(HWND) {}

void link_dialog_run() {}
void finger_dialog_run() {}
// Not yet available: the connect-failure prompt comes with the small dialogs.
void server_error_prompt(int) {}
