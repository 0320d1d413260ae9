// Custom windows made by /window, with their picture areas.
#pragma once

struct window_rec;

// Options of the custom window being created, set by /window before window_create.
enum { CUSTOM_EDITBOX = 1, CUSTOM_LISTBOX = 2, CUSTOM_PICTURE = 4 };
extern int custom_window_create_options;

// Finishes a new custom window: its drawing bitmap, icon and other /window options.
void custom_window_setup(window_rec* rec);
// A custom window with a picture area was sized: make or resize its drawing bitmap.
void custom_window_resize(window_rec* rec);
