// Pictures: the BMP, PNG and JPEG loaders over small files made here (the PNG and JPEG ones
// with the same libraries the program links), over damaged and hostile files, and fitting.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include "ui/picture_files.h"
#include "ui/pictures.h"

namespace {

using namespace picture_files;

// libpng calls this for each block of encoded output; it appends the block to the bytes vector
// that png_set_write_fn registered as the io pointer, so the whole file builds up in memory.
void png_append(png_structp png, png_bytep data, png_size_t length) {
  bytes* out = static_cast<bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
// The output goes to memory, so there is nothing to flush, but libpng needs a flush callback.
void png_flush_nothing(png_structp) {}

// A PNG file written by libpng: rows of raw samples in the colour type and depth given.
bytes png_file(int width, int height, int colour_type, int depth,
               const std::function<void(int y, std::vector<unsigned char>& row)>& fill,
               const std::vector<png_color>& palette = {},
               const std::vector<png_byte>& transparency = {}, bool interlaced = false) {
  bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng jumps back here on any write error. The half-written file is discarded and an empty
  // vector is returned, which the tests catch with ASSERT_FALSE(c.file.empty()).
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, png_append, png_flush_nothing);
  png_set_IHDR(png, info, width, height, depth, colour_type,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty())
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!transparency.empty())
    png_set_tRNS(png, info, transparency.data(), static_cast<int>(transparency.size()), nullptr);
  png_write_info(png, info);
  // Without interlace handling, png_write_image would write only the first Adam7 pass for an
  // interlaced file. With it, the same whole rows are written for every pass.
  png_set_interlace_handling(png);
  // Palette and grey images have one sample per pixel, grey with alpha has two, RGB three and RGBA
  // four.
  int channels = colour_type == PNG_COLOR_TYPE_RGB ? 3
                 : colour_type == PNG_COLOR_TYPE_RGBA ? 4
                 : colour_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
  // Bits per row are rounded up to whole bytes. For example, 8 grey pixels at 4 bits give
  // (8*1*4+7)/8 = 4 bytes, and 9 RGB pixels at 16 bits give (9*3*16+7)/8 = 54.
  size_t row_bytes = (static_cast<size_t>(width) * channels * depth + 7) / 8;
  // Rows start zeroed. Fillers that only OR in bits (sub-byte grey) rely on this, and fillers that
  // do nothing give an all-black image.
  std::vector<std::vector<unsigned char>> rows(height, std::vector<unsigned char>(row_bytes));
  for (int y = 0; y < height; y++) fill(y, rows[y]);
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A JPEG file written by libjpeg: 3 components (RGB), 1 (grey) or 4 (CMYK, stored inverted
// the way Adobe writes it, with an Adobe marker).
bytes jpeg_file(int width, int height, int components, const pixel_fn& colour) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  // The standard error manager ends the process on a fatal error instead of returning, so a
  // failure here stops the test run rather than returning an empty file.
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates and grows the buffer itself. It is copied out at the end and released with
  // free after the compressor is destroyed.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = components;
  // The colour space must be set before jpeg_set_defaults, because the defaults, such as which
  // components are stored, are chosen from it.
  info.in_color_space = components == 3 ? JCS_RGB : components == 4 ? JCS_CMYK : JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  // forceBaseline TRUE keeps the frame a baseline one. jpeg_resized depends on that, since it
  // looks only for the 0xFF 0xC0 frame marker.
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(width) * components);
  // Each jpeg_write_scanlines call advances next_scanline by one, so this loop writes every row
  // exactly once.
  while (info.next_scanline < info.image_height) {
    int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < width; x++) {
      COLORREF c = colour(x, y);
      if (components == 3) {
        row[3 * x] = GetRValue(c);
        row[3 * x + 1] = GetGValue(c);
        row[3 * x + 2] = GetBValue(c);
      } else if (components == 4) {
        // Inverted inks: cyan 255 - red stored as red; no black ink stored as 255.
        row[4 * x] = GetRValue(c);
        row[4 * x + 1] = GetGValue(c);
        row[4 * x + 2] = GetBValue(c);
        row[4 * x + 3] = 255;
      } else {
        // A grey file stores only the red channel, so colour functions used with one component
        // should give equal channels or expect red alone (quarters gives 255 on the left and 0 on
        // the right).
        row[x] = GetRValue(c);
      }
    }
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  free(buffer);
  return out;
}

