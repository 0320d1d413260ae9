// /play: sending the lines of files to channels and nicks.
#pragma once
#include <windows.h>

// The modeless "Play Central" and "Add Play" dialogs, or 0.
extern HWND play_control_dialog;
extern HWND play_add_dialog;
// Timer 122: sends the next line.
void play_timer_tick();
// reason 0 stopped, 1 complete, 2 silent end, 5 stop everything.
void play_stop(int reason, char* buffer);

struct script_file_rec;
// Commands (handler convention: commands/handlers.h). Not yet available.
int cmd_play(HWND window, char** argv, char* a, char* b, int send, int show, script_file_rec* file);

#include "script/identifier.h"
// Identifier handlers (convention: script/identifier.h). Not yet available.
int id_play(ID_HANDLER_ARGS);
// Stops a /play whose lines go to the server (the connection ended).
void play_stop_server();
// Stops a /play whose lines go to the nick (the server said the nick is not on IRC).
void play_stop_nick(const char* nick);
