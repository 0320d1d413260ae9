#include "ui/highlight.h"

void highlight_load() {}

void highlight_clear() {}
