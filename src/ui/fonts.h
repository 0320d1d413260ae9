// Fonts of the windows: [fonts] holds one font per kind of window ("fstatus", "fchannel" ...)
// and one per named channel or query window ("f#channel", "fnick") that overrides its kind's.
// A value is "face,size-and-weight,charset": the size in points with the weight added in
// hundreds (412: weight 400 at 12 points), the character set 1 when absent.
#pragma once
#include <windows.h>
#include <cstddef>

struct window_rec;

constexpr int FONT_FACE_MAX = 90;

// A font as [fonts] keeps it.
struct font_setting {
  char face[FONT_FACE_MAX + 1];
  int size;       // points
  int weight;     // 0 the face's default
  int charset;
};

// Reads a stored value: an empty value is "FixedSys" at 412; a missing or non-positive size
// is 412.
void font_setting_parse(const char* value, font_setting* out);
// The stored value of a font.
void font_setting_text(const font_setting* font, char* out, size_t size);
// The key of a window's kind ("fstatus", "fchannel", "fquery", "fdccs" ...).
const char* font_kind_key(const window_rec* rec);
// The key of the window's own font ("f" and its name, made safe as a key); "" for windows
// that have none (only channel and query windows do, and not a query whose name makes the
// key of a kind of window).
void font_own_key(const window_rec* rec, char* out, size_t size);
// The stored value for a window: its own key when set, else its kind's, else the kind's
// default.
void font_value_for(const window_rec* rec, char* out, size_t size);

// Makes a font: a negative size is points (height minus MulDiv(points, pixels per inch, 72)),
// a positive one a height in pixels. The character height goes to *height when given.
HFONT font_create(HDC dc, const char* face, int size, int weight, int charset, int* height);
// Reads the window's font setting into its record and makes its font.
void window_fonts_load(window_rec* rec);
// Gives a window its (new) font: editbox, nick list, wrapping and layout follow.
void window_fonts_apply(window_rec* rec);
// Stores a font for a window: as_default writes its kind's key (and drops the window's own
// key), otherwise the window's own key for channel and query windows, the kind's for others.
// Every window the change concerns takes the font at once.
void window_fonts_save(window_rec* rec, const font_setting* font, int as_default);

// The font dialog for a window.
void font_dialog_for_window(HWND window);
// Runs the font chooser for a window; on OK the font is saved and applied. 1 on OK.
int font_choose(HWND owner, window_rec* rec);
// The hook of the font chooser; exported under this name.
extern "C" UINT_PTR CALLBACK FontHook(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Deletes the shared fonts (shut-down).
void fonts_shared_free();
