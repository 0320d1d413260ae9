/*
 * Decodes BMP, PNG and JPEG files held in memory into bottom-up DIBs (picture_dib), turns them
 * into GDI bitmaps, and paints them inside dialog frames. A load runs in a fixed order:
 * picture_kind picks the decoder from the file name, picture_file_read loads the whole file, the
 * decoder fills a picture_dib, and picture_dib_to_bitmap builds the HBITMAP before
 * picture_dib_free releases the DIB. The size probes read only what the header needs. The libpng
 * and libjpeg errors come back through setjmp and longjmp into plain C stretches. The one shared
 * state is program_palette, which is built on first use and released by palette_program_free.
 */
#include "ui/pictures.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "core/app.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "ui/background.h"
#include "ui/colours.h"
#include "ui/switchbar.h"
#include "ui/toolbar.h"

namespace {

// Little-endian reads: the bytes 0x36 0x00 give 54, and the low byte always comes first.
uint16_t read16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t read32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Takes 64 bits so that negative heights and 32-bit values past the limit are rejected and never
// wrap into range.
bool side_ok(int64_t side) { return side >= 1 && side <= PICTURE_SIDE_MAX; }

// Bytes of one row of a DIB, rows padded to 4 bytes. Sides are bounded, so this fits.
size_t dib_stride(int width, int bits) {
  // Width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12 bytes. Width 5 at 4 bits gives (20 + 31) / 32
  // * 4 = 4 bytes.
  return static_cast<size_t>((static_cast<int64_t>(width) * bits + 31) / 32 * 4);
}

// A 24-bit bottom-up DIB of the given size with zeroed rows; 0 when memory runs out.
int dib_make_24(int width, int height, picture_dib* out) {
  // The output is cleared first, so a caller that frees it after a failure frees nothing stale.
  memset(out, 0, sizeof *out);
  size_t stride = dib_stride(width, 24);
  // Rejects a size whose product would overflow size_t before anything is allocated.
  if (stride != 0 && static_cast<size_t>(height) > SIZE_MAX / stride) return 0;
  size_t bytes = stride * static_cast<size_t>(height);
  BITMAPINFO* info = static_cast<BITMAPINFO*>(calloc(1, sizeof(BITMAPINFO)));
  // calloc leaves every row black, so rows a decoder never writes stay colour 0. The one-byte
  // minimum avoids a zero-size request.
  unsigned char* bits = static_cast<unsigned char*>(calloc(bytes ? bytes : 1, 1));
  if (!info || !bits) {
    free(info);
    free(bits);
    return 0;
  }
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = width;
  info->bmiHeader.biHeight = height;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = 24;
  info->bmiHeader.biCompression = BI_RGB;
  info->bmiHeader.biSizeImage = static_cast<DWORD>(bytes);
  out->info = info;
  out->bits = bits;
  // bits and block point to the same buffer. picture_dib_free frees block and info, so the DIB
  // owns both allocations.
  out->block = bits;
  out->width = width;
  out->height = height;
  return 1;
}

// The row of a bottom-up DIB that is drawn at `y` from the top.
unsigned char* dib_row(picture_dib* dib, int y) {
  // Storage is bottom-up, so with height 10 the row drawn at y = 0 is stored row 9. The stride is
  // computed for 24 bits and suits only DIBs made by dib_make_24.
  size_t stride = dib_stride(dib->width, 24);
  return static_cast<unsigned char*>(dib->block) + stride * static_cast<size_t>(dib->height - 1 - y);
}

// ---------------------------------------------------------------- BMP

constexpr size_t BMP_FILE_HEADER = 14;
// The smallest info header accepted; a header of exactly this size is followed by separate
// bit-field masks.
constexpr uint32_t BMP_INFO_HEADER = 40;
// The largest info header accepted. The size probe reads this much plus 12 mask bytes.
constexpr uint32_t BMP_INFO_HEADER_MAX = 124;

// Byte offsets into the file that bmp_check has already bounded against its size. bmp_decode
// copies from them without further checks.
struct bmp_layout {
  int width, height;        // height negative for top-down rows
  int bits;
  uint32_t compression;
  // Masks sit at BMP_FILE_HEADER + BMP_INFO_HEADER for every accepted header size, so 0 can mean
  // none.
  size_t masks_at;          // offset of the three bit-field masks (0 none)
  size_t table_at;          // offset of the colour table
  // Palette entries to copy, capped at 1 << bits. It may be nonzero for deeper pictures when the
  // file's used count says so.
  int colours;
  size_t pixels_at;
  // Bytes of plain rows at the file's depth. For run-length files this is the size after
  // expansion, not the compressed size.
  size_t pixels_size;
};

// Checks every header field against the file; 1 with the layout of a file we can draw.
int bmp_check(const unsigned char* data, size_t size, bmp_layout* out, bool pixels) {
  // `pixels` false is the size-probe mode. It skips the checks that need the colour table and
  // pixel data to be present, so a header-only buffer passes.
  if (!data || size < BMP_FILE_HEADER + BMP_INFO_HEADER) return 0;
  if (data[0] != 'B' || data[1] != 'M') return 0;
  uint32_t offset = read32(data + 10);
  uint32_t header = read32(data + 14);
  // The header must lie inside the buffer because the fields read below reach up to byte 40 of it.
  if (header < BMP_INFO_HEADER || header > BMP_INFO_HEADER_MAX || header > size - BMP_FILE_HEADER)
    return 0;
  const unsigned char* h = data + BMP_FILE_HEADER;
  int64_t width = static_cast<int32_t>(read32(h + 4));
  int64_t height = static_cast<int32_t>(read32(h + 8));
  int bits = read16(h + 14);
  uint32_t compression = read32(h + 16);
  uint32_t used = read32(h + 32);
  // The sign of the height only picks row order, so its magnitude is what is bounded.
  if (!side_ok(width) || !side_ok(height < 0 ? -height : height)) return 0;
  // The plane count must be exactly 1.
  if (read16(h + 12) != 1) return 0;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return 0;
  // Run-length compressed rows are decoded here, within the picture (bmp_rle_expand), and
  // are bottom-up only.
  bool fields = compression == BI_BITFIELDS;
  // A run-length code is accepted only with its matching depth. RLE8 at 4 bits falls to the check
  // below and is rejected.
  bool rle = (compression == BI_RLE8 && bits == 8) || (compression == BI_RLE4 && bits == 4);
  if (rle && height < 0) return 0;
  if (compression != BI_RGB && !rle && !(fields && (bits == 16 || bits == 32))) return 0;
  // Checked before the cap, so a used count of 300 rejects the file even at 8 bits.
  if (used > 256) return 0;
  int colours = static_cast<int>(used);
  if (bits <= 8) {
    // A count of 0 means a full table: 8 bits gives 256 entries and 4 bits gives 16.
    if (colours == 0) colours = 1 << bits;
    if (colours > (1 << bits)) colours = 1 << bits;
  }
  size_t after = BMP_FILE_HEADER + header;
  out->masks_at = 0;
  if (fields) {
    // Masks follow a 40-byte header; a longer header holds them in the same place.
    out->masks_at = BMP_FILE_HEADER + BMP_INFO_HEADER;
    // With a 40-byte header and bit fields, the masks at 54 push the colour table to 66. A
    // 108-byte header already contains them, and the table stays at 14 + 108 = 122.
    if (header == BMP_INFO_HEADER) after += 12;
    if (out->masks_at + 12 > size) return 0;
  }
  size_t table = static_cast<size_t>(colours) * 4;
  // Written as a subtraction so the sum after + table cannot overflow.
  if (pixels && (after > size || table > size - after)) return 0;
  out->width = static_cast<int>(width);
  out->height = static_cast<int>(height);
  out->bits = bits;
  out->compression = compression;
  out->table_at = after;
  out->colours = colours;
  out->pixels_at = offset;
  size_t stride = dib_stride(out->width, bits);
  size_t rows = static_cast<size_t>(height < 0 ? -height : height);
  out->pixels_size = stride * rows;   // at most 16384 * 65536 * 16384 / 8: fits in 64 bits
  // On a 32-bit build the product can exceed size_t. It is recomputed in 64 bits to catch that.
  if (static_cast<uint64_t>(stride) * rows > SIZE_MAX) return 0;
  if (pixels) {
    // Pixels may not start inside the headers or the colour table.
    if (offset < after + table || offset > size) return 0;
    // Run-length data has no fixed size; bmp_rle_expand bounds every read instead.
    if (!rle && out->pixels_size > size - offset) return 0;
  }
  return 1;
}

// Expands run-length rows (RLE8 or RLE4, bottom-up) into plain rows of the same depth.
// Runs, copies and moves that leave the picture are clipped; data that ends early leaves
// the rest of the picture in colour 0.
void bmp_rle_expand(const unsigned char* data, size_t size, const bmp_layout& layout,
                    unsigned char* out) {
  // In 4-bit rows two pixels share a byte, high nibble first. `put` rewrites one nibble and keeps
  // the other, and drops any pixel outside the picture.
  const bool four = layout.bits == 4;
  const int width = layout.width, height = layout.height;
  const size_t stride = dib_stride(width, layout.bits);
  auto put = [&](int64_t x, int64_t y, int index) {
    if (x < 0 || x >= width || y < 0 || y >= height) return;
    unsigned char* row = out + stride * static_cast<size_t>(y);
    size_t column = static_cast<size_t>(x);
    if (!four) {
      row[column] = static_cast<unsigned char>(index);
    } else if (column & 1) {
      row[column / 2] = static_cast<unsigned char>((row[column / 2] & 0xF0) | (index & 0x0F));
    } else {
      row[column / 2] =
          static_cast<unsigned char>((row[column / 2] & 0x0F) | ((index & 0x0F) << 4));
    }
  };
  // `y` counts rows in file order. For these bottom-up files that is also storage order, so row 0
  // is the bottom row.
  size_t at = 0;
  int64_t x = 0, y = 0;
  // Each step needs a two-byte pair. Running out of data, or finishing the last row, ends the
  // expansion.
  while (at + 2 <= size && y < height) {
    int count = data[at], value = data[at + 1];
    at += 2;
    if (count > 0) {
      for (int i = 0; i < count && x + i < width; i++)
        put(x + i, y, four ? (i & 1 ? value & 0x0F : value >> 4) : value);
      // Advances by the full count, even when part of the run was clipped at the right edge.
      x += count;
      continue;
    }
    if (value == 0) {          // end of row
      x = 0;
      y++;
    } else if (value == 1) {   // end of picture
      return;
    } else if (value == 2) {   // move right and up
      if (at + 2 > size) return;
      // The move offsets are unsigned bytes, so they can only go right and further up the picture.
      x += data[at];
      y += data[at + 1];
      at += 2;
    } else {                   // `value` pixels as they stand, padded to a whole word
      // RLE4 packs two pixels per byte: value 3 takes 2 bytes and value 4 takes 2 bytes.
      size_t bytes = four ? (static_cast<size_t>(value) + 1) / 2 : static_cast<size_t>(value);
      if (bytes > size - at) return;
      for (int i = 0; i < value && x + i < width; i++)
        put(x + i, y, four ? (i & 1 ? data[at + i / 2] & 0x0F : data[at + i / 2] >> 4)
                           : data[at + i]);
      x += value;
      // Literal data is padded to an even byte count. RLE8 with value 3 reads 3 bytes and skips 4.
      at += bytes + (bytes & 1);
    }
  }
}

// ---------------------------------------------------------------- PNG

struct png_reader {
  // libpng pulls bytes from this buffer through png_read_bytes, with `at` as the read position.
  const unsigned char* data;
  size_t size;
  size_t at;
};

struct png_job {
  // Target of png_fail's longjmp, set in png_run.
  jmp_buf jump;
  png_structp png;
  png_infop info;
  // Freed by png_work after the library is torn down, so a jump out of png_run cannot leak it.
  unsigned char* image;      // decoded rows, when they need a second pass
  // Row pointers handed to png_read_image. They point into `image` or straight into the DIB rows.
  png_bytep* rows;
  // Lets png_run keep the decoded picture when libpng fails later in png_read_end.
  int rows_done;             // the rows were all read: an error after them keeps the picture
};

void png_read_bytes(png_structp png, png_bytep out, png_size_t length) {
  png_reader* reader = static_cast<png_reader*>(png_get_io_ptr(png));
  // The subtraction form cannot overflow. A short file raises a libpng error, which png_fail turns
  // into a jump.
  if (!reader || length > reader->size - reader->at) png_error(png, "truncated");
  memcpy(out, reader->data + reader->at, length);
  reader->at += length;
}

void png_fail(png_structp png, png_const_charp) {
  png_job* job = static_cast<png_job*>(png_get_error_ptr(png));
  // png_fail must not return to libpng, so it jumps back into png_run, which then reports success
  // or failure.
  longjmp(job->jump, 1);
}

// Warnings are dropped on purpose.
void png_warn(png_structp, png_const_charp) {}

// The file's background colour (bKGD) as 8-bit red, green, blue; 0 when it has none.
int png_file_background(png_structp png, png_infop info, int colour_type, int depth,
                        COLORREF* out) {
  // Returns 0, leaving *out alone, when the file has no usable bKGD. The caller's colour then
  // stands.
  png_color_16p background = nullptr;
  if (!png_get_valid(png, info, PNG_INFO_bKGD) || !png_get_bKGD(png, info, &background) ||
      !background)
    return 0;
  if (colour_type == PNG_COLOR_TYPE_PALETTE) {
    png_colorp palette = nullptr;
    int count = 0;
    // A background index beyond the palette is ignored, not trusted.
    if (!png_get_PLTE(png, info, &palette, &count) || background->index >= count) return 0;
    const png_color& c = palette[background->index];
    *out = RGB(c.red, c.green, c.blue);
    return 1;
  }
  // Scales a sample to 8 bits: at depth 4, 15 gives 255 and 5 gives 5 * 255 / 15 = 85. At depth 16
  // the high byte is kept.
  auto scale = [depth](unsigned value) -> BYTE {
    if (depth == 16) return static_cast<BYTE>(value >> 8);
    unsigned top = (1u << depth) - 1;
    if (value > top) value = top;
    return static_cast<BYTE>(value * 255 / top);
  };
  if (colour_type & PNG_COLOR_MASK_COLOR)
    *out = RGB(scale(background->red), scale(background->green), scale(background->blue));
  else
    *out = RGB(scale(background->gray), scale(background->gray), scale(background->gray));
  return 1;
}

// The decoding itself; plain C between setjmp and longjmp (no destructors to skip).
int png_run(png_job* job, png_reader* reader, COLORREF background, picture_dib* out, int probe,
            int* probe_width, int* probe_height) {
  // After a jump from libpng: rows_done with an allocated DIB keeps the picture. Any other case
  // returns 0, and png_work frees whatever was allocated.
  if (setjmp(job->jump)) return job->rows_done && out->info ? 1 : 0;
  png_structp png = job->png;
  png_infop info = job->info;
  png_set_read_fn(png, reader, png_read_bytes);
  // libpng itself refuses larger sides while reading the header, before any memory is sized from
  // them.
  png_set_user_limits(png, PICTURE_SIDE_MAX, PICTURE_SIDE_MAX);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour_type = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour_type, &interlace, nullptr, nullptr);
  if (!side_ok(width) || !side_ok(height)) return 0;
  // Probe mode stops after the header and decodes no pixels.
  if (probe) {
    *probe_width = static_cast<int>(width);
    *probe_height = static_cast<int>(height);
    return 1;
  }
  COLORREF under = background;
  // A bKGD colour in the file overrides the caller's colour as the colour that shows through
  // transparent pixels.
  png_file_background(png, info, colour_type, depth, &under);

