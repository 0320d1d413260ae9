// DCC options pages and dialogs.
#pragma once
#include <windows.h>

// Reads the DCC nick history ([dccnicks]) at start-up.
void dcc_nicks_load();

// The Options dialog's DCC pages: Folders (template 470, controls from 589) and the DCC ignore
// and file-server page (template 490, controls from 544). Each puts its settings into the
// page's controls, handles a command of one of its controls (1 when handled) and reads them
// back on OK.
void dcc_folders_page_load(HWND dialog);
int dcc_folders_page_command(HWND dialog, int id, int notify);
void dcc_folders_page_save(HWND dialog);
void dcc_ignore_page_load(HWND dialog);
int dcc_ignore_page_command(HWND dialog, int id, int notify);
void dcc_ignore_page_save(HWND dialog);
