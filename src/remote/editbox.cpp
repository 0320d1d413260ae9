#include "remote/editbox.h"

// Not yet available: editbox input comes with its own feature.
int editbox_enter(HWND, int) { return 0; }

// Not yet available: typed input is not timed yet.
long input_idle_seconds() { return 0; }
