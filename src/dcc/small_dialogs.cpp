#include "dcc/small_dialogs.h"

#include <cstdlib>
#include <cstring>

// Not yet available: the small dialogs come with their own feature.
void events_dialog_run(HWND) {}

void link_dialog_run() {}
void finger_dialog_run() {}
// Not yet available: the connect-failure prompt comes with the small dialogs.
void server_error_prompt(int) {}

// ---------------------------------------------------------------- pictures as bitmap files

void* dib_from_bitmap(HBITMAP bitmap, HPALETTE palette, size_t* size) {
  if (size) *size = 0;
  BITMAP info = {};
  if (!bitmap || !GetObjectA(bitmap, sizeof info, &info)) return nullptr;
  if (info.bmWidth <= 0 || info.bmHeight <= 0 || info.bmWidth > 16384 || info.bmHeight > 16384)
    return nullptr;
  // At most 16384 * 3 + 3 bytes a row and 16384 rows: the sizes fit a size_t of 32 bits.
  size_t stride = (static_cast<size_t>(info.bmWidth) * 3 + 3) & ~static_cast<size_t>(3);
  size_t bytes = stride * static_cast<size_t>(info.bmHeight);
  if (bytes / stride != static_cast<size_t>(info.bmHeight) ||
      bytes > static_cast<size_t>(-1) - sizeof(BITMAPINFOHEADER))
    return nullptr;
  size_t total = sizeof(BITMAPINFOHEADER) + bytes;
  unsigned char* dib = static_cast<unsigned char*>(malloc(total));
  if (!dib) return nullptr;
  BITMAPINFOHEADER* header = reinterpret_cast<BITMAPINFOHEADER*>(dib);
  memset(header, 0, sizeof *header);
  header->biSize = sizeof *header;
  header->biWidth = info.bmWidth;
  header->biHeight = info.bmHeight;
  header->biPlanes = 1;
  header->biBitCount = 24;
  header->biCompression = BI_RGB;
  header->biSizeImage = static_cast<DWORD>(bytes);
  HDC dc = GetDC(nullptr);
  HPALETTE old_palette = nullptr;
  if (palette) {
    old_palette = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
  }
  int rows = GetDIBits(dc, bitmap, 0, static_cast<UINT>(info.bmHeight), dib + sizeof *header,
                       reinterpret_cast<BITMAPINFO*>(header), DIB_RGB_COLORS);
  if (old_palette) SelectPalette(dc, old_palette, FALSE);
  ReleaseDC(nullptr, dc);
  // GetDIBits may have filled in the header again; the packed form keeps no colour table.
  header->biSize = sizeof *header;
  header->biBitCount = 24;
  header->biCompression = BI_RGB;
  header->biClrUsed = 0;
  header->biSizeImage = static_cast<DWORD>(bytes);
  if (rows != info.bmHeight) {
    free(dib);
    return nullptr;
  }
  if (size) *size = total;
  return dib;
}

int dib_write_file(const char* path, const void* dib, size_t size) {
  if (!path || !path[0] || !dib || size < sizeof(BITMAPINFOHEADER) || size > 0x7FFFFFFF - 14)
    return 0;
  const BITMAPINFOHEADER* header = static_cast<const BITMAPINFOHEADER*>(dib);
  BITMAPFILEHEADER file = {};
  file.bfType = 0x4D42;   // "BM"
  file.bfSize = static_cast<DWORD>(sizeof file + size);
  file.bfOffBits = static_cast<DWORD>(sizeof file + header->biSize +
                                      header->biClrUsed * sizeof(RGBQUAD));
  HANDLE handle = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return 0;
  DWORD written = 0;
  bool ok = WriteFile(handle, &file, sizeof file, &written, nullptr) && written == sizeof file;
  const unsigned char* bytes = static_cast<const unsigned char*>(dib);
  size_t done = 0;
  while (ok && done < size) {
    DWORD chunk = size - done > (1u << 20) ? (1u << 20) : static_cast<DWORD>(size - done);
    ok = WriteFile(handle, bytes + done, chunk, &written, nullptr) && written == chunk;
    done += chunk;
  }
  if (!CloseHandle(handle)) ok = false;
  if (!ok) DeleteFileA(path);
  return ok ? 1 : 0;
}
