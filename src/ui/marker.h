// Line marker: a rule (or a picture) in a text window's buffer at the place up to which the
// user had read when leaving the window. It is a line of the buffer (kind LINE_KIND_MARKER),
// so it scrolls and is trimmed with the text; its settings are [marker] of the settings file.
#pragma once
#include <windows.h>

struct window_rec;
struct line_list;

struct marker_settings {
  int show;                 // "show": "on" shows the marker
  int size;                 // "size": bar height in pixels, 1 to 20 (else 3)
  int colour;               // "colour": palette index, 0 to 15 (else 4)
  int method;               // "method": 1 the marker moves on every departure, 0 it stays
                            // where it was first placed (else 0)
  char picture[MAX_PATH];   // "picture": drawn instead of the bar; absolute
};
extern marker_settings marker_options;

// The ranges of the stored texts (NULL reads as missing: the default).
void marker_settings_parse(const char* show, const char* size, const char* colour,
                           const char* method, marker_settings* out);
// Reads the line marker settings at start-up and loads the picture.
void marker_settings_load();
void marker_settings_save();
// Loads the marker picture named in the settings (none when it cannot be loaded).
void marker_picture_load();
void marker_picture_free();

// Places the line marker of a window (Status, channel, query, and custom windows made with
// the marker switch) before a line is added: when the marker is shown and the user is not
// looking at the window, the old marker line goes and a new one is appended, once per
// departure from the window.
void marker_place(HWND window, int mode);
// The user looks at the window again: the next departure places the marker anew.
void marker_window_seen(HWND window);
// 1 while the user looks at the window: the program is active, the window is the active one
// and it is shown, not minimised.
int marker_window_looked_at(HWND window);
// The marker line of a window's buffer, or NULL.
line_list* marker_line_find(const window_rec* rec);
// Draws the marker line into a line rectangle of a device context.
void marker_draw(HWND window, HDC dc, const RECT* line);

// The Line Marker dialog: show, colour, size, picture and method; OK saves them, Cancel
// drops a picture chosen meanwhile.
void marker_dialog_open(HWND owner);
INT_PTR CALLBACK marker_dialog_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
