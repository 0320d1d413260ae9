#include "ui/mouse.h"

void window_from_cursor() {}
