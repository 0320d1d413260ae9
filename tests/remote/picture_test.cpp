// Picture windows: the bounds put on what scripts give the drawing commands, the file name
// /drawsave writes, and the control-code renderer with its measurer ($width, $height).
#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "remote/picture.h"
#include "script/eval_fixture.h"
#include "ui/colours.h"
#include "ui/mouse.h"

namespace {

TEST(PictureArguments, NumbersAreBounded) {
  struct number_case {
    const char* word;
    long low, high;
    int ok;
    long value;
  } cases[] = {
      {"10", -DRAW_COORD_MAX, DRAW_COORD_MAX, 1, 10},
      {"-16777216", -DRAW_COORD_MAX, DRAW_COORD_MAX, 1, -16777216},
      {"16777217", -DRAW_COORD_MAX, DRAW_COORD_MAX, 0, 0},
      {"99999999999999999999999", -DRAW_COORD_MAX, DRAW_COORD_MAX, 0, 0},
      {"12.7", -DRAW_COORD_MAX, DRAW_COORD_MAX, 1, 12},
      {"abc", -DRAW_COORD_MAX, DRAW_COORD_MAX, 0, 0},
      {"", -DRAW_COORD_MAX, DRAW_COORD_MAX, 0, 0},
      {"-1", 0, DRAW_COORD_MAX, 0, 0},   // a size is never negative
  };
  for (const number_case& c : cases) {
    long value = 0;
    EXPECT_EQ(draw_number_parse(c.word, c.low, c.high, &value), c.ok) << c.word;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.word;
    }
  }
  EXPECT_EQ(draw_number_parse(nullptr, 0, 1, nullptr), 0);
}

TEST(PictureArguments, PaletteColoursDropTheSignAndWrap) {
  struct colour_case {
    const char* word;
    int rgb;
    int ok;
    COLORREF expected;
  } cases[] = {
      {"3", 0, 1, colour_rgb(3)},
      {"-3", 0, 1, colour_rgb(3)},
      {"19", 0, 1, colour_rgb(3)},
      {"-19", 0, 1, colour_rgb(3)},
      {"0", 0, 1, colour_rgb(0)},
      {"4294967295", 0, 1, colour_rgb(15)},
      {"255", 1, 1, RGB(255, 0, 0)},
      {"16711680", 1, 1, RGB(0, 0, 255)},
      {"33554687", 1, 1, RGB(255, 0, 0)},   // bits above 24 dropped
      {"-1", 1, 0, 0},
      {"red", 0, 0, 0},
  };
  for (const colour_case& c : cases) {
    COLORREF colour = 0xDEADBEEF;
    EXPECT_EQ(draw_colour_parse(c.word, c.rgb, &colour), c.ok) << c.word;
    if (c.ok) {
      EXPECT_EQ(colour, c.expected) << c.word;
    }
  }
}

TEST(PictureArguments, PenAndBitmapSizes) {
  EXPECT_EQ(draw_pen_size(-5), 1);
  EXPECT_EQ(draw_pen_size(0), 1);
  EXPECT_EQ(draw_pen_size(7), 7);
  EXPECT_EQ(draw_pen_size(4096), 4096);
  EXPECT_EQ(draw_pen_size(1000000), DRAW_PEN_MAX);
  struct size_case {
    long w, h;
    int out_w, out_h;
  } sizes[] = {
      {640, 480, 640, 480},
      {0, -3, 1, 1},
      {100000, 20, DRAW_SIDE_MAX, 20},
      {16384, 16384, 16384, 4096},   // held to the area bound
      {2000000000L, 2000000000L, 16384, 4096},
  };
  for (const size_case& c : sizes) {
    int w = 0, h = 0;
    draw_bitmap_size(c.w, c.h, &w, &h);
    EXPECT_EQ(w, c.out_w) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.out_h) << c.w << "x" << c.h;
    EXPECT_LE(static_cast<long long>(w) * h, DRAW_AREA_MAX);
  }
}