  if (colour_type == PNG_COLOR_TYPE_PALETTE) png_set_expand(png);
  if (colour_type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand(png);
  // tRNS transparency becomes a real alpha channel, which the blend below uses.
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_expand(png);
  if (depth == 16) png_set_strip_16(png);
  if (colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  double file_gamma = 0;
  if (png_get_gAMA(png, info, &file_gamma) && file_gamma > 0 && file_gamma < 100)
    png_set_gamma(png, 2.2, file_gamma);
  // DIB pixels are stored blue, green, red, so libpng is asked for that byte order.
  png_set_bgr(png);
  if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
  // Applies the transforms above. The channel count and row size read next describe the output,
  // not the file.
  png_read_update_info(png, info);

  int channels = png_get_channels(png, info);
  size_t row_bytes = png_get_rowbytes(png, info);
  // Accepts only 8-bit BGR or BGRA output whose rows have no padding. Anything else would not
  // match the copy loops.
  if ((channels != 3 && channels != 4) || png_get_bit_depth(png, info) != 8 ||
      row_bytes != static_cast<size_t>(width) * static_cast<size_t>(channels))
    return 0;
  if (!dib_make_24(static_cast<int>(width), static_cast<int>(height), out)) return 0;
  job->rows = static_cast<png_bytep*>(calloc(height, sizeof(png_bytep)));
  if (!job->rows) return 0;
  if (channels == 4) {
    // Rows with alpha are read whole first, then laid over the background.
    if (height > SIZE_MAX / row_bytes) return 0;
    job->image = static_cast<unsigned char*>(malloc(row_bytes * height));
    if (!job->image) return 0;
    // Rows with alpha go to a separate buffer with 4 bytes per pixel, because the DIB rows hold
    // only 3.
    for (png_uint_32 y = 0; y < height; y++) job->rows[y] = job->image + row_bytes * y;
  } else {
    // Without alpha, libpng writes straight into the DIB. dib_row turns the top-down row order
    // into bottom-up storage.
    for (png_uint_32 y = 0; y < height; y++) job->rows[y] = dib_row(out, static_cast<int>(y));
  }
  png_read_image(png, job->rows);
  if (channels == 4) {
    int under_b = GetBValue(under), under_g = GetGValue(under), under_r = GetRValue(under);
    for (png_uint_32 y = 0; y < height; y++) {
      const unsigned char* from = job->rows[y];
      unsigned char* to = dib_row(out, static_cast<int>(y));
      for (png_uint_32 x = 0; x < width; x++, from += 4, to += 3) {
        int a = from[3];
        // Rounded blend over the background: colour 200 with alpha 128 over 0 gives (25600 + 127)
        // / 255 = 100.
        to[0] = static_cast<unsigned char>((from[0] * a + under_b * (255 - a) + 127) / 255);
        to[1] = static_cast<unsigned char>((from[1] * a + under_g * (255 - a) + 127) / 255);
        to[2] = static_cast<unsigned char>((from[2] * a + under_r * (255 - a) + 127) / 255);
      }
    }
  }
  // Set before png_read_end, so a damaged chunk after the image data does not throw away the
  // picture.
  job->rows_done = 1;
  png_read_end(png, nullptr);
  return 1;
}

int png_work(const unsigned char* data, size_t size, COLORREF background, picture_dib* out,
             int probe, int* width, int* height) {
  // Cleared first, so picture_dib_free below is harmless even when no DIB was made.
  memset(out, 0, sizeof *out);
  // Checks the 8-byte PNG signature before libpng is set up.
  if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) return 0;
  png_job job;
  memset(&job, 0, sizeof job);
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, png_fail, png_warn);
  if (!job.png) return 0;
  job.info = png_create_info_struct(job.png);
  int result = 0;
  if (job.info) {
    png_reader reader = {data, size, 0};
    result = png_run(&job, &reader, background, out, probe, width, height);
  }
  // Passes a null info pointer when png_create_info_struct failed.
  png_destroy_read_struct(&job.png, job.info ? &job.info : nullptr, nullptr);
  free(job.rows);
  free(job.image);
  if (!result) picture_dib_free(out);
  return result;
}

