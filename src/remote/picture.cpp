#include "remote/picture.h"
#include "core/util.h"

// Not yet available: picture windows come with remote scripting.
void picture_save_dialog(HWND) { sound_beep(0); }

void picture_cache_free_all() {}