TEST(PictureArguments, SavePathIsTheNamedFile) {
  std::string folder = path_absolute("");
  struct save_case {
    const char* name;
    int ok;
    std::string path;
  } cases[] = {
      {"C:\\pics\\out", 1, "C:\\pics\\out.bmp"},
      {"C:\\pics\\out.bmp", 1, "C:\\pics\\out.bmp"},
      {"C:\\pics.d\\out", 1, "C:\\pics.d\\out.bmp"},   // a dot in a folder is no extension
      {"C:\\pics\\out.png", 1, "C:\\pics\\out.png"},
      {"out", 1, folder + "out.bmp"},
      {"C:\\pics\\", 0, ""},
      {"", 0, ""},
  };
  for (const save_case& c : cases) {
    char out[MAX_PATH] = "x";
    EXPECT_EQ(draw_save_path(c.name, out, sizeof out), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(std::string(out), c.path);
    }
  }
  // A name too long to take ".bmp" is refused, never cut to another file's name.
  std::string name = "C:\\" + std::string(MAX_PATH - 6, 'a');
  char out[MAX_PATH];
  EXPECT_EQ(draw_save_path(name.c_str(), out, sizeof out), 0);
  name.resize(MAX_PATH - 8);
  EXPECT_EQ(draw_save_path(name.c_str(), out, sizeof out), 1);
  EXPECT_EQ(std::string(out), name + ".bmp");
}

TEST(PictureMeasure, CodesTakeNoWidthAndBoldMeasuresBold) {
  int height = 0;
  int plain = draw_measure_text("Arial", 12, 0, "Hello world", 0, &height);
  ASSERT_GT(plain, 0);
  EXPECT_GT(height, 0);
  EXPECT_EQ(draw_measure_text("Arial", 12, 0, "\x03" "4,5Hello\x0f \x1fworld\x1f\x16", 0, nullptr), plain);
  EXPECT_EQ(draw_measure_text("Arial", 12, 0, "Hello", 0, nullptr) +
                draw_measure_text("Arial", 12, 0, " world", 0, nullptr),
            plain);
  int bold = draw_measure_text("Arial", 12, 1, "Hello world", 0, nullptr);
  EXPECT_GE(bold, plain);
  // Code 2 turns a bold start normal again.
  EXPECT_EQ(draw_measure_text("Arial", 12, 1, "\x02Hello world", 0, nullptr), plain);
  EXPECT_EQ(draw_measure_text("Arial", 12, 0, "", 0, nullptr), 0);
  EXPECT_EQ(draw_measure_text("Arial", 0, 0, "x", 0, nullptr), -1);
  EXPECT_EQ(draw_measure_text("Arial", DRAW_FONT_SIZE_MAX + 1, 0, "x", 0, nullptr), -1);
}

class PictureIdentifiers : public EvalFixture {};

TEST_F(PictureIdentifiers, WidthAndHeight) {
  int height = 0;
  int width = draw_measure_text("Arial", 10, 0, "abc", 0, &height);
  EXPECT_EQ(eval("$width(abc,Arial,10)").text, std::to_string(width));
  EXPECT_EQ(eval("$height(abc,Arial,10)").text, std::to_string(height));
  int bold = draw_measure_text("Arial", 10, 1, "abc", 0, nullptr);
  EXPECT_EQ(eval("$width(abc,Arial,10,1)").text, std::to_string(bold));
  EXPECT_EQ(eval("$width(abc,Arial,10,1,1)").text, std::to_string(bold));
  EXPECT_EQ(eval("$width(abc,Arial,0)").result, 0);
  EXPECT_EQ(eval("$getdot(@nowhere,1,1)").result, 0);
}

// $wrap breaks at blanks where the next word would pass the width, and inside a word that
// is wider than a line by itself; N = 0 counts the lines.
TEST_F(PictureIdentifiers, WrapBreaksAtTheWidth) {
  int word = draw_measure_text("Arial", 10, 0, "alpha beta", 0, nullptr);
  int width = word;
  struct wrap_case {
    const char* text;
    int width;
    std::vector<std::string> lines;
  } cases[] = {
      {"alpha beta gamma", width, {"alpha beta", "gamma"}},
      {"  alpha beta  ", width, {"alpha beta"}},
      {"alpha \x1f" "beta\x1f gamma", width, {"alpha \x1f" "beta\x1f", "gamma"}},
      {"", width, {}},
  };
  for (const wrap_case& c : cases) {
    int count = draw_wrap_text("Arial", 10, 0, c.text, c.width, 0, nullptr, 0);
    EXPECT_EQ(count, (int)c.lines.size()) << c.text;
    for (size_t i = 0; i < c.lines.size(); i++) {
      char line[128];
      draw_wrap_text("Arial", 10, 0, c.text, c.width, (int)i + 1, line, sizeof line);
      EXPECT_EQ(std::string(line), c.lines[i]) << c.text;
    }
  }
  // A word wider than the line is cut into pieces that each fit, none empty.
  int one = draw_measure_text("Arial", 10, 0, "w", 0, nullptr);
  int pieces = draw_wrap_text("Arial", 10, 0, "wwwwwwwwww", one * 3 + 1, 0, nullptr, 0);
  EXPECT_EQ(pieces, 4);
  EXPECT_EQ(draw_wrap_text("Arial", 10, 0, "wwww", 1, 0, nullptr, 0), 4);
  // Through the identifier, with and without the bold switch.
  EXPECT_EQ(eval("$wrap(alpha beta gamma,Arial,10," + std::to_string(width) + ",0)").text, "2");
  EXPECT_EQ(eval("$wrap(alpha beta gamma,Arial,10," + std::to_string(width) + ",2)").text, "gamma");
  EXPECT_EQ(eval("$wrap(alpha beta gamma,Arial,10," + std::to_string(width) + ",0,3)").text, "");
  EXPECT_EQ(eval("$wrap(a,Arial,0,10,1)").result, 0);
  EXPECT_EQ(eval("$wrap(a,Arial,10,10)").result, 0);
  EXPECT_EQ(eval("$click(@nowhere,0)").result, 0);
}

