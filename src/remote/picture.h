// Picture windows: drawing into custom windows.
#pragma once
#include <windows.h>

// Saves the picture of a picture window as a bitmap file, asking for the file name.
void picture_save_dialog(HWND window);

// Frees the drawing caches (shut-down).
void picture_cache_free_all();
