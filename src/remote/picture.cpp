#include "remote/picture.h"
#include "core/util.h"

// Not yet available: picture windows come with remote scripting.
void picture_save_dialog(HWND) { sound_beep(0); }

void picture_cache_free_all() {}

// Commands: not yet available; each reports itself through script_error and fails.
#include "commands/command_common.h"
int cmd_drawdot(char** argv, int) { return cmd_not_available(nullptr, argv); }
int cmd_drawtext(char** argv, char*, char*) { return cmd_not_available(nullptr, argv); }
int cmd_drawscroll(char** argv) { return cmd_not_available(nullptr, argv); }
int cmd_drawcopy(char** argv) { return cmd_not_available(nullptr, argv); }
int cmd_drawrot(char** argv) { return cmd_not_available(nullptr, argv); }
int cmd_drawsave(char** argv) { return cmd_not_available(nullptr, argv); }
int cmd_drawpic(char** argv, char*) { return cmd_not_available(nullptr, argv); }
