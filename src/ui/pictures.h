// Pictures and palettes: BMP files through a loader of our own, PNG files through libpng and
// JPEG files through libjpeg, each made into a device-dependent bitmap against the program
// palette; picture sizes, fitting a picture into a dialog frame, and the program palette.
//
// Nothing in a picture file is trusted: every size, offset and count is checked against the
// file before it is used, width and height are at most PICTURE_SIDE_MAX, and the arithmetic
// on them cannot overflow. A damaged file fails the load; it never crashes.
#pragma once
#include <windows.h>
#include <cstddef>

constexpr int PICTURE_SIDE_MAX = 16384;       // width and height of a picture, at most
constexpr size_t PICTURE_FILE_MAX = (size_t{1} << 30) + 65536;   // bytes read from a file

// The result of a load: the bitmap, its size and the palette made from the file's colour
// table (BMP files with one), or none.
struct picture_bitmap {
  HBITMAP bitmap;
  int width;
  int height;
  HPALETTE palette;
};

// A decoded picture in memory: a packed device-independent bitmap (the header with its
// bit-field masks and colour table in `info`, the pixel rows in `bits`).
struct picture_dib {
  BITMAPINFO* info;         // allocated; biSize 40, biSizeImage the bytes of `bits`
  const unsigned char* bits;
  void* block;              // the allocation that holds `bits`
  int width;
  int height;               // as drawn (positive)
  int colours;              // entries of the colour table
};
void picture_dib_free(picture_dib* dib);

// File kinds, by the lower-cased name containing ".bmp", ".png" or ".jpg" (tested in this
// order, so "a.jpg.bmp" is a BMP file).
enum { PICTURE_NONE = 0, PICTURE_BMP = 1, PICTURE_PNG = 2, PICTURE_JPEG = 3 };
int picture_kind(const char* path);
// 1 when the name is of a kind the loaders read.
int picture_is_supported(const char* path);

// Decoders over a file's bytes. Each returns 1 with a filled dib, or 0 (the dib left empty)
// for a file that is damaged, hostile or of a form not read. PNG and JPEG pictures become
// 24-bit bottom-up rows; PNG transparency is composited over the file's own background
// colour (bKGD), else over `background`.
int bmp_decode(const unsigned char* data, size_t size, picture_dib* out);
int png_decode(const unsigned char* data, size_t size, COLORREF background, picture_dib* out);
int jpeg_decode(const unsigned char* data, size_t size, picture_dib* out);
// The size of a picture in a file's bytes without decoding its pixels; 1 when known.
int bmp_size_of(const unsigned char* data, size_t size, int* width, int* height);
int png_size_of(const unsigned char* data, size_t size, int* width, int* height);
int jpeg_size_of(const unsigned char* data, size_t size, int* width, int* height);

// Reads a whole file (at most PICTURE_FILE_MAX bytes); the caller frees *data with free().
int picture_file_read(const char* path, unsigned char** data, size_t* size);
// Decodes a picture file by its kind; `background` as for png_decode.
int picture_file_decode(const char* path, COLORREF background, picture_dib* out);

// Loads a picture file into a device-dependent bitmap made on the owner's (or the frame's)
// device context with the program palette realised. NULL on any failure.
HBITMAP picture_load(const char* path, HWND owner, int* width, int* height);
// The same with the palette of a BMP colour table; 1 on success.
int picture_load_bitmap(const char* path, HWND owner, picture_bitmap* out);
// Deletes the bitmap and palette of a load result and empties it.
void picture_bitmap_free(picture_bitmap* picture);
// The bitmap of a decoded picture (and a palette from a colour table when `palette` is
// given); NULL on failure.
HBITMAP picture_dib_to_bitmap(const picture_dib* dib, HWND owner, HPALETTE* palette);
// The width and height of a picture file without decoding its pixels; 1 when known.
int picture_get_size(const char* path, int* width, int* height);
// The BMP size check alone: "BM", then the 4-byte width and height at offsets 18 and 22.
int bmp_get_size(const char* path, int* width, int* height);

// The three loaders by name.
HBITMAP bmp_file_load(const char* path, HWND owner, int* width, int* height);
HBITMAP png_load_dib(const char* path, HWND owner, int* width, int* height);
HBITMAP jpeg_load_dib(const char* path, HWND owner, int* width, int* height);

// Fits a picture of width x height into a frame rectangle: one that fits keeps its size
// (result 0); a larger one has its width cut to the frame (height in proportion), then its
// height when still too tall (width in proportion) (result 1). Either way it is centred in
// the frame: left, top, w and h receive the drawn rectangle.
int picture_fit_rect(int width, int height, const RECT* frame, int* left, int* top, int* w,
                     int* h);
// Paints a picture into the frame control of a dialog: clipped to the control, filled with
// the button face, fitted and copied, with a sunken frame drawn around control 132.
void picture_paint_in_dialog(HWND dialog, int control, HBITMAP picture, int width, int height);
// The sunken three-dimensional frame around a rectangle: shadow on the top and left,
// highlight on the bottom and right.
void picture_frame_draw(HDC dc, const RECT* rect);

// ---- the program palette
// The palette: the 16 colours of the colour palette and a 6x6x6 cube.
HPALETTE palette_program();
// Selects the program palette into a window's device context and realises it.
void palette_realize(HWND window);
// Realises the palette in the frame, the visible MDI children and the bars.
void palette_realize_all();
// Deletes the program palette (shut-down, and after the colour palette changed).
void palette_program_free();
