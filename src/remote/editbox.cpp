#include "remote/editbox.h"

// Not yet available: editbox input comes with its own feature.
int editbox_enter(HWND, int) { return 0; }
