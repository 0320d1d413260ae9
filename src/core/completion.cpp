#include "core/completion.h"

// Not yet available: completion and the input history come with their own feature.
void editbox_complete(HWND) {}
void input_history_keep(HWND) {}
void input_history_prev(HWND) {}
void input_history_next(HWND) {}
void msg_cycle_reset() {}
