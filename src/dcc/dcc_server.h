// DCC Server listener.
#pragma once
#include <windows.h>

// Reads [dccserver] at start-up.
void dcc_server_settings_load();

// [dccserver] "n0" field 1: the listener is started at start-up.
extern int dcc_server_enabled;
// Closes both sockets; with on, listens again (WM_DCC_SERVER_START).
void dcc_server_listen(int on);
// WM_DCC_SERVER_ACCEPT and WM_DCC_SERVER_READ.
void dcc_server_accept(LPARAM lParam);
void dcc_server_read(LPARAM lParam);

// Seconds until the listener is started again (0: no restart pending).
extern int dcc_server_restart_countdown;
// A step of the one-second tick: counts the restart down and listens again when it ends.
void dcc_server_countdown_tick();
