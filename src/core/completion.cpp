#include "core/completion.h"

// Not yet available: completion and the input history come with their own feature.
void editbox_complete(HWND) {}
void input_history_keep(HWND) {}
void input_history_prev(HWND) {}
void input_history_next(HWND) {}
void msg_cycle_reset() {}
// Not yet available: the "/msg" nick history comes with completion.
void msg_history_rename(const char*, const char*) {}
void msg_history_remove(HWND, const char*) {}
