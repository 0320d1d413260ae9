#include "ui/find_text.h"

// Not yet available: the Find Text dialog comes with its own feature.
void find_text_open(HWND) {}
