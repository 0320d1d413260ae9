// Channels Folder.
#pragma once
#include <windows.h>

// Frame command 105: opens the folder dialog unless it is open.
void chanfolder_open();
// After connecting: joins the entries marked for auto-join.
void chanfolder_join_all(HWND window);
