// Text marking: the copied span with and without control codes, and the file checksum.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "script/crc32.h"
#include "core/line_list.h"
#include "core/window_rec.h"
#include "ui/text_mark.h"

namespace {

// A window record whose buffer holds the given pieces; each piece has its line id.
struct marked_buffer {
  window_rec rec = {};
  void add(const char* text, int id, int indent = 0) {
    rec.lines = line_list_insert(rec.lines, text, LINE_APPEND, 0);
    rec.lines->prev->w2 = id;
    rec.lines->prev->w4 = indent;
    rec.line_count++;
  }
  ~marked_buffer() { line_list_free(rec.lines); }
};

std::string span(const marked_buffer& buffer, int l1, int o1, int l2, int o2, int keep) {
  return text_mark_span(&buffer.rec, {l1, o1}, {l2, o2}, keep);
}

}  // namespace

TEST(TextMarkSpan, PartsLinesAndCodes) {
  marked_buffer buffer;
  buffer.add("first \x03" "4red\x03 line", 1);
  buffer.add("second \x02" "bold\x02 line", 2);
  buffer.add("a long wrapped ", 3);
  buffer.add("  line goes on", 3, 2);
  buffer.add("\x03" "4,01" "12 apples", 4);
  struct row {
    int l1, o1, l2, o2, keep;
    const char* copied;
  };
  const row rows[] = {
      // Two separate lines join with a line break; the codes go without Ctrl.
      {0, 0, 1, 21, 0, "first red line\r\nsecond bold line"},
      {1, 21, 0, 0, 0, "first red line\r\nsecond bold line"},
      {0, 0, 1, 21, 1, "first \x03" "4red\x03 line\r\nsecond \x02" "bold\x02 line"},
      // The pieces of one wrapped line follow each other, the indent left out.
      {2, 7, 3, 6, 0, "wrapped line"},
      // From the middle of a coloured word, the colour comes first and is closed at the end.
      {0, 9, 0, 10, 1, "\x03" "4e\x0f"},
      {0, 9, 0, 10, 0, "e"},
      // A part beginning with a digit inside colour 4 on 1 writes the background with two.
      {4, 5, 4, 7, 1, "\x03" "4,01" "12\x0f"},
      // A click without a drag copies nothing.
      {1, 3, 1, 3, 1, ""},
      {-1, 0, 1, 3, 0, ""},
  };
  for (const row& r : rows)
    EXPECT_EQ(span(buffer, r.l1, r.o1, r.l2, r.o2, r.keep), r.copied)
        << r.l1 << "," << r.o1 << " " << r.l2 << "," << r.o2 << " keep " << r.keep;
}

TEST(TextMarkCrc, FileChecksum) {
  char folder[MAX_PATH], path[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  GetTempFileNameA(folder, "crc", 0, path);
  unsigned long crc = 1;
  EXPECT_EQ(crc32_of_file(path, &crc), 1);
  EXPECT_EQ(crc, 0ul);
  FILE* file = std::fopen(path, "wb");
  std::fputs("abc", file);
  std::fclose(file);
  EXPECT_EQ(crc32_of_file(path, &crc), 1);
  EXPECT_EQ(crc, 0x352441C2ul);
  DeleteFileA(path);
  crc = 1;
  EXPECT_EQ(crc32_of_file(path, &crc), 0);
  EXPECT_EQ(crc, 0ul);
}
