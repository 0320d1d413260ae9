// Ident server.
#pragma once
#include <windows.h>

// Reads section [ident] at start-up.
void identd_load_settings();

// The ident settings used by the frame (the ident module adds the others).
struct ident_settings_rec {
  int active;                 // the ident server is on
  int only_while_connecting;  // listen only while a connection is set up
};
extern ident_settings_rec ident_settings;
// WM_USER+41 to +44.
void identd_listen();
void identd_accept();
void identd_on_read(LPARAM lParam);
void identd_on_write(LPARAM lParam);
// 0 closes both sockets; 1 only the client, and listens again.
void identd_close(int keep_listener);

// One second of the ident server: its close countdown.
void identd_tick();

// The user id the ident server answers with ("" when none).
const char* ident_user_id();
