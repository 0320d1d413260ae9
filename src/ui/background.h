// Background pictures of the text windows, of the frame's main area and of the bars.
//
// A window's picture and style are kept in [background] of the settings file as
// "path,style" (the path relative to the program folder when it lies inside it) under the
// window's own key, or under the default key of its kind. The picture is painted once in its
// style into an off-screen bitmap of the window's text area, which the text painting then
// uses as its background.
#pragma once
#include <windows.h>
#include <cstddef>

struct window_rec;

// Styles (the system-menu items are BACKGROUND_MENU_FIRST + style).
enum {
  BACKGROUND_CENTER = 0,
  BACKGROUND_FILL = 1,
  BACKGROUND_NORMAL = 2,
  BACKGROUND_STRETCH = 3,
  BACKGROUND_TILE = 4,
  BACKGROUND_PHOTO = 5,
};
constexpr int BACKGROUND_MENU_FIRST = 168;
constexpr int BACKGROUND_PHOTO_HEIGHT = 120;   // the box of the Photo style
// Where a window's picture comes from (window_rec background_kind).
enum { BACKGROUND_FROM_NONE = 0, BACKGROUND_FROM_OWN = 1, BACKGROUND_FROM_DEFAULT = 2 };

// ---- painting, shared by windows, the main area and the bars
// The drawn size of a picture fitted with its aspect ratio into target_w x target_h: the
// ratio is width over height (1.0 for a height of 0, at least 0.1); from the picture's size
// the width grows by the ratio and the height by 1 while both are below the target, then
// both shrink by the same steps while either is above it.
void background_fit_aspect(int width, int height, int target_w, int target_h, int* out_w,
                           int* out_h);
// HALFTONE when the picture's area is more than 0.00019 of a positive destination area,
// else COLORONCOLOR; the brush origin goes back to 0,0.
void background_stretch_mode(HDC dc, int picture_w, int picture_h, int dest_w, int dest_h);
// Paints a picture in a style over an area of width x height at 0,0 of dc, on `fill`.
void background_draw_style(HDC dc, int width, int height, HBITMAP picture, int picture_w,
                            int picture_h, int style, COLORREF fill);

// ---- stored values
// Splits a stored "path,style" at its last comma; a value without one is all path, style 0.
// The path is made absolute (in the program folder when relative). A style out of 0 to
// max_style becomes 0.
void background_value_parse(const char* value, int max_style, char* path, size_t size,
                            int* style);
// The stored value of a path and a style: "path,style", the path relative to the program
// folder when it lies inside it.
void background_value_make(const char* path, int style, char* out, size_t size);
// The window's own key ("status", "wmessage", "wfinger" or its name made safe, the part after
// the first blank of a name that holds one); empty for kinds without a picture and for a
// window whose name makes one of the shared keys.
void background_own_key(const window_rec* rec, char* out, size_t size);
// The default key of its kind ("wchannel", "wquery", "wchat", "wserv"), or NULL.
const char* background_default_key(const window_rec* rec);

// ---- windows
// Reads and, with load set, loads the background picture of a new window.
void background_init_window(window_rec* rec, int load);
// Reads the kind's default into a window that has no picture of its own.
void background_read_defaults(window_rec* rec);
// Loads a picture as the window's (keeping its size); 1 on success, the old picture kept on
// failure.
int background_set_picture(window_rec* rec, const char* path);
// Writes the window's key (mode 0), or the kind's default key (mode 1).
void background_save(window_rec* rec, int mode);
// Paints the window's picture again (after its size or picture changed) and repaints it.
void background_paint(window_rec* rec, int force);
// Ticks the system-menu item of the window's style.
void background_check_style(HWND window);
// System-menu "&Select...": a picture file chosen in the file dialog.
void background_select(HWND window);
void background_set_style(HWND window, int style);
// System-menu "&None": the window's own picture goes (its kind's default, if any, follows).
void background_clear(HWND window);
// System-menu "&Default": the window's picture becomes the default of its kind, which the
// window then shows.
void background_use_default(HWND window);
// Realises the palettes of the windows' background pictures again.
void background_realise_palettes();
// Repaints the background picture of a window after its layout changed.
void background_repaint(window_rec* rec);
// Draws the window's painted background into dc at (0, 0, width, height); 0 when the
// window has no background picture (the caller fills the area with its colour).
int background_text_area_draw(window_rec* rec, HDC dc, int width, int height);
// Removes the default picture of the window's kind; the windows that showed it lose it.
void background_default_remove(window_rec* rec);
// Sets a window's picture by a command: file (NULL keeps the picture), style (-1 keeps it),
// mode 0 stored under its own key, 1 as its kind's default. 1 on success.
int background_window_apply(window_rec* rec, const char* file, int style, int mode);

// ---- the main area
// Start-up: the background picture of the main area ([background] "@mdi").
void background_load_main();
// 1 when the main area has a background picture with a bitmap.
int background_main_is_set();
// Paints the main-area picture into the MDI client.
void background_main_paint(HWND client, HDC dc);
// Frees the main background record (shut-down).
void background_main_free();
// Realises the palette of the main area's background picture.
void background_main_palette_realise();
// Sets the main area's picture (file NULL keeps it) and style (-1 keeps it; 0 to 4); saves
// and repaints. 1 on success.
int background_main_apply(const char* file, int style);
void background_main_clear();
// The style of the MDI client's picture; the file dialog choosing that picture.
int background_main_style();
void background_main_select();

// ---- the bars
enum { BAR_TOOLBAR = 0, BAR_TOOLBUTTONS = 1, BAR_SWITCHBAR = 2, BAR_COUNT = 3 };
// Reads a bar's picture from its key ("toolbar", "toolbuttons", "switchbar").
void bar_background_load(int bar);
// Loads a bar's picture, writes its key, lays the frame out and repaints; 1 on success.
int bar_background_set(int bar, const char* path);
// Renders the bar's picture into an off-screen bitmap of the bar's size.
void bar_background_prepare(int bar, int width, int height);
void bar_background_clear(int bar);
int bar_background_is_set(int bar);
// Draws the bar's picture, tiled from the area's top left, into the area; 0 when it has none.
int bar_background_draw(int bar, HDC dc, const RECT* area);
// Frees the bars' pictures (shut-down).
void bar_background_free_all();
