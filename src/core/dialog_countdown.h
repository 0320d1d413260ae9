// Two dialogs that close themselves after a while: the one-second tick counts their seconds
// down and sends WM_COMMAND IDCANCEL to a dialog whose time has run out.
#pragma once
#include <windows.h>

struct tick_dialog_countdown {
  int seconds;
  HWND dialog;
};
constexpr int TICK_DIALOG_COUNTDOWNS = 2;
// Slot 0: the DCC Get dialog; slot 1: the DCC Chat request dialog.
enum { DIALOG_COUNTDOWN_GET = 0, DIALOG_COUNTDOWN_CHAT = 1 };
extern tick_dialog_countdown dialog_countdowns[TICK_DIALOG_COUNTDOWNS];
