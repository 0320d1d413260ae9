// The folder picker: the shell's folder-browse dialog over one shared folder buffer.
#pragma once
#include <windows.h>
#include <shlobj.h>

// In: the folder to select first. Out: the chosen folder (ending with "\"), or "" when the
// user cancelled.
extern char folder_picker_path[MAX_PATH];

// Runs the folder-browse dialog with the prompt "%s:" made of the label. 0 when the shell's
// dialog is not available (the caller uses a dialog of its own), else 1.
int folder_browse(HWND owner, const char* label);
// The shell item list of a path (free it with CoTaskMemFree), or NULL.
LPITEMIDLIST folder_path_to_pidl(const char* path);
// Appends "\" to a non-empty folder that lacks one (size: the buffer's size).
void folder_path_end_with_slash(char* path, size_t size);
