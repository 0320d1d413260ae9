// Channel, server and user-list commands: /join, /part, /partall, /ban, /pop, /list,
// /channel, /server, /disconnect, /localinfo, /uwho, /ial, /ignore,
// /auser, /ruser, /rlevel, /flush, /ulist, /dlevel, /aop, /avoice, /protect, /updatenl.
// Handler convention: commands/handlers.h.
#pragma once
#include <windows.h>

// /join, /hop.
int cmd_join(HWND window, char** argv, char* a, char* b, int send);
// /part, /leave.
int cmd_part(HWND window, char** argv, char* a, int send);
int cmd_partall(char** argv, char* a, char* b, int send, int show);
int cmd_ban(HWND window, char** argv, char* a, char* b, int send);
int cmd_pop(HWND window, char** argv);
int cmd_list(char** argv, char* a);
int cmd_channel(HWND window, char** argv, char* a);
int cmd_server(HWND window, char** argv, char* a, char* b, int show);
int cmd_disconnect();
int cmd_localinfo(char** argv, char* a);
// /uwho, /abook.
int cmd_uwho(char** argv, char* a);
// /ial (code 0), /ialmark (1), /ialclear and /clearial (2).
int cmd_ial(HWND window, char** argv, char* a, char* b, int show, int code);
int cmd_ignore(HWND window, char** argv, char* a, char* b, int send, int show);
// /auser (code 0), /guser (1), /iuser (2).
int cmd_auser(HWND window, char** argv, char* a, char* b, int send, int show, int code);
int cmd_ruser(HWND window, char** argv, char* a, char* b, int send, int show);
int cmd_rlevel(HWND window, char** argv, char* a, char* b, int show);
int cmd_flush(HWND window, char** argv, char* a, char* b, int show);
int cmd_ulist(HWND window, char** argv, char* a, char* b);
int cmd_dlevel(HWND window, char** argv, char* a, int show);
// /aop, /auto.
int cmd_aop(HWND window, char** argv, char* a, char* b, int send, int show);
int cmd_avoice(HWND window, char** argv, char* a, char* b, int send, int show);
int cmd_protect(HWND window, char** argv, char* b);
int cmd_updatenl(char* a, char* b);