// The colour a decoded picture shows at x, y (drawn into a 32-bit DIB section).
COLORREF dib_pixel(const picture_dib& dib, int x, int y) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = dib.width;
  // A negative height makes the section top-down, so row y starts y*width*4 bytes into the bits.
  info.bmiHeader.biHeight = -dib.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, section);
  // Drawing the decoded picture into a 32-bit section turns any depth, palette or row order into
  // plain 32-bit pixels that can be read directly.
  SetDIBitsToDevice(dc, 0, 0, dib.width, dib.height, 0, 0, 0,
                    static_cast<UINT>(dib.height), dib.bits, dib.info, DIB_RGB_COLORS);
  // GDI may batch drawing calls. Flushing makes sure the pixels are in the section before they are
  // read.
  GdiFlush();
  // 32-bit rows are always a multiple of 4 bytes, so the row stride is exactly 4*width.
  const unsigned char* p = static_cast<const unsigned char*>(bits) + 4 * (y * dib.width + x);
  // DIB pixels are stored blue, green, red, unused.
  COLORREF result = RGB(p[2], p[1], p[0]);
  SelectObject(dc, old);
  DeleteObject(section);
  DeleteDC(dc);
  return result;
}

// Each channel may differ by at most the tolerance. A tolerance of 0 demands an exact match.
bool close_to(COLORREF a, COLORREF b, int tolerance) {
  return abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
         abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// A COLORREF is 0x00BBGGRR, so blue prints first. For example, RGB(255,0,0) prints as "0000ff".
std::string hex(COLORREF c) {
  char text[16];
  snprintf(text, sizeof text, "%06lx", static_cast<unsigned long>(c));
  return text;
}

// An empty file is passed as a null pointer with size 0, so the damaged-file cases also exercise
// null input. The background only matters for PNG, and any kind other than BMP or PNG goes to the
// JPEG loader. The default blue is the colour the alpha and transparency cases expect under clear
// pixels.
int decode(int kind, const bytes& b, picture_dib* dib, COLORREF background = RGB(0, 0, 255)) {
  const unsigned char* data = b.empty() ? nullptr : b.data();
  switch (kind) {
    case PICTURE_BMP: return bmp_decode(data, b.size(), dib);
    case PICTURE_PNG: return png_decode(data, b.size(), background, dib);
    default: return jpeg_decode(data, b.size(), dib);
  }
}

const COLORREF RED = RGB(255, 0, 0), GREEN = RGB(0, 255, 0), BLUE = RGB(0, 0, 255),
               WHITE = RGB(255, 255, 255), BLACK = RGB(0, 0, 0);

// Left half red, right half green; the bottom right quarter blue.
COLORREF quarters(int x, int y) { return x < 8 ? RED : y < 6 ? GREEN : BLUE; }

// One file that must decode, with its expected size and a few sample points.
struct good_case {
  const char* name;
  int kind;
  bytes file;
  int width, height;
  std::vector<std::pair<POINT, COLORREF>> pixels;
  // The per-channel tolerance for the sample points: 0 for the lossless formats, larger for JPEG.
  int tolerance;
};

std::vector<good_case> good_cases() {
  std::vector<good_case> cases;
  // Palette index x%2: even columns black, odd white. A width of 13 at 1 bit leaves a partly used
  // byte and row padding.
  auto stripes = [](int x, int) { return x % 2; };
  cases.push_back({"bmp 1-bit", PICTURE_BMP, bmp_file(13, 3, 1, {BLACK, WHITE}, stripes, nullptr),
                   13, 3, {{{0, 0}, BLACK}, {{1, 2}, WHITE}, {{12, 1}, BLACK}}, 0});
  // Index (x+y)%4 gives (1,0) -> 1 red, (3,3) -> 6%4 = 2 green and (4,3) -> 7%4 = 3 blue.
  cases.push_back({"bmp 4-bit", PICTURE_BMP,
                   bmp_file(5, 4, 4, {BLACK, RED, GREEN, BLUE}, [](int x, int y) { return (x + y) % 4; },
                            nullptr),
                   5, 4, {{{0, 0}, BLACK}, {{1, 0}, RED}, {{3, 3}, GREEN}, {{4, 3}, BLUE}}, 0});
  // Row 0 uses index 0 (red) and row 1 index 1 (blue), so reading the rows in the wrong order
  // would swap the two sample points.
  cases.push_back({"bmp 8-bit top-down", PICTURE_BMP,
                   bmp_file(3, 2, 8, {RED, BLUE}, [](int, int y) { return y; }, nullptr, true), 3, 2,
                   {{{0, 0}, RED}, {{2, 1}, BLUE}}, 0});
  // Here the colour function supplies the pixels directly, with no colour table.
  cases.push_back({"bmp 24-bit", PICTURE_BMP, bmp_file(16, 12, 24, {}, nullptr, quarters), 16, 12,
                   {{{0, 0}, RED}, {{15, 0}, GREEN}, {{15, 11}, BLUE}}, 0});

  // This returns a row filler for the given bit depth, so one picture can be checked at 4, 8 and
  // 16 bits.
  auto grey_rows = [](int depth) {
    return [depth](int, std::vector<unsigned char>& row) {
      // Left half black, right half white in any depth.
      int width = 8, top = (1 << depth) - 1;
      for (int x = 0; x < width; x++) {
        int v = x < 4 ? 0 : top;
        if (depth == 16) {
          // At 16 bits both bytes of a white sample are 0xFF.
          row[2 * x] = row[2 * x + 1] = static_cast<unsigned char>(v ? 0xFF : 0);
        } else if (depth == 8) {
          row[x] = static_cast<unsigned char>(v);
        } else {
          // Sub-byte samples are packed leftmost first into the high bits. At 4 bits per = 2, so
          // x=4 shifts by 8-4*1 = 4 (high nibble) and x=5 shifts by 8-4*2 = 0 (low nibble).
          int per = 8 / depth;
          row[x / per] |= static_cast<unsigned char>(v << (8 - depth * (x % per + 1)));
        }
      }
    };
  };
  cases.push_back({"png grey 8-bit", PICTURE_PNG, png_file(8, 2, PNG_COLOR_TYPE_GRAY, 8, grey_rows(8)),
                   8, 2, {{{0, 0}, BLACK}, {{7, 1}, WHITE}}, 0});
  cases.push_back({"png grey 4-bit", PICTURE_PNG, png_file(8, 2, PNG_COLOR_TYPE_GRAY, 4, grey_rows(4)),
                   8, 2, {{{0, 0}, BLACK}, {{7, 1}, WHITE}}, 0});
  cases.push_back({"png grey 16-bit", PICTURE_PNG,
                   png_file(8, 2, PNG_COLOR_TYPE_GRAY, 16, grey_rows(16)), 8, 2,
                   {{{1, 0}, BLACK}, {{6, 1}, WHITE}}, 0});
  // Indices run 0,1,2,0. The transparency table gives index 2 (black) alpha 0, so pixel 2 shows
  // the blue background instead of black.
  cases.push_back({"png palette with transparency", PICTURE_PNG,
                   png_file(4, 1, PNG_COLOR_TYPE_PALETTE, 8,
                            [](int, std::vector<unsigned char>& row) {
                              for (int x = 0; x < 4; x++) row[x] = static_cast<unsigned char>(x % 3);
                            },
                            {{255, 0, 0}, {0, 255, 0}, {0, 0, 0}}, {255, 255, 0}),
                   4, 1, {{{0, 0}, RED}, {{1, 0}, GREEN}, {{2, 0}, BLUE}}, 0});
  // Each 16-bit RGB pixel takes 6 bytes. Offset 0 is the high byte of red (rows 0 to 4) and offset
  // 4 the high byte of blue (rows 5 to 8), so (0,0) is red and (8,8) is blue.
  cases.push_back({"png rgb 16-bit interlaced", PICTURE_PNG,
                   png_file(9, 9, PNG_COLOR_TYPE_RGB, 16,
                            [](int y, std::vector<unsigned char>& row) {
                              for (int x = 0; x < 9; x++) row[6 * x + (y < 5 ? 0 : 4)] = 0xFF;
                            },
                            {}, {}, true),
                   9, 9, {{{0, 0}, RED}, {{8, 8}, BLUE}}, 0});
  // Alpha: opaque green, half-transparent white over the blue background, clear.
  cases.push_back({"png alpha", PICTURE_PNG,
                   png_file(3, 1, PNG_COLOR_TYPE_RGBA, 8,
                            [](int, std::vector<unsigned char>& row) {
                              // The pixels are opaque green, white at alpha 128, and red at alpha
                              // 0. The last must show pure background blue whatever its colour
                              // bytes. White over blue at 128 gives about (128,128,255), and the
                              // tolerance of 2 absorbs rounding.
                              const unsigned char px[12] = {0, 255, 0, 255, 255, 255, 255, 128,
                                                            255, 0, 0, 0};
                              memcpy(row.data(), px, sizeof px);
                            }),
                   3, 1, {{{0, 0}, GREEN}, {{1, 0}, RGB(128, 128, 255)}, {{2, 0}, BLUE}}, 2});
  // The sample points keep away from the quarter borders at x=8 and y=6, where JPEG smears
  // colours. The wide tolerance covers the lossy compression.
  cases.push_back({"jpeg colour", PICTURE_JPEG, jpeg_file(16, 12, 3, quarters), 16, 12,
                   {{{2, 2}, RED}, {{13, 2}, GREEN}, {{13, 10}, BLUE}}, 40});
  cases.push_back({"jpeg grey", PICTURE_JPEG,
                   jpeg_file(16, 8, 1, [](int x, int) { return x < 8 ? BLACK : WHITE; }), 16, 8,
                   {{{1, 1}, BLACK}, {{14, 6}, WHITE}}, 24});
  // The CMYK file is written through the inverted-ink path in jpeg_file and must still come back
  // as the same three colours.
  cases.push_back({"jpeg cmyk", PICTURE_JPEG, jpeg_file(16, 12, 4, quarters), 16, 12,
                   {{{2, 2}, RED}, {{13, 2}, GREEN}, {{13, 10}, BLUE}}, 40});
  return cases;
}

// A PNG made of its signature, an IHDR of any size and IEND, with right checksums.
bytes png_header_only(uint32_t width, uint32_t height) {
  // These 8 bytes are the fixed PNG signature.
  bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // Each chunk is a big-endian length, the 4-byte type, the data, then a CRC-32 over type and
  // data. This matches the format, so decoders get past the checksum check.
  auto chunk = [&b](const char* type, const bytes& data) {
    bytes length(4);
    for (int i = 0; i < 4; i++) length[i] = static_cast<unsigned char>(data.size() >> (24 - 8 * i));
    b.insert(b.end(), length.begin(), length.end());
    bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    b.insert(b.end(), body.begin(), body.end());
    uLong crc = crc32(0, body.data(), static_cast<uInt>(body.size()));
    for (int i = 0; i < 4; i++) b.push_back(static_cast<unsigned char>(crc >> (24 - 8 * i)));
  };
  // Bytes 10 to 12 (compression, filter, interlace) stay 0. The header is valid, and the file has
  // no image data chunk at all.
  bytes ihdr(13, 0);
  for (int i = 0; i < 4; i++) {
    ihdr[i] = static_cast<unsigned char>(width >> (24 - 8 * i));
    ihdr[4 + i] = static_cast<unsigned char>(height >> (24 - 8 * i));
  }
  ihdr[8] = 8;   // depth
  ihdr[9] = 2;   // RGB
  chunk("IHDR", ihdr);
  chunk("IEND", {});
  return b;
}

// A JPEG with the size in its frame header changed.
bytes jpeg_resized(bytes b, unsigned width, unsigned height) {
  // The search starts after the 2-byte start marker and stops at the first baseline frame marker
  // 0xFF 0xC0. After the marker come a 2-byte length and a 1-byte precision, so height sits at
  // i+5..i+6 and width at i+7..i+8, big-endian. If no marker is found, the file comes back
  // unchanged.
  for (size_t i = 2; i + 9 < b.size(); i++) {
    if (b[i] == 0xFF && b[i + 1] == 0xC0) {
      b[i + 5] = static_cast<unsigned char>(height >> 8);
      b[i + 6] = static_cast<unsigned char>(height);
      b[i + 7] = static_cast<unsigned char>(width >> 8);
      b[i + 8] = static_cast<unsigned char>(width);
      break;
    }
  }
  return b;
}

// This keeps at most keep bytes. A file that is already shorter comes back as it was.
bytes cut(bytes b, size_t keep) {
  if (b.size() > keep) b.resize(keep);
  return b;
}

// Each helper works on a copy, so one sound file can be damaged in many different ways.
bytes with32(bytes b, size_t at, uint32_t v) {
  put32(b, at, v);
  return b;
}
bytes with16(bytes b, size_t at, unsigned v) {
  put16(b, at, v);
  return b;
}

}  // namespace

