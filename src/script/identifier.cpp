#include "script/identifier.h"

int identifier_evaluate_text(HWND, char*, size_t, const char*, const char*) { return 0; }