// ---------------------------------------------------------------- JPEG

struct jpeg_job {
  // The library keeps a pointer to this member. Because it comes first, that pointer is also the
  // job's address, and the casts in jpeg_fail and jpeg_message rely on this.
  jpeg_error_mgr error;      // first: the library's error pointer is the job
  jmp_buf jump;
  // Holds one row of four-byte CMYK samples before it is turned into BGR. Freed by jpeg_work.
  unsigned char* row;        // one CMYK row
  // The library's default emit_message handler, saved so that jpeg_message can hand every message
  // on to it.
  void (*message)(j_common_ptr, int);   // the library's own message handler
};

void jpeg_fail(j_common_ptr info) {
  // Replaces the default error_exit, which would end the process, with a jump back into jpeg_run.
  jpeg_job* job = reinterpret_cast<jpeg_job*>(info->err);
  longjmp(job->jump, 1);
}

// When the file ends, or the compressed data ends at a marker, before the picture does, the
// library only warns and goes on decoding empty data to the size its header claims: a few
// hundred bytes that claim 16000 by 16000 pixels would cost seconds and give a blank picture.
// Data that ends inside the first scan, before its last row of blocks, holds no picture: the
// load fails there. A file that lacks only its end marker, or a progressive one cut after its
// first scan, still loads.
void jpeg_message(j_common_ptr common, int level) {
  jpeg_job* job = reinterpret_cast<jpeg_job*>(common->err);
  int code = common->err->msg_code;
  // A negative level means a warning. Only the early-end warnings are checked here; other messages
  // just pass through.
  if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) &&
      common->is_decompressor) {
    j_decompress_ptr info = reinterpret_cast<j_decompress_ptr>(common);
    // Fails only while the first scan is still being read and at least one row of blocks is still
    // to come.
    if (info->input_scan_number <= 1 && info->total_iMCU_rows > 0 &&
        info->input_iMCU_row + 1 < info->total_iMCU_rows)
      jpeg_fail(common);
  }
  job->message(common, level);
}

