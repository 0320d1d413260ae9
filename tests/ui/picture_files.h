// Picture files for the tests: BMP files built byte by byte, and temporary files.
#pragma once
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace picture_files {

using bytes = std::vector<unsigned char>;
using pixel_fn = std::function<COLORREF(int x, int y)>;

// BMP fields are little-endian, so the low byte goes first.
inline void put16(bytes& b, size_t at, unsigned v) {
  b[at] = static_cast<unsigned char>(v);
  b[at + 1] = static_cast<unsigned char>(v >> 8);
}
// Writes four bytes, lowest first, for a 32-bit BMP field.
inline void put32(bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A BMP file: bits 1, 4 or 8 with a colour table of `palette` (index from `index`), or 24
// with colours from `colour`. Rows bottom-up unless top_down.
inline bytes bmp_file(int width, int height, int bits, const std::vector<COLORREF>& palette,
                      const std::function<int(int, int)>& index, const pixel_fn& colour,
                      bool top_down = false) {
  // Each row is padded to a multiple of 4 bytes. For example, width 5 at 24 bits is 120 bits, and
  // (120+31)/32*4 gives 16 bytes.
  size_t stride = static_cast<size_t>((width * bits + 31) / 32 * 4);
  size_t table = palette.size() * 4;
  // Pixel data starts after the 14-byte file header, the 40-byte BITMAPINFOHEADER, and 4 bytes per
  // palette entry.
  size_t offset = 14 + 40 + table;
  bytes b(offset + stride * height, 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 2, static_cast<uint32_t>(b.size()));
  put32(b, 10, static_cast<uint32_t>(offset));
  put32(b, 14, 40);
  put32(b, 18, static_cast<uint32_t>(width));
  // In BMP, a negative height marks rows stored top-down.
  put32(b, 22, static_cast<uint32_t>(top_down ? -height : height));
  put16(b, 26, 1);
  put16(b, 28, static_cast<unsigned>(bits));
  put32(b, 34, static_cast<uint32_t>(stride * height));
  // The colours-used field holds the palette size. A 24-bit file passes an empty palette, so it is
  // 0.
  put32(b, 46, static_cast<uint32_t>(palette.size()));
  for (size_t i = 0; i < palette.size(); i++) {
    // Palette entries are stored blue, green, red, and the fourth byte stays zero.
    b[54 + 4 * i] = GetBValue(palette[i]);
    b[54 + 4 * i + 1] = GetGValue(palette[i]);
    b[54 + 4 * i + 2] = GetRValue(palette[i]);
  }
  for (int y = 0; y < height; y++) {
    int file_row = top_down ? y : height - 1 - y;
    unsigned char* row = &b[offset + stride * file_row];
    for (int x = 0; x < width; x++) {
      if (bits == 24) {
        COLORREF c = colour(x, y);
        row[3 * x] = GetBValue(c);
        row[3 * x + 1] = GetGValue(c);
        row[3 * x + 2] = GetRValue(c);
      } else {
        int v = index(x, y);
        int per_byte = 8 / bits;
        // Pixels pack from the high bits: at 4 bits, x=0 shifts by 4 and x=1 by 0, and at 1 bit,
        // x=0 shifts by 7. The |= relies on the buffer being zero-filled.
        int shift = 8 - bits * (x % per_byte + 1);
        row[x / per_byte] |= static_cast<unsigned char>(v << shift);
      }
    }
  }
  return b;
}

// The process id in the name keeps parallel test processes apart. Empty content gives an empty
// file, and the path is returned even when fopen fails.
inline std::string temp_file(const char* name, const bytes& content) {
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  std::string path = std::string(folder) + "varn_pictures_" + std::to_string(GetCurrentProcessId()) +
                     "_" + name;
  FILE* f = fopen(path.c_str(), "wb");
  if (f) {
    if (!content.empty()) fwrite(content.data(), 1, content.size(), f);
    fclose(f);
  }
  return path;
}

// A 24-bit BMP of one colour, or of two: `left` on the left half, `right` on the other.
inline bytes bmp_halves(int width, int height, COLORREF left, COLORREF right) {
  // The index callback is null because 24-bit files read only colour.
  return bmp_file(width, height, 24, {}, nullptr,
                  [=](int x, int) { return x < width / 2 ? left : right; });
}

// A 32-bit drawing surface whose pixels a test reads back.
struct surface {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  const unsigned char* bits = nullptr;
  int width, height;
  surface(int w, int h) : width(w), height(h) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // The negative height makes rows top-down, so row y starts at bits + 4*y*width as at()
    // assumes. 32-bit rows need no padding.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* pixels = nullptr;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    old = SelectObject(dc, bitmap);
    bits = static_cast<const unsigned char*>(pixels);
  }
  // The old object is selected back before deletion, since GDI cannot delete a bitmap still
  // selected into a DC.
  ~surface() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // Copying is deleted because two copies would free the same DC and bitmap.
  surface(const surface&) = delete;
  surface& operator=(const surface&) = delete;
  COLORREF at(int x, int y) const {
    // GdiFlush finishes any batched drawing before the pixel memory is read.
    GdiFlush();
    const unsigned char* p = bits + 4 * (static_cast<size_t>(y) * width + x);
    // Each pixel is stored as blue, green, red and an unused byte.
    return RGB(p[2], p[1], p[0]);
  }
};

}  // namespace picture_files
