#include "ui/highlight.h"

void highlight_load() {}

void highlight_clear() {}

// Not yet available: the highlight list comes with its own feature.
int highlight_enabled;
highlight_entry* highlight_match(HWND, const char*, int) { return nullptr; }

const char* highlight_nick;
