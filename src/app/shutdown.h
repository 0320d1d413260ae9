// Shut-down: the exit confirmation, the frame's WM_CLOSE and the shut-down sequence.
#pragma once
#include <windows.h>
#include <cstddef>

// Exit-confirmation reasons.
enum {
  EXIT_REASON_ALWAYS = 1,
  EXIT_REASON_CONNECTED = 2,
  EXIT_REASON_CHANNELS = 4,
  EXIT_REASON_QUERIES = 8,
  EXIT_REASON_TRANSFERS = 16,
  EXIT_REASON_MP3 = 32,
};
// The reasons that apply now, each enabled by its own option.
int exit_confirm_reasons();
// The question for a set of reasons (string 3909, and a line per reason other than
// "always"). Always terminates `out`.
void exit_confirm_text(int reasons, char* out, size_t size);
int exit_confirm(HWND owner);
int frame_on_close(HWND frame);
void app_shutdown();
