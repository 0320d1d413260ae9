// Line marker.
#pragma once

// Reads the line marker settings at start-up.
void marker_settings_load();

#include <windows.h>
// Places the line marker of a window (Status, channel, query and custom windows) when the
// user is not looking at it.
void marker_place(HWND window, int mode);
// Draws the marker line into a line rectangle of a device context.
void marker_draw(HWND window, HDC dc, const RECT* line);
