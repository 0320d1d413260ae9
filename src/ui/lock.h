// The lock.
#pragma once
#include <windows.h>

// Start-up: reads the lock and asks for the password when set to; 0 when start-up must end.
int lock_options_load();
// The password dialog over an owner; 1 when the password was right (or none is set).
int lock_dialog_run(HWND owner);
// 1 while the program is locked.
int lock_program_locked();
// 1 when the lock refuses joining this channel.
int lock_channel_refused(const char* channel);
// The Options dialog's Lock page (template 590, controls from 614): puts the lock's settings
// into the page's controls, handles a command of one of its controls (1 when handled) and
// reads them back on OK.
void lock_page_load(HWND dialog);
int lock_page_command(HWND dialog, int id, int notify);
void lock_page_save(HWND dialog);
