// Picture windows: custom windows whose client area shows a bitmap that scripts draw on with
// the /draw commands, the cache of pictures loaded by /drawpic, $getdot, and the measuring
// behind $width and $height.
//
// Everything a script gives is bounded before it reaches the drawing calls: coordinates and
// sizes lie within +-DRAW_COORD_MAX, a drawing bitmap is at most DRAW_SIDE_MAX a side and
// DRAW_AREA_MAX pixels, a pen or dot is at most DRAW_PEN_MAX wide, and picture files are read
// by the checked loaders of ui/pictures.h.
#pragma once
#include <windows.h>

#include <cstddef>

struct window_rec;

constexpr long DRAW_COORD_MAX = 1L << 24;          // |x|, |y|, w and h given to a command
constexpr int DRAW_SIDE_MAX = 16384;               // width and height of a drawing bitmap
constexpr long long DRAW_AREA_MAX = 16384LL * 4096; // pixels of a drawing bitmap
constexpr int DRAW_PEN_MAX = 4096;                 // a larger pen or dot is drawn this size
constexpr int DRAW_FONT_SIZE_MAX = 1000;           // points, /drawtext and $width

// Makes or remakes the drawing bitmap of a picture window for its text area: filled with the
// background colour, the old picture kept in the top-left corner. A text area larger than
// the bounds gets a bitmap of the bounds.
void draw_window_bitmap_create(window_rec* rec);
// Takes a window's drawing bitmap out of the DC the /draw commands keep it selected in, before
// the bitmap is deleted (ui's window_picture_release).
void draw_window_bitmap_release(HBITMAP picture);
// Paints a picture window (area: client coordinates to refresh, NULL for all): the bitmap,
// the background colour around it.
void draw_window_paint(window_rec* rec, HDC dc, const RECT* area);

// Saves the picture of a picture window as a bitmap file, asking for the file name.
void picture_save_dialog(HWND window);

// Frees the drawing caches (shut-down).
void picture_cache_free_all();

// The picture cache of /drawpic -c: by file name (case ignored).
int draw_cache_contains(const char* name);
void draw_cache_free(const char* name);
int draw_cache_count();

// ---- reading the arguments (tested)
// A colour argument: a palette index taken without its sign modulo 16, or with `rgb` an RGB
// value (r + 256 g + 65536 b, the bits above 24 dropped). 0 when the word is no number in
// range.
int draw_colour_parse(const char* word, int rgb, COLORREF* out);
// A coordinate or size: an integer within -DRAW_COORD_MAX..DRAW_COORD_MAX (low..high for
// sizes). 0 when it is no number or out of range.
int draw_number_parse(const char* word, long low, long high, long* out);
// A pen or dot size: below 1 counts as 1, above DRAW_PEN_MAX as DRAW_PEN_MAX.
int draw_pen_size(long size);
// The size of the drawing bitmap for a text area of width x height: each side cut to
// DRAW_SIDE_MAX and the height cut until the area is at most DRAW_AREA_MAX; a side below 1
// becomes 1.
void draw_bitmap_size(long width, long height, int* out_width, int* out_height);
// The file /drawsave writes for a name: ".bmp" added to a name without an extension, the
// program folder before a name without a folder. 0 when the name is empty, ends in a folder
// separator or would not fit MAX_PATH whole (never cut: a cut name is another file).
int draw_save_path(const char* name, char* out, size_t size);

// ---- measuring (behind $width and $height)
// Makes a font of a face at a size in points, bold or not; NULL on failure.
HFONT draw_font_create(const char* face, int size, int bold);
// The width in pixels of a text drawn in the face and size by the control-code renderer
// (codes take no width); height receives the font's line height when given. `flag` is the
// caller's option word, kept for the measurer. -1 when the font cannot be made.
int draw_measure_text(const char* face, int size, int bold, const char* text, int flag,
                      int* height);

// Breaks a text into lines no wider than `width` pixels in the face and size (control codes
// take no width): at blanks, and inside a word that is wider than a line by itself. Each
// line is the slice of the text it covers, without the blanks at the break. Returns the
// number of lines (-1 when the font cannot be made) and, for n >= 1, copies the n-th line
// into out ("" past the last).
int draw_wrap_text(const char* face, int size, int bold, const char* text, int width, int n,
                   char* out, size_t out_size);

// Commands (handler convention: commands/command_common.h).
int cmd_drawdot(char** argv, int code);
int cmd_drawtext(char** argv, char* a, char* b);
int cmd_drawscroll(char** argv);
int cmd_drawcopy(char** argv);
int cmd_drawrot(char** argv);
int cmd_drawsave(char** argv);
int cmd_drawpic(char** argv, char* a);