TEST(PictureLoaders, SmallFilesOfEveryKindDecodeToTheirPixels) {
  for (const good_case& c : good_cases()) {
    SCOPED_TRACE(c.name);
    // png_file returns an empty vector when libpng failed, which would otherwise show up as a
    // confusing decode failure.
    ASSERT_FALSE(c.file.empty());
    picture_dib dib;
    // The loaders return 1 on success and 0 on failure.
    ASSERT_EQ(decode(c.kind, c.file, &dib), 1);
    EXPECT_EQ(dib.width, c.width);
    EXPECT_EQ(dib.height, c.height);
    for (const auto& [point, colour] : c.pixels) {
      COLORREF got = dib_pixel(dib, point.x, point.y);
      EXPECT_TRUE(close_to(got, colour, c.tolerance))
          << point.x << "," << point.y << ": " << hex(got) << " for " << hex(colour);
    }
    // PNG and JPEG pictures become 24-bit rows; a BMP keeps its own depth and table.
    if (c.kind != PICTURE_BMP) {
      EXPECT_EQ(dib.info->bmiHeader.biBitCount, 24);
      EXPECT_EQ(dib.colours, 0);
    }
    int width = 0, height = 0;
    // Measuring from the header alone must agree with the full decode.
    int sized = c.kind == PICTURE_BMP   ? bmp_size_of(c.file.data(), c.file.size(), &width, &height)
                : c.kind == PICTURE_PNG ? png_size_of(c.file.data(), c.file.size(), &width, &height)
                                        : jpeg_size_of(c.file.data(), c.file.size(), &width, &height);
    EXPECT_EQ(sized, 1);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    picture_dib_free(&dib);
    // Freeing must clear info, so a second free or a later check sees an empty picture.
    EXPECT_EQ(dib.info, nullptr);
  }
}

