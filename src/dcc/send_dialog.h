// What the DCC Send file dialog (ui/file_dialog.h) shows and keeps of the transfers'
// settings; set as its file_dialog_send_hooks at start-up.
#pragma once
#include <windows.h>

// The nick history, the packet sizes and the send options into the dialog's controls.
void dcc_send_dialog_fill(HWND hook);
// OK: the packet size (512 to 8192) and the send options kept and saved.
void dcc_send_dialog_store(HWND hook);
// Files were chosen for the nick: it goes to the top of the nick history, which is saved.
void dcc_send_dialog_chosen(const char* nick);