// Keeps the library from writing any messages.
void jpeg_quiet(j_common_ptr) {}

int jpeg_run(jpeg_job* job, jpeg_decompress_struct* info, const unsigned char* data, size_t size,
             picture_dib* out, int probe, int* probe_width, int* probe_height) {
  // Any library error lands here. jpeg_work then destroys the decompressor and frees the DIB and
  // row buffer.
  if (setjmp(job->jump)) return 0;
  jpeg_create_decompress(info);
  jpeg_mem_src(info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) return 0;
  if (!side_ok(info->image_width) || !side_ok(info->image_height)) return 0;
  int cmyk = 0;
  switch (info->jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
      // Grey and colour files are decoded straight to 3-byte BGR. That matches the DIB, so no
      // conversion pass is needed.
      info->out_color_space = JCS_EXT_BGR;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      // CMYK and YCCK are decoded as CMYK and turned into BGR below.
      info->out_color_space = JCS_CMYK;
      cmyk = 1;
      break;
    default:
      return 0;
  }
  if (probe) {
    *probe_width = static_cast<int>(info->image_width);
    *probe_height = static_cast<int>(info->image_height);
    return 1;
  }
  jpeg_start_decompress(info);
  int width = static_cast<int>(info->output_width);
  int height = static_cast<int>(info->output_height);
  // Checks the output size and component count again after start. The loops below assume exactly 3
  // or 4 bytes per pixel.
  if (!side_ok(width) || !side_ok(height) || info->output_components != (cmyk ? 4 : 3)) return 0;
  if (!dib_make_24(width, height, out)) return 0;
  if (cmyk) {
    job->row = static_cast<unsigned char*>(malloc(static_cast<size_t>(width) * 4));
    if (!job->row) return 0;
  }
  // Adobe writes CMYK inverted.
  bool inverted = info->saw_Adobe_marker;
  while (info->output_scanline < info->output_height) {
    int y = static_cast<int>(info->output_scanline);
    unsigned char* target = dib_row(out, y);
    JSAMPROW row = cmyk ? job->row : target;
    // Colour rows go straight into the DIB row; CMYK rows go into job->row first.
    if (jpeg_read_scanlines(info, &row, 1) != 1) return 0;
    if (!cmyk) continue;
    for (int x = 0; x < width; x++) {
      int c = job->row[4 * x], m = job->row[4 * x + 1], ye = job->row[4 * x + 2],
          k = job->row[4 * x + 3];
      // When there is no Adobe marker, the samples are flipped so that all the code below sees 255
      // as no ink.
      if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        ye = 255 - ye;
        k = 255 - k;
      }
      // Each channel is scaled by the black value. An Adobe-marked pixel with C 255, M 0, Y 255
      // and K 255 becomes red 255, green 0, blue 255.
      target[3 * x] = static_cast<unsigned char>(ye * k / 255);
      target[3 * x + 1] = static_cast<unsigned char>(m * k / 255);
      target[3 * x + 2] = static_cast<unsigned char>(c * k / 255);
    }
  }
  jpeg_finish_decompress(info);
  return 1;
}

