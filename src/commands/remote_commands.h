// Script-file and remote-switch commands: /load, /reload, /unload, /save, /saveini, /enable,
// /disable, /groups, /remote, /events, /ctcps. Handler convention: commands/command_common.h.
#pragma once
#include <windows.h>

// /load, /reload.
int cmd_load(HWND window, char** argv, char* a, char* b, int send, int show);
int cmd_unload(HWND window, char** argv, char* a, char* b, int show);
int cmd_save(HWND window, char** argv, char* a, char* b, int show);
int cmd_saveini();
// /enable, /disable.
int cmd_enable(HWND window, char** argv, char* a, char* b, int show);
int cmd_groups(HWND window, char** argv, char* a, char* b);
int cmd_ctcps(HWND window, char** argv, int show);
int cmd_events(HWND window, char** argv, int show);
int cmd_remote(HWND window, char** argv, char* a, int show);
