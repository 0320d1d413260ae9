// The command executor.
#pragma once
#include <windows.h>

struct event_frame_rec;
struct script_file_rec;
// Runs one text line as a script command line in a window; mode as the executor takes it.
// 0 failed, 1 done, 2 halted, 3 returned.
int command_run_line(HWND window, char* text, const char* parameters, int mode, event_frame_rec* frame,
                     script_file_rec* file);