int jpeg_work(const unsigned char* data, size_t size, picture_dib* out, int probe, int* width,
              int* height) {
  memset(out, 0, sizeof *out);
  // Checks the JPEG start marker. The size cap matches the unsigned long length that jpeg_mem_src
  // takes.
  if (!data || size < 4 || size > 0xFFFFFFFFu || data[0] != 0xFF || data[1] != 0xD8) return 0;
  jpeg_decompress_struct info;
  // Zeroed so that jpeg_destroy_decompress has nothing stale to act on when creation never ran.
  memset(&info, 0, sizeof info);
  jpeg_job job;
  memset(&job, 0, sizeof job);
  info.err = jpeg_std_error(&job.error);
  job.error.error_exit = jpeg_fail;
  job.error.output_message = jpeg_quiet;
  job.message = job.error.emit_message;
  // jpeg_message takes over emit_message but still calls the saved handler.
  job.error.emit_message = jpeg_message;
  int result = jpeg_run(&job, &info, data, size, out, probe, width, height);
  jpeg_destroy_decompress(&info);
  free(job.row);
  if (!result) picture_dib_free(out);
  return result;
}

// ---------------------------------------------------------------- files

int kind_of_name(const char* path) {
  // The name is lowered and searched for the extension anywhere in it, not only at the end, so
  // "x.png.txt" counts as PNG. The kind depends on the name alone, not on the file's content.
  if (!path) return PICTURE_NONE;
  char lower[MAX_PATH];
  str_copy(lower, path, sizeof lower);
  CharLowerA(lower);
  if (strstr(lower, ".bmp")) return PICTURE_BMP;
  if (strstr(lower, ".png")) return PICTURE_PNG;
  if (strstr(lower, ".jpg")) return PICTURE_JPEG;
  return PICTURE_NONE;
}

// The first bytes of a file (for the size probes, which need no pixels).
size_t file_head(const char* path, unsigned char* buffer, size_t size) {
  // Returns how many bytes were read, which may be fewer than `size`. 0 means the file could not
  // be opened or read.
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD got = 0;
  if (!ReadFile(file, buffer, static_cast<DWORD>(size), &got, nullptr)) got = 0;
  CloseHandle(file);
  return got;
}

// Built lazily by palette_program and shared by every drawing path; owned by this file until
// palette_program_free.
HPALETTE program_palette;

HPALETTE palette_from_table(const RGBQUAD* table, int count) {
  if (count <= 0 || count > 256) return nullptr;
  // Laid out like LOGPALETTE, with room for up to 256 entries.
  struct {
    WORD version, count;
    PALETTEENTRY entries[256];
  } logical;
  logical.version = 0x300;
  logical.count = static_cast<WORD>(count);
  for (int i = 0; i < count; i++) {
    logical.entries[i].peRed = table[i].rgbRed;
    logical.entries[i].peGreen = table[i].rgbGreen;
    logical.entries[i].peBlue = table[i].rgbBlue;
    logical.entries[i].peFlags = 0;
  }
  return CreatePalette(reinterpret_cast<LOGPALETTE*>(&logical));
}

// The shared body of the three per-format loaders. A path of another kind yields null with zero
// sizes. The palette that came with the bitmap is deleted, so callers get only the HBITMAP.
HBITMAP load_kind(const char* path, HWND owner, int* width, int* height, int kind) {
  if (width) *width = 0;
  if (height) *height = 0;
  if (picture_kind(path) != kind) return nullptr;
  picture_bitmap picture;
  if (!picture_load_bitmap(path, owner, &picture)) return nullptr;
  if (picture.palette) DeleteObject(picture.palette);
  if (width) *width = picture.width;
  if (height) *height = picture.height;
  return picture.bitmap;
}

}  // namespace

// ---------------------------------------------------------------- decoders

void picture_dib_free(picture_dib* dib) {
  // Leaves the DIB zeroed, so freeing it twice does nothing.
  if (!dib) return;
  free(dib->info);
  free(dib->block);
  memset(dib, 0, sizeof *dib);
}

