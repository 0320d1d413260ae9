#include "remote/play.h"

HWND play_control_dialog;
HWND play_add_dialog;
void play_timer_tick() {}
void play_stop(int, char*) {}

// Commands: not yet available; each reports itself through script_error and fails.
#include "commands/handlers.h"
int cmd_play(HWND window, char** argv, char*, char*, int, int, script_file_rec*) {
  return cmd_not_available(window, argv);
}

ID_HANDLER_STUB(id_play)
// Not yet available: /play comes with its own feature.
void play_stop_server() {}
void play_stop_nick(const char*) {}
