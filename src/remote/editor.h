// The script editor.
#pragma once
#include <windows.h>

// The editor dialog, or 0 when it is not open.
extern HWND editor_dialog;
// Opens the editor on a view: 0 aliases, 1 popups, 2 remote.
void editor_open(int view);
// 1 while the editor shows the variables page of the remote files.
int editor_variables_page_open();
