#include "script/command.h"

int command_run_line(HWND, char*, const char*, int, event_frame_rec*, script_file_rec*) { return 0; }