int bmp_decode(const unsigned char* data, size_t size, picture_dib* out) {
  memset(out, 0, sizeof *out);
  bmp_layout layout;
  if (!bmp_check(data, size, &layout, true)) return 0;
  // A header of our own: the file's may be longer, and its size fields are not trusted.
  size_t info_size = sizeof(BITMAPINFOHEADER) + 12 + static_cast<size_t>(layout.colours) * 4;
  BITMAPINFO* info = static_cast<BITMAPINFO*>(calloc(1, info_size));
  void* pixels = malloc(layout.pixels_size ? layout.pixels_size : 1);
  if (!info || !pixels) {
    free(info);
    free(pixels);
    return 0;
  }
  // Takes only the file's first 40 header bytes. Width, height, depth and compression come from
  // the file, with the size fields replaced.
  memcpy(info, data + BMP_FILE_HEADER, sizeof(BITMAPINFOHEADER));
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biSizeImage = static_cast<DWORD>(layout.pixels_size);
  info->bmiHeader.biClrUsed = static_cast<DWORD>(layout.colours);
  info->bmiHeader.biClrImportant = 0;
  unsigned char* after = reinterpret_cast<unsigned char*>(info) + sizeof(BITMAPINFOHEADER);
  if (layout.masks_at) {
    memcpy(after, data + layout.masks_at, 12);
    after += 12;
  }
  memcpy(after, data + layout.table_at, static_cast<size_t>(layout.colours) * 4);
  if (layout.compression == BI_RLE8 || layout.compression == BI_RLE4) {
    // Pixels that the run-length data never reaches stay colour 0.
    memset(pixels, 0, layout.pixels_size);
    bmp_rle_expand(data + layout.pixels_at, size - layout.pixels_at, layout,
                   static_cast<unsigned char*>(pixels));
    // The rows are now plain, so GDI must not treat them as compressed.
    info->bmiHeader.biCompression = BI_RGB;
  } else {
    memcpy(pixels, data + layout.pixels_at, layout.pixels_size);
  }
  out->info = info;
  out->bits = static_cast<unsigned char*>(pixels);
  out->block = pixels;
  out->width = layout.width;
  // biHeight stays negative for top-down files so GDI keeps their row order. Callers get the size
  // as a positive number.
  out->height = layout.height < 0 ? -layout.height : layout.height;
  // picture_dib_to_bitmap reads this count to build a palette from the copied table.
  out->colours = layout.colours;
  return 1;
}

int bmp_size_of(const unsigned char* data, size_t size, int* width, int* height) {
  bmp_layout layout;
  if (!bmp_check(data, size, &layout, false)) return 0;
  *width = layout.width;
  *height = layout.height < 0 ? -layout.height : layout.height;
  return 1;
}

int png_decode(const unsigned char* data, size_t size, COLORREF background, picture_dib* out) {
  // Width and height may be null here because probe mode is off and png_run never writes them.
  return png_work(data, size, background, out, 0, nullptr, nullptr);
}

int png_size_of(const unsigned char* data, size_t size, int* width, int* height) {
  picture_dib none;
  // A throwaway DIB: probe mode never fills it, and png_work clears it either way.
  return png_work(data, size, 0, &none, 1, width, height);
}

int jpeg_decode(const unsigned char* data, size_t size, picture_dib* out) {
  return jpeg_work(data, size, out, 0, nullptr, nullptr);
}

int jpeg_size_of(const unsigned char* data, size_t size, int* width, int* height) {
  picture_dib none;
  // A throwaway DIB: probe mode stops before any DIB is made.
  return jpeg_work(data, size, &none, 1, width, height);
}

// ---------------------------------------------------------------- files

int picture_kind(const char* path) { return kind_of_name(path); }

int picture_is_supported(const char* path) { return kind_of_name(path) != PICTURE_NONE; }

int picture_file_read(const char* path, unsigned char** data, size_t* size) {
  *data = nullptr;
  *size = 0;
  // An empty or missing path fails before any system call.
  if (!path || !*path) return 0;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  LARGE_INTEGER length;
  int ok = 0;
  // An empty file, or one larger than PICTURE_FILE_MAX, is rejected before memory is allocated.
  if (GetFileSizeEx(file, &length) && length.QuadPart > 0 &&
      static_cast<uint64_t>(length.QuadPart) <= PICTURE_FILE_MAX) {
    size_t total = static_cast<size_t>(length.QuadPart);
    unsigned char* buffer = static_cast<unsigned char*>(malloc(total));
    size_t done = 0;
    while (buffer && done < total) {
      DWORD got = 0;
      // Reads in chunks of at most 0x10000000 bytes, so each request fits the DWORD that ReadFile
      // takes.
      DWORD want = total - done > 0x10000000 ? 0x10000000 : static_cast<DWORD>(total - done);
      // A read that returns no bytes ends the loop, and the done == total check then fails the
      // load.
      if (!ReadFile(file, buffer + done, want, &got, nullptr) || got == 0) break;
      done += got;
    }
    // Succeeds only when the whole file was read; the caller frees the buffer.
    if (buffer && done == total) {
      *data = buffer;
      *size = total;
      ok = 1;
    } else {
      free(buffer);
    }
  }
  CloseHandle(file);
  return ok;
}

int picture_file_decode(const char* path, COLORREF background, picture_dib* out) {
  memset(out, 0, sizeof *out);
  int kind = picture_kind(path);
  if (kind == PICTURE_NONE) return 0;
  unsigned char* data;
  size_t size;
  if (!picture_file_read(path, &data, &size)) return 0;
  int result = 0;
  switch (kind) {
    case PICTURE_BMP: result = bmp_decode(data, size, out); break;
    // `background` matters only for PNG, where it shows through transparent pixels.
    case PICTURE_PNG: result = png_decode(data, size, background, out); break;
    case PICTURE_JPEG: result = jpeg_decode(data, size, out); break;
  }
  // Decoders copy what they need, so the file buffer can be freed right away.
  free(data);
  return result;
}

