// Custom windows made by /window, with their picture areas.
#pragma once

#include "ui/window.h"   // CUSTOM_* and window_create_custom_options

// Finishes a new custom window: its drawing bitmap, icon and other /window options.
void custom_window_setup(window_rec* rec);
// A custom window with a picture area was sized: make or resize its drawing bitmap.
void custom_window_resize(window_rec* rec);
