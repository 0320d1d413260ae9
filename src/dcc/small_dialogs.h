// Small dialogs: finger, goto line, default level, events, link and confirmations.
#pragma once
#include <windows.h>

#include <cstddef>

// The events dialog (dialog 310) for a window: the display of its channel events.
void events_dialog_run(HWND window);

// WM_LINK_DIALOG: the Link dialog.
void link_dialog_run();
// Frame command 112: the Finger dialog (440).
void finger_dialog_run();
// After a failed connection: shows the failed stage and lets the user retry or change the
// connection settings.
void server_error_prompt(int stage);

// ---- pictures as bitmap files
// A packed device-independent bitmap of a bitmap: a BITMAPINFOHEADER (24 bits per pixel,
// bottom-up rows, no colour table) followed by the rows, read through the palette when one is
// given. The caller frees it with free(); NULL on failure (a bitmap larger than 16384 a side
// is refused). *size receives its bytes.
void* dib_from_bitmap(HBITMAP bitmap, HPALETTE palette, size_t* size);
// Writes a packed device-independent bitmap to a file with a bitmap file header in front. 1
// when every byte was written; a write that fails removes the file it began.
int dib_write_file(const char* path, const void* dib, size_t size);