HBITMAP picture_dib_to_bitmap(const picture_dib* dib, HWND owner, HPALETTE* palette) {
  if (palette) *palette = nullptr;
  if (!dib || !dib->info || !dib->bits) return nullptr;
  // With no owner, the device context comes from main_window.
  HWND window = owner ? owner : main_window;
  HDC dc = GetDC(window);
  if (!dc) return nullptr;
  HPALETTE own = nullptr;
  // Only DIBs at 8 bits or less that carry a table get their own palette. Others are mapped
  // through the program palette.
  if (dib->colours > 0 && dib->info->bmiHeader.biBitCount <= 8) {
    const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(
        reinterpret_cast<const unsigned char*>(dib->info) + sizeof(BITMAPINFOHEADER));
    own = palette_from_table(table, dib->colours);
  }
  HPALETTE chosen = own ? own : palette_program();
  // The palette is selected and realized before CreateDIBitmap, so the device-dependent bitmap is
  // built against it.
  HPALETTE old = chosen ? SelectPalette(dc, chosen, FALSE) : nullptr;
  if (chosen) RealizePalette(dc);
  HBITMAP bitmap = CreateDIBitmap(dc, &dib->info->bmiHeader, CBM_INIT, dib->bits, dib->info,
                                  DIB_RGB_COLORS);
  if (old) SelectPalette(dc, old, FALSE);
  ReleaseDC(window, dc);
  // The caller owns the picture's own palette only when it asked for one and the bitmap was
  // created. Otherwise it is deleted here. The program palette is never handed out.
  if (palette && bitmap)
    *palette = own;
  else if (own)
    DeleteObject(own);
  return bitmap;
}

int picture_load_bitmap(const char* path, HWND owner, picture_bitmap* out) {
  memset(out, 0, sizeof *out);
  picture_dib dib;
  // Transparent PNG pixels take the current background colour, because the bitmap has no alpha.
  if (!picture_file_decode(path, colour_rgb(colour_background), &dib)) return 0;
  out->bitmap = picture_dib_to_bitmap(&dib, owner, &out->palette);
  // The sizes are copied before the DIB is freed below.
  out->width = dib.width;
  out->height = dib.height;
  picture_dib_free(&dib);
  if (!out->bitmap) {
    memset(out, 0, sizeof *out);
    return 0;
  }
  return 1;
}

void picture_bitmap_free(picture_bitmap* picture) {
  if (!picture) return;
  if (picture->bitmap) DeleteObject(picture->bitmap);
  if (picture->palette) DeleteObject(picture->palette);
  memset(picture, 0, sizeof *picture);
}

HBITMAP picture_load(const char* path, HWND owner, int* width, int* height) {
  int kind = picture_kind(path);
  // Each kind goes through load_kind, which checks the kind again by name.
  if (kind == PICTURE_BMP) return bmp_file_load(path, owner, width, height);
  if (kind == PICTURE_PNG) return png_load_dib(path, owner, width, height);
  if (kind == PICTURE_JPEG) return jpeg_load_dib(path, owner, width, height);
  if (width) *width = 0;
  if (height) *height = 0;
  return nullptr;
}

HBITMAP bmp_file_load(const char* path, HWND owner, int* width, int* height) {
  return load_kind(path, owner, width, height, PICTURE_BMP);
}

HBITMAP png_load_dib(const char* path, HWND owner, int* width, int* height) {
  return load_kind(path, owner, width, height, PICTURE_PNG);
}

HBITMAP jpeg_load_dib(const char* path, HWND owner, int* width, int* height) {
  return load_kind(path, owner, width, height, PICTURE_JPEG);
}

int bmp_get_size(const char* path, int* width, int* height) {
  unsigned char head[BMP_FILE_HEADER + BMP_INFO_HEADER];
  size_t got = file_head(path, head, sizeof head);
  // 26 bytes reach the end of the width and height fields. The values are returned as read, sign
  // included, with none of bmp_check's tests.
  if (got < 26 || head[0] != 'B' || head[1] != 'M') return 0;
  *width = static_cast<int32_t>(read32(head + 18));
  *height = static_cast<int32_t>(read32(head + 22));
  return 1;
}

int picture_get_size(const char* path, int* width, int* height) {
  *width = *height = 0;
  int kind = picture_kind(path);
  if (kind == PICTURE_BMP) {
    // Enough for the largest header accepted plus the 12 mask bytes, so bmp_size_of in probe mode
    // can check all it needs.
    unsigned char head[BMP_FILE_HEADER + BMP_INFO_HEADER_MAX + 12];
    size_t got = file_head(path, head, sizeof head);
    // A short read leaves `got` small, and bmp_check then rejects the file.
    return bmp_size_of(head, got, width, height);
  }
  if (kind != PICTURE_PNG && kind != PICTURE_JPEG) return 0;
  // The header of a PNG or JPEG file may come after chunks or markers of any size.
  unsigned char* data;
  size_t size;
  if (!picture_file_read(path, &data, &size)) return 0;
  // Both probes stop at the header, so no pixels are decoded.
  int result = kind == PICTURE_PNG ? png_size_of(data, size, width, height)
                                   : jpeg_size_of(data, size, width, height);
  free(data);
  return result;
}

// ---------------------------------------------------------------- fitting and frames

