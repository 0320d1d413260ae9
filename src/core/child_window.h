// The window procedure shared by all MDI child windows, and the editbox subclass.
#pragma once
#include <windows.h>

// The class procedure of every child window class ("status", "channel", ...).
LRESULT CALLBACK mdi_child_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Installed on each editbox; passes everything to the editbox's own procedure.
LRESULT CALLBACK editbox_subclass_proc(HWND editbox, UINT message, WPARAM wparam, LPARAM lparam);
// Installs editbox_subclass_proc on an editbox; returns the editbox's own procedure.
WNDPROC editbox_subclass(HWND editbox);
// Gives an editbox its own procedure back.
void editbox_unsubclass(HWND editbox);

// Arrangement toggles (options fields, default 0), flipped by frame commands 126, 128, 127.
// Fields of the [options] store, named here for their users.
extern int& window_tile_flag;
extern int& window_cascade_flag;
extern int& window_arrange_flag;
