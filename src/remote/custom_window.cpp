#include "remote/custom_window.h"

int custom_window_create_options;

// Not yet available: custom window options come with remote scripting.
void custom_window_setup(window_rec*) {}
void custom_window_resize(window_rec*) {}
