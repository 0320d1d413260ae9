// Script, file and program commands (/alias is the alias module's; /load and its kin are in
// commands/remote_commands.h): /flushini, /return, /copy, /remove, /rename, /mkdir, /run,
// /help, /beep, /speak, /dde, /dcc, /fserve, /resetidle. Handler convention:
// commands/handlers.h.
#pragma once
#include <windows.h>

struct event_frame_rec;

int cmd_flushini(char** argv, char* a);
// /return [value]: the parameters joined go to l; returns 3.
int cmd_return(char** argv, char* l);
int cmd_copy(HWND window, char** argv, char* a, char* b, int show);
int cmd_remove(HWND window, char** argv, char* a, char* b, int show);
int cmd_rename(HWND window, char** argv, char* a, char* b, int show);
// /mkdir (code 0), /rmdir (code 1).
int cmd_mkdir(char** argv, char* a, char* b, int code);
int cmd_run(char** argv, char* a, char* b);
// /help (code 0), /winhelp (code 1).
int cmd_help(char** argv, char* a, char* b, int code);
int cmd_beep(char** argv);
int cmd_speak(char** argv, char* a);
int cmd_dde(char** argv, char* a);
int cmd_dcc(HWND window, char** argv, char* a, char* b, int send, int show, event_frame_rec* frame);
int cmd_fserve(char** argv, char* a, char* b, int send, int show);
int cmd_resetidle(char** argv);
