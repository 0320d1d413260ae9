#include "ui/colour_popup.h"

void colour_popup_close() {}

int colour_popup_pinned;