TEST(PictureLoaders, PngBackgroundChunkIsTheColourUnderTransparency) {
  // A single black grey pixel with alpha 0, so only the background can show.
  bytes b = png_file(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, [](int, std::vector<unsigned char>& row) {
    row[0] = 0;
    row[1] = 0;   // clear
  });
  // Without bKGD the caller's colour shows; with it, the file's own.
  picture_dib dib;
  ASSERT_EQ(png_decode(b.data(), b.size(), RGB(10, 20, 30), &dib), 1);
  EXPECT_EQ(dib_pixel(dib, 0, 0), RGB(10, 20, 30));
  picture_dib_free(&dib);

  // This file is written by hand because png_file has no way to add a bKGD chunk.
  bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, png_append, png_flush_nothing);
  png_set_IHDR(png, info, 1, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color_16 background = {};
  // For grey images, only the gray field of the background chunk is used. 200 should come back as
  // RGB(200,200,200) even though the caller asks for (10,20,30).
  background.gray = 200;
  png_set_bKGD(png, info, &background);
  png_write_info(png, info);
  unsigned char row[2] = {0, 0};
  // The image is one row high, so one png_write_row call writes all of its data.
  png_write_row(png, row);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  ASSERT_EQ(png_decode(out.data(), out.size(), RGB(10, 20, 30), &dib), 1);
  EXPECT_EQ(dib_pixel(dib, 0, 0), RGB(200, 200, 200));
  picture_dib_free(&dib);
}

