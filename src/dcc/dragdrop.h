// Drag and drop of files onto windows: rules that choose a command by the file's name.
#pragma once
#include <windows.h>

#include "core/line_list.h"

// The rules, each "mask:command": for a plain drop and for a drop with Shift held
// ([dragdrop] n0, n1, ... and s0, s1, ...).
extern line_list* dragdrop_rules;
extern line_list* dragdrop_shift_rules;

// Reads the rules at start-up (the defaults for a list that is empty).
void dragdrop_load();
// Writes both lists back.
void dragdrop_save();
// The command of the first rule of a list whose mask matches a file name (no folder); NULL
// when none does.
const char* dragdrop_find_command(const char* file, int shift);
// WM_DROPFILES of an MDI child window: runs each dropped file's command with the nick the
// file was dropped on as $1 and the file as $2-, then releases the drop. Where no nick is
// meant (the Status window) each file goes to the DCC Send dialog, which asks for the nick.
void dragdrop_on_drop(HWND window, HDROP drop);
