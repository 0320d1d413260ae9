// Message and CTCP commands: /msg, /notice, /me, /describe, /say, /amsg, /omsg, /ctcp,
// /ctcpreply, /sound, /raw, /nick, /quit. Handler convention: commands/handlers.h.
#pragma once
#include <windows.h>

// /me, /action.
int cmd_me(HWND window, char** argv, char* a, char* b, int send, int show);
// /amsg (code 0), /ame (code 1).
int cmd_amsg(HWND window, char** argv, char* l, char* a, char* b, int send, int show, int code);
// /nick, /anick.
int cmd_nick(HWND window, char** argv, char* a, int send, int show);
int cmd_ctcp(HWND window, char** argv, char* a, char* b, int send, int show);
int cmd_ctcpreply(HWND window, char** argv, char* a, char* b, int send, int show);
int cmd_describe(HWND window, char** argv, char* a, char* b, int send, int show);
// /msg, /query, /queryrn.
int cmd_msg(HWND window, char** argv, char* a, char* b, int send, int show);
int cmd_notice(HWND window, char** argv, char* a, char* b, int send, int show);
// /omsg, /onotice.
int cmd_omsg(HWND window, char** argv, char* a, char* b, int send, int show);
// /raw, /quote.
int cmd_raw(HWND window, char** argv, char* a, char* b, int send, int show);
int cmd_quit(char** argv, char* a);
int cmd_say(HWND window, char** argv, char* a, char* b, char* l, int send);
int cmd_sound(HWND window, char** argv, char* a, char* b, int send, int show);