TEST(PictureLoaders, DamagedAndHostileFilesFailCleanly) {
  const bytes bmp = bmp_file(16, 12, 24, {}, nullptr, quarters);
  const bytes bmp8 = bmp_file(3, 2, 8, {RED, BLUE}, [](int, int y) { return y; }, nullptr);
  const bytes png = png_file(8, 2, PNG_COLOR_TYPE_GRAY, 8, [](int, std::vector<unsigned char>&) {});
  const bytes jpeg = jpeg_file(16, 12, 3, quarters);
  const bytes tall_jpeg = jpeg_file(16, 160, 3, quarters);
  bytes png_bad_crc = png;
  // A PNG ends with the 12-byte IEND chunk and, before it, the 4-byte CRC of the data chunk. Size
  // minus 20 therefore falls in the compressed data, so only the checksum or inflate step can
  // notice.
  png_bad_crc[png_bad_crc.size() - 20] ^= 0x55;   // inside the image data
  // size_fails: the header itself is damaged, so measuring the picture fails too.
  struct Case {
    const char* name;
    int kind;
    bytes file;
    // When false, the header is sound and only the pixel data is bad, so the size functions are
    // not checked.
    bool size_fails;
  };
  // The damaged BMP fields are at the standard header offsets: 0 signature, 2 file size, 10 pixel
  // offset, 14 info header size, 18 width, 22 height, 26 planes, 28 bits per pixel, 30 compression
  // and 46 colours used.
  const std::vector<Case> cases = {
      {"bmp empty", PICTURE_BMP, {}, true},
      {"bmp not BM", PICTURE_BMP, with16(bmp, 0, 0x4D41), true},
      {"bmp header cut", PICTURE_BMP, cut(bmp, 30), true},
      {"bmp pixels cut", PICTURE_BMP, cut(bmp, bmp.size() - 10), false},
      {"bmp offset past the end", PICTURE_BMP, with32(bmp, 10, 0x7FFFFFF0), false},
      {"bmp offset inside the header", PICTURE_BMP, with32(bmp, 10, 20), false},
      {"bmp header size past the end", PICTURE_BMP, with32(bmp, 14, 5000), true},
      {"bmp header size too small", PICTURE_BMP, with32(bmp, 14, 12), true},
      {"bmp width huge", PICTURE_BMP, with32(bmp, 18, 100000), true},
      {"bmp width negative", PICTURE_BMP, with32(bmp, 18, static_cast<uint32_t>(-16)), true},
      {"bmp height huge", PICTURE_BMP, with32(bmp, 22, static_cast<uint32_t>(-20000)), true},
      {"bmp height smallest", PICTURE_BMP, with32(bmp, 22, 0x80000000u), true},
      {"bmp sides at the limit, pixels missing", PICTURE_BMP,
       with32(with32(with16(bmp, 28, 32), 18, 16384), 22, 16384), false},
      {"bmp 300 colours", PICTURE_BMP, with32(bmp8, 46, 300), true},
      {"bmp colour table past the end", PICTURE_BMP, cut(with32(bmp8, 46, 256), 60), false},
      {"bmp two planes", PICTURE_BMP, with16(bmp, 26, 2), true},
      {"bmp 7 bits", PICTURE_BMP, with16(bmp, 28, 7), true},
      {"bmp run-length rows top-down", PICTURE_BMP,
       with32(with32(bmp8, 30, 1), 22, static_cast<uint32_t>(-2)), false},
      {"bmp run-length rows of 24 bits", PICTURE_BMP, with32(bmp, 30, 1), false},
      {"png empty", PICTURE_PNG, {}, true},
      {"png bad signature", PICTURE_PNG, with16(png, 1, 0), true},
      {"png cut in the data", PICTURE_PNG, cut(png, png.size() - 25), false},
      {"png cut in the header", PICTURE_PNG, cut(png, 20), true},
      {"png bad checksum", PICTURE_PNG, png_bad_crc, false},
      {"png huge width", PICTURE_PNG, png_header_only(20000, 10), true},
      {"png huge height", PICTURE_PNG, png_header_only(10, 0x7FFFFFFF), true},
      {"png no image data", PICTURE_PNG, png_header_only(10, 10), false},
      {"jpeg empty", PICTURE_JPEG, {}, true},
      {"jpeg not a jpeg", PICTURE_JPEG, bytes(100, 0x41), true},
      {"jpeg cut in the header", PICTURE_JPEG, cut(jpeg, 100), true},
      {"jpeg huge", PICTURE_JPEG, jpeg_resized(jpeg, 20000, 20000), true},
      {"jpeg zero width", PICTURE_JPEG, jpeg_resized(jpeg, 0, 12), true},
      // The header is sound; the data ends long before the picture does.
      {"jpeg claims far more than its data", PICTURE_JPEG, jpeg_resized(jpeg, 16000, 16000),
       false},
      {"jpeg cut in its first rows", PICTURE_JPEG, cut(tall_jpeg, tall_jpeg.size() / 2), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    picture_dib dib;
    // Every case must fail and leave the picture empty, with no header or pixel block to free.
    EXPECT_EQ(decode(c.kind, c.file, &dib), 0);
    EXPECT_EQ(dib.info, nullptr);
    EXPECT_EQ(dib.block, nullptr);
    if (!c.size_fails) continue;
    int width = -1, height = -1;
    // An empty file is passed as null to the size functions too, as in decode.
    const unsigned char* data = c.file.empty() ? nullptr : c.file.data();
    int sized = c.kind == PICTURE_BMP   ? bmp_size_of(data, c.file.size(), &width, &height)
                : c.kind == PICTURE_PNG ? png_size_of(data, c.file.size(), &width, &height)
                                        : jpeg_size_of(data, c.file.size(), &width, &height);
    EXPECT_EQ(sized, 0);
  }
  // A JPEG whose data ends early still gives a whole picture (the library fills the rest).
  picture_dib dib;
  // The result of this call is not fixed. It is only checked that, if the file loads, it loads at
  // its full size.
  int loaded = jpeg_decode(jpeg.data(), jpeg.size() - 40, &dib);
  if (loaded) {
    EXPECT_EQ(dib.width, 16);
    EXPECT_EQ(dib.height, 12);
  }
  picture_dib_free(&dib);
  // A file without its end marker, or cut in its last row of blocks, is a whole picture.
  for (size_t missing : {2, 20}) {
    SCOPED_TRACE(missing);
    EXPECT_EQ(jpeg_decode(tall_jpeg.data(), tall_jpeg.size() - missing, &dib), 1);
    EXPECT_EQ(dib.width, 16);
    EXPECT_EQ(dib.height, 160);
    picture_dib_free(&dib);
  }
}

// A run-length BMP of two colours (index 0 red, 1 blue) with the given compressed rows.
bytes rle_bmp(int width, int height, int bits, const bytes& rows) {
  // The file is a 14-byte file header, a 40-byte info header and two 4-byte colour table entries,
  // so the pixel data starts at offset 62.
  bytes out(14 + 40 + 8, 0);
  out[0] = 'B';
  out[1] = 'M';
  // The file size field counts the headers plus the compressed rows.
  out = with32(out, 2, static_cast<uint32_t>(out.size() + rows.size()));
  out = with32(out, 10, static_cast<uint32_t>(out.size()));
  out = with32(out, 14, 40);
  out = with32(out, 18, static_cast<uint32_t>(width));
  out = with32(out, 22, static_cast<uint32_t>(height));
  out[26] = 1;
  out[28] = static_cast<unsigned char>(bits);
  // The compression type follows the bit depth: RLE8 for 8 bits and RLE4 otherwise.
  out = with32(out, 30, bits == 8 ? BI_RLE8 : BI_RLE4);
  // The image size field holds the length of the compressed data.
  out = with32(out, 34, static_cast<uint32_t>(rows.size()));
  out = with32(out, 46, 2);
  // Table entries are blue, green, red, reserved. Entry 0 starts at 54, so its red byte is at 56,
  // and entry 1's blue byte is at 58.
  out[54 + 2] = 255;   // index 0: red (blue, green, red, 0)
  out[58] = 255;       // index 1: blue
  out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

TEST(PictureLoaders, RunLengthRowsStayInsideThePicture) {
  // 4 by 2, bottom row first. Each case decodes; what lies outside is cut, what is missing
  // stays colour 0 (red).
  struct Case {
    const char* name;
    int bits;
    bytes rows;
    COLORREF bottom_right, top_left;
  };
  // RLE8 reads byte pairs. {n, i} is a run of n pixels of index i; {0,0} ends a row, {0,1} ends
  // the picture, {0,2,dx,dy} moves, and {0,n,...} copies n pixels as they stand, padded to an even
  // count. In the first case, the 255-pixel run is cut to 4 blue pixels on the bottom row, and
  // {1,1} paints only (0,0) of the top row.
  const std::vector<Case> cases = {
      {"a run past the row's end", 8, {255, 1, 0, 0, 1, 1, 0, 1}, BLUE, BLUE},
      {"a move far past the picture", 8, {0, 2, 255, 255, 4, 1}, RED, RED},
      {"pixels as they stand, longer than the data", 8, {0, 200, 1, 1}, RED, RED},
      {"an odd copy padded, then the next row", 8, {0, 3, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1},
       RED, BLUE},
      {"four-bit runs past the row's end", 4, {255, 0x11, 0, 0, 9, 0x11}, BLUE, BLUE},
      {"no rows at all", 8, {}, RED, RED},
      {"a lone byte", 4, {7}, RED, RED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    picture_dib dib;
    // Every case, however bad, must still decode to the 4 by 2 picture. Damage only affects which
    // pixels get painted.
    ASSERT_EQ(decode(PICTURE_BMP, rle_bmp(4, 2, c.bits, c.rows), &dib), 1);
    EXPECT_EQ(dib.width, 4);
    EXPECT_EQ(dib.height, 2);
    EXPECT_EQ(dib_pixel(dib, 3, 1), c.bottom_right);
    EXPECT_EQ(dib_pixel(dib, 0, 0), c.top_left);
    picture_dib_free(&dib);
  }
}

TEST(PictureLoaders, RandomDamageNeverCrashes) {
  // A fixed seed makes every run damage the files in the same way, so a failure can be repeated.
  std::mt19937 random(20261215);
  const std::vector<std::pair<int, bytes>> files = {
      {PICTURE_BMP, bmp_file(16, 12, 24, {}, nullptr, quarters)},
      {PICTURE_BMP, bmp_file(5, 4, 4, {BLACK, RED, GREEN, BLUE}, [](int x, int) { return x % 4; }, nullptr)},
      {PICTURE_PNG, png_file(9, 9, PNG_COLOR_TYPE_RGB, 16, [](int, std::vector<unsigned char>&) {}, {}, {}, true)},
      {PICTURE_PNG, png_file(4, 1, PNG_COLOR_TYPE_PALETTE, 8, [](int, std::vector<unsigned char>&) {},
                             {{255, 0, 0}, {0, 255, 0}}, {128})},
      {PICTURE_JPEG, jpeg_file(16, 12, 3, quarters)},
      {PICTURE_JPEG, jpeg_file(16, 8, 1, quarters)},
  };
  int loaded = 0, refused = 0;
  for (const auto& [kind, original] : files) {
    for (int round = 0; round < 150; round++) {
      bytes damaged = original;
      // Each round overwrites 1 to 6 random bytes of a fresh copy.
      int flips = 1 + static_cast<int>(random() % 6);
      for (int i = 0; i < flips; i++)
        damaged[random() % damaged.size()] = static_cast<unsigned char>(random());
      // One round in four also truncates the file, possibly to nothing.
      if (random() % 4 == 0) damaged.resize(random() % damaged.size());
      picture_dib dib;
      if (decode(kind, damaged, &dib)) {
        loaded++;
        // Any picture a loader accepts must have sides from 1 to PICTURE_SIDE_MAX.
        ASSERT_GE(dib.width, 1);
        ASSERT_LE(dib.width, PICTURE_SIDE_MAX);
        ASSERT_GE(dib.height, 1);
        ASSERT_LE(dib.height, PICTURE_SIDE_MAX);
        picture_dib_free(&dib);
      } else {
        refused++;
        ASSERT_EQ(dib.info, nullptr);
      }
    }
  }
  // Both outcomes must occur in the 900 decodes. This shows the damage is neither too mild to
  // matter nor always fatal.
  EXPECT_GT(refused, 0);
  EXPECT_GT(loaded, 0);
}

TEST(PictureFiles, KindsByNameAndLoadsFromDisk) {
  struct Case {
    const char* name;
    int kind;
  };
  const std::vector<Case> kinds = {
      {"a.bmp", PICTURE_BMP}, {"A.PNG", PICTURE_PNG}, {"photo.jpg", PICTURE_JPEG},
      {"a.jpg.bmp", PICTURE_BMP},   // the ".bmp" test comes first
      {"a.gif", PICTURE_NONE}, {"", PICTURE_NONE},
  };
  for (const Case& c : kinds) {
    // The kind comes from the name's extension alone, in any letter case. Names without a known
    // extension, including the empty name, get PICTURE_NONE.
    EXPECT_EQ(picture_kind(c.name), c.kind) << c.name;
    EXPECT_EQ(picture_is_supported(c.name), c.kind != PICTURE_NONE) << c.name;
  }

  // The same bytes load only under a name of their kind.
  std::string bmp = temp_file("one.jpg.bmp", bmp_file(16, 12, 24, {}, nullptr, quarters));
  std::string png = temp_file("two.png", png_file(8, 2, PNG_COLOR_TYPE_GRAY, 4,
                                                  [](int, std::vector<unsigned char>&) {}));
  std::string jpeg = temp_file("three.jpg", jpeg_file(16, 8, 1, quarters));
  // JPEG bytes under a .png name must fail to load, since the name picks the decoder.
  std::string wrong = temp_file("four.png", jpeg_file(16, 8, 1, quarters));
  std::string empty = temp_file("five.bmp", {});
  struct Load {
    std::string path;
    bool loads;
    int width, height;
  };
  const std::vector<Load> loads = {
      {bmp, true, 16, 12}, {png, true, 8, 2}, {jpeg, true, 16, 8},
      {wrong, false, 0, 0}, {empty, false, 0, 0}, {bmp + ".missing.bmp", false, 0, 0},
  };
  for (const Load& l : loads) {
    SCOPED_TRACE(l.path);
    int width = -1, height = -1;
    // On failure, width and height must be set to 0, not left at the -1 they start with.
    HBITMAP bitmap = picture_load(l.path.c_str(), nullptr, &width, &height);
    EXPECT_EQ(bitmap != nullptr, l.loads);
    EXPECT_EQ(width, l.width);
    EXPECT_EQ(height, l.height);
    if (bitmap) {
      BITMAP info;
      // The bitmap's own width must match the reported one.
      ASSERT_TRUE(GetObjectA(bitmap, sizeof info, &info));
      EXPECT_EQ(info.bmWidth, l.width);
      DeleteObject(bitmap);
      // Measuring by path must agree with the size from the load.
      EXPECT_EQ(picture_get_size(l.path.c_str(), &width, &height), 1);
      EXPECT_EQ(width, l.width);
      EXPECT_EQ(height, l.height);
    }
  }
  // The size check of a BMP reads its header alone.
  int width = 0, height = 0;
  EXPECT_EQ(bmp_get_size(bmp.c_str(), &width, &height), 1);
  EXPECT_EQ(width, 16);
  EXPECT_EQ(height, 12);
  EXPECT_EQ(bmp_get_size(png.c_str(), &width, &height), 0);
  // A BMP with a colour table brings its palette; a 24-bit one has none.
  std::string paletted =
      temp_file("six.bmp", bmp_file(3, 2, 8, {RED, BLUE}, [](int, int y) { return y; }, nullptr));
  picture_bitmap picture;
  ASSERT_EQ(picture_load_bitmap(paletted.c_str(), nullptr, &picture), 1);
  EXPECT_NE(picture.palette, nullptr);
  picture_bitmap_free(&picture);
  ASSERT_EQ(picture_load_bitmap(bmp.c_str(), nullptr, &picture), 1);
  EXPECT_EQ(picture.palette, nullptr);
  picture_bitmap_free(&picture);
  // The missing path was never created, so deleting it is not needed.
  for (const std::string& path : {bmp, png, jpeg, wrong, empty, paletted}) DeleteFileA(path.c_str());
}

TEST(PictureFit, LargePicturesShrinkInProportionAndAllAreCentred) {
  struct Case {
    int width, height;
    RECT frame;
    int scaled, left, top, w, h;
  };
  // 300x100 in 150x150 shrinks by 150/300 to 150x50 and is centred at top (150-50)/2 = 50. 40x20
  // fits unscaled, so the call returns 0, and it is centred in the 100x50 frame at 10+(100-40)/2 =
  // 40 and 10+(50-20)/2 = 25. 400x400 in 100x50 is limited by the height to 50x50, at left
  // (100-50)/2 = 25.
  const std::vector<Case> cases = {
      {300, 100, {0, 0, 150, 150}, 1, 0, 50, 150, 50},
      {100, 300, {0, 0, 150, 150}, 1, 50, 0, 50, 150},
      {40, 20, {10, 10, 110, 60}, 0, 40, 25, 40, 20},
      {400, 400, {0, 0, 100, 50}, 1, 25, 0, 50, 50},
  };
  for (const Case& c : cases) {
    int left, top, w, h;
    EXPECT_EQ(picture_fit_rect(c.width, c.height, &c.frame, &left, &top, &w, &h), c.scaled);
    EXPECT_EQ(left, c.left) << c.width << "x" << c.height;
    EXPECT_EQ(top, c.top) << c.width << "x" << c.height;
    EXPECT_EQ(w, c.w) << c.width << "x" << c.height;
    EXPECT_EQ(h, c.h) << c.width << "x" << c.height;
  }
}