int picture_fit_rect(int width, int height, const RECT* frame, int* left, int* top, int* w,
                     int* h) {
  // Only shrinks, keeping the aspect ratio, and centres the result. An 800 by 600 picture in a 400
  // by 400 frame becomes 400 by 300 at a top offset of 50.
  int frame_width = frame->right - frame->left;
  int frame_height = frame->bottom - frame->top;
  int64_t draw_width = width, draw_height = height;
  int scaled = 0;
  if (draw_width > frame_width || draw_height > frame_height) {
    scaled = 1;
    // The > 0 checks guard the divisions. A zero-width frame scales the picture down to zero.
    if (draw_width > frame_width && draw_width > 0) {
      draw_height = draw_height * frame_width / draw_width;
      draw_width = frame_width;
    }
    // The second pass handles pictures that are still too tall after fitting the width.
    if (draw_height > frame_height && draw_height > 0) {
      draw_width = draw_width * frame_height / draw_height;
      draw_height = frame_height;
    }
  }
  *w = static_cast<int>(draw_width);
  *h = static_cast<int>(draw_height);
  *left = frame->left + (frame_width - *w) / 2;
  *top = frame->top + (frame_height - *h) / 2;
  // 1 means the caller must stretch the picture. 0 means it can be copied at its own size.
  return scaled;
}

void picture_frame_draw(HDC dc, const RECT* rect) {
  // Shadow on the left and top, highlight on the right and bottom, which gives a sunken edge.
  HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HGDIOBJ old = SelectObject(dc, shadow);
  MoveToEx(dc, rect->left, rect->bottom - 1, nullptr);
  LineTo(dc, rect->left, rect->top);
  LineTo(dc, rect->right - 1, rect->top);
  SelectObject(dc, light);
  LineTo(dc, rect->right - 1, rect->bottom - 1);
  LineTo(dc, rect->left, rect->bottom - 1);
  // The old pen goes back before the two pens are deleted, because a selected pen cannot be
  // deleted.
  SelectObject(dc, old);
  DeleteObject(shadow);
  DeleteObject(light);
}

void picture_paint_in_dialog(HWND dialog, int control, HBITMAP picture, int width, int height) {
  HWND frame_control = GetDlgItem(dialog, control);
  if (!frame_control) return;
  RECT frame;
  GetWindowRect(frame_control, &frame);
  // Turns the control's screen rectangle into dialog client coordinates. Both corners are mapped
  // as two points.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&frame), 2);
  HDC dc = GetDC(dialog);
  if (!dc) return;
  // The clip region and palette set below are undone by RestoreDC before the frame is drawn.
  int saved = SaveDC(dc);
  IntersectClipRect(dc, frame.left, frame.top, frame.right, frame.bottom);
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  FillRect(dc, &frame, face);
  HPALETTE palette = palette_program();
  if (palette) {
    SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
  }
  if (picture) {
    // The picture is fitted one pixel inside the frame so the frame lines are not drawn over it.
    RECT inner = {frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1};
    int left, top, w, h;
    int scaled = picture_fit_rect(width, height, &inner, &left, &top, &w, &h);
    HDC memory = CreateCompatibleDC(dc);
    if (memory) {
      HGDIOBJ old = SelectObject(memory, picture);
      if (scaled) {
        // COLORONCOLOR drops rows and columns when shrinking instead of blending them.
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchBlt(dc, left, top, w, h, memory, 0, 0, width, height, SRCCOPY);
      } else {
        BitBlt(dc, left, top, w, h, memory, 0, 0, SRCCOPY);
      }
      SelectObject(memory, old);
      DeleteDC(memory);
    }
  }
  RestoreDC(dc, saved);
  // If the dialog has control 132, the frame is drawn around that control's rectangle instead of
  // the picture's own frame.
  HWND around = GetDlgItem(dialog, 132);
  if (around) {
    RECT r;
    GetWindowRect(around, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    picture_frame_draw(dc, &r);
  } else {
    picture_frame_draw(dc, &frame);
  }
  ReleaseDC(dialog, dc);
}

// ---------------------------------------------------------------- palette

HPALETTE palette_program() {
  // Once built, the palette is cached. Later calls return the same handle until
  // palette_program_free.
  if (program_palette) return program_palette;
  struct {
    WORD version, count;
    PALETTEENTRY entries[256];
  } logical;
  logical.version = 0x300;
  int n = 0;
  // The program's own colours come first, followed by a 6 x 6 x 6 cube of 216 colours.
  for (int i = 0; i < PALETTE_COLOURS; i++, n++) {
    COLORREF c = colour_rgb(i);
    logical.entries[n] = {GetRValue(c), GetGValue(c), GetBValue(c), 0};
  }
  for (int r = 0; r < 6; r++)
    for (int g = 0; g < 6; g++)
      for (int b = 0; b < 6; b++, n++)
        logical.entries[n] = {static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51),
                              static_cast<BYTE>(b * 51), 0};
  logical.count = static_cast<WORD>(n);
  program_palette = CreatePalette(reinterpret_cast<LOGPALETTE*>(&logical));
  return program_palette;
}

void palette_program_free() {
  if (program_palette) DeleteObject(program_palette);
  // Cleared so that the next palette_program call builds a new palette.
  program_palette = nullptr;
}

void palette_realize(HWND window) {
  // Skips handles that are null or no longer refer to a window.
  if (!window || !IsWindow(window)) return;
  HPALETTE palette = palette_program();
  if (!palette) return;
  HDC dc = GetDC(window);
  if (!dc) return;
  SelectPalette(dc, palette, FALSE);
  RealizePalette(dc);
  ReleaseDC(window, dc);
}

void palette_realize_all() {
  if (!main_window) return;
  palette_realize(main_window);
  // Covers the main window and every visible window in window_list that is not minimized.
  for (window_rec* rec = window_list; rec; rec = rec->next)
    if (rec->hwnd && IsWindowVisible(rec->hwnd) && !IsIconic(rec->hwnd)) palette_realize(rec->hwnd);
  // The bars are realized only when a background picture is set for them.
  if (bar_background_is_set(BAR_TOOLBAR) || bar_background_is_set(BAR_TOOLBUTTONS))
    palette_realize(toolbar_window());
  if (bar_background_is_set(BAR_SWITCHBAR)) palette_realize(switchbar_window());
}
