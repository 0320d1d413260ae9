// The Options dialog.
#pragma once

// Set before frame command 103: the dialog opens on its connect page.
extern int options_connect_page;
// Opens the dialog; placement is the dialog placement mode.
void options_dialog_open(int placement);
// 1 while the dialog is open.
int options_dialog_is_open();
