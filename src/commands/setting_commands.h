// On/off and setting commands: /ajinvite, /ebeeps, /debug, /fsend, /pdcc, /perform, /url,
// /creq, /sreq, /dccserver, /ddeserver, /username (/remote, /events and /ctcps are in
// commands/remote_commands.h; /identd, /firewall and /flood in commands/service_commands.h).
// Handler convention: commands/handlers.h.
#pragma once
#include <windows.h>

int cmd_ajinvite(HWND window, char** argv, int show);
int cmd_ebeeps(HWND window, char** argv, int show);
int cmd_debug(char** argv);
int cmd_fsend(HWND window, char** argv, char* a, int show);
int cmd_pdcc(HWND window, char** argv, int show);
int cmd_perform(HWND window, char** argv, char* a, int show);
int cmd_url(HWND window, char** argv, char* a, char* b, int show);
int cmd_creq(HWND window, char** argv, char* a, int show);
int cmd_sreq(HWND window, char** argv, char* a, int show);
int cmd_dccserver(HWND window, char** argv, char* a, int show);
int cmd_ddeserver(HWND window, char** argv, char* a, int show);
// /username and /fullname (code 0), /emailaddr (code 1).
int cmd_username(HWND window, char** argv, char* a, int show, int code);
