// File dialogs: the one routine behind every open, save and folder dialog.
#pragma once
#include <windows.h>

// Dialog kinds.
enum {
  FILE_DIALOG_OPEN = 0,
  FILE_DIALOG_SAVE = 1,
  FILE_DIALOG_FOLDER = 2,
  FILE_DIALOG_DCC_SEND = 3,
  FILE_DIALOG_SOUND = 4,
  FILE_DIALOG_PICTURE = 5,
};

constexpr int FILE_DIALOG_PATH_SIZE = 4096;
// The shared path buffer: the chosen path (several separated by tabs) after a dialog.
extern char file_dialog_path[FILE_DIALOG_PATH_SIZE];

// Runs a dialog of a kind with a title (NULL: the default) starting at `initial`; 1 with
// the chosen path in file_dialog_path, 0 when cancelled or failed.
int file_dialog_open(HWND owner, int kind, const char* title, int flags, const char* initial);
