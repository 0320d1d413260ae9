// Commands of the side services: /notify, /dns, /finger, /identd, /firewall, /flood.
// Handler convention: commands/command_common.h.
#pragma once
#include <windows.h>

int cmd_notify(HWND window, char** argv, char* b, int show);
int cmd_dns(HWND window, char** argv, char* a, int send, int show);
int cmd_finger(char** argv, int send);
int cmd_identd(HWND window, char** argv, char* a, int show);
int cmd_firewall(HWND window, char** argv, char* a, int show);
int cmd_flood(HWND window, char** argv, char* a, int show);