// The click list of a picture window keeps the newest MOUSE_CLICKS_MAX clicks.
TEST(PictureClicks, TheListKeepsTheNewestClicks) {
  window_rec rec = {};
  for (int i = 0; i < MOUSE_CLICKS_MAX + 5; i++) mouse_click_record(&rec, i, -i);
  int count = 0;
  for (line_list* l = rec.click_list; l; l = l->next) count++;
  EXPECT_EQ(count, MOUSE_CLICKS_MAX);
  EXPECT_STREQ(rec.click_list->text, "5 -5");
  line_list_free(rec.click_list);
}

// The renderer against its measurer on a memory bitmap: the text ends where the measurer
// says, a background code paints its cell, and a transparent run leaves the area alone.
class PictureRenderer : public ::testing::Test {
 protected:
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old_bitmap = nullptr;
  HFONT font = nullptr;
  HGDIOBJ old_font = nullptr;
  static constexpr int W = 400, H = 40;

  void SetUp() override {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, W, H);
    ReleaseDC(nullptr, screen);
    old_bitmap = SelectObject(dc, bitmap);
    RECT all = {0, 0, W, H};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    font = draw_font_create("Arial", 12, 0);
    old_font = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
  }
  void TearDown() override {
    SelectObject(dc, old_font);
    SelectObject(dc, old_bitmap);
    DeleteObject(font);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  int draw(const char* text, COLORREF background, int opaque) {
    draw_text_context context = {dc, font, CLR_INVALID, CLR_INVALID};
    draw_text_style style = {RGB(0, 0, 0), background, opaque, 0, text_font_line_height(font), nullptr};
    draw_text_state state;
    draw_text_state_reset(&state);
    int x = draw_control_code_line(&context, font, 5, 2, text, static_cast<int>(strlen(text)), &style,
                                   &state);
    SelectObject(dc, font);
    return x;
  }
  int measured(const char* text) {
    text_measure measure;
    text_measure_begin_font(font, 0, &measure);
    return text_measure_width(&measure, text, static_cast<int>(strlen(text)));
  }
};

TEST_F(PictureRenderer, EndsWhereTheMeasurerSays) {
  const char* texts[] = {"plain text", "\x02" "bold\x02 and \x1funder\x1f", "\x03" "4,2red on blue\x0f rest",
                         "\x16reversed\x16 x"};
  for (const char* text : texts) EXPECT_EQ(draw(text, RGB(255, 255, 255), 0) - 5, measured(text)) << text;
}

TEST_F(PictureRenderer, BackgroundCodesPaintTheirCellsOnly) {
  // Blanks with a palette background: the cell takes that colour.
  int end = draw("\x03" "1,4    ", RGB(255, 255, 255), 0);
  EXPECT_EQ(GetPixel(dc, 6, 3), colour_rgb(4));
  EXPECT_EQ(GetPixel(dc, end + 2, 3), RGB(255, 255, 255));
  // Blanks without one leave a transparent area as it was; an opaque style paints them.
  RECT all = {0, 0, W, H};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  draw("    ", RGB(0, 255, 0), 0);
  EXPECT_EQ(GetPixel(dc, 6, 3), RGB(255, 255, 255));
  draw("    ", RGB(0, 255, 0), 1);
  EXPECT_EQ(GetPixel(dc, 6, 3), RGB(0, 255, 0));
}

}  // namespace
