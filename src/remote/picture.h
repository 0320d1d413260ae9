// Picture windows: drawing into custom windows.
#pragma once
#include <windows.h>

// Saves the picture of a picture window as a bitmap file, asking for the file name.
void picture_save_dialog(HWND window);

// Frees the drawing caches (shut-down).
void picture_cache_free_all();

// Commands (handler convention: commands/command_common.h). Not yet available.
int cmd_drawdot(char** argv, int code);
int cmd_drawtext(char** argv, char* a, char* b);
int cmd_drawscroll(char** argv);
int cmd_drawcopy(char** argv);
int cmd_drawrot(char** argv);
int cmd_drawsave(char** argv);
int cmd_drawpic(char** argv, char* a);
