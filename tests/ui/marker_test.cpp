// Line marker: its settings, its placing once per departure from a window, trimming, and
// the drawn rule.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/app.h"
#include "core/settings.h"
#include "core/window_rec.h"
#include "core/window_fixture.h"
#include "core/window_text.h"
#include "ui/colours.h"
#include "ui/marker.h"
#include "ui/picture_files.h"

using namespace picture_files;

// show is 1 only for "on", in any case. A size outside 1 to 20 falls back to 3, and a colour
// outside 0 to 15 falls back to 4. method takes 0 or 1 and any other text gives 0, yet a missing
// method gives the default 1.
TEST(MarkerSettings, StoredTextsOutOfRangeTakeTheirDefaults) {
  struct Case {
    const char* show;
    const char* size;
    const char* colour;
    const char* method;
    int expect_show, expect_size, expect_colour, expect_method;
  };
  const std::vector<Case> cases = {
      {"on", "5", "12", "0", 1, 5, 12, 0},
      {"ON", "20", "0", "1", 1, 20, 0, 1},
      {"off", "0", "16", "2", 0, 3, 4, 0},
      {"yes", "25", "-1", "x", 0, 3, 4, 0},
      {nullptr, nullptr, nullptr, nullptr, 0, 3, 4, 1},   // missing: the defaults
  };
  for (const Case& c : cases) {
    marker_settings out;
    marker_settings_parse(c.show, c.size, c.colour, c.method, &out);
    EXPECT_EQ(out.show, c.expect_show) << (c.show ? c.show : "-");
    EXPECT_EQ(out.size, c.expect_size) << (c.size ? c.size : "-");
    EXPECT_EQ(out.colour, c.expect_colour) << (c.colour ? c.colour : "-");
    EXPECT_EQ(out.method, c.expect_method) << (c.method ? c.method : "-");
  }
}

namespace {

class MarkerTest : public MdiFixture {
 protected:
  marker_settings saved;
  int buffer_size;
  char separator[TEXT_MAX];
  HWND saved_active, saved_app;
  // Every test starts with the marker shown and in method 1, where it moves. line_separator is
  // emptied here and put back in TearDown.
  void SetUp() override {
    MdiFixture::SetUp();
    saved = marker_options;
    buffer_size = option_get(OPT_BUFFER_SIZE);
    str_copy(separator, line_separator, sizeof separator);
    line_separator[0] = 0;
    saved_active = active_window;
    saved_app = app_active;
    marker_options.show = 1;
    marker_options.method = 1;
  }
  void TearDown() override {
    marker_options = saved;
    option_set(OPT_BUFFER_SIZE, buffer_size);
    str_copy(line_separator, separator, sizeof line_separator);
    active_window = saved_active;
    app_active = saved_app;
    MdiFixture::TearDown();
  }
  // Gives the record a 400 by 300 text rectangle. Returns null, after a failed expectation, when
  // no record is found.
  window_rec* make(const char* name, int type) {
    HWND window = window_create(name, type, 0, 0);
    EXPECT_NE(window, nullptr);
    window_rec* rec = window_find_by_hwnd(window);
    if (rec) rec->text_rect = {0, 0, 400, 300};
    return rec;
  }
  // The buffer as texts, the marker shown as "--".
  static std::string lines(const window_rec* rec) {
    std::string out;
    for (const line_list* node = rec->lines; node; node = node->next) {
      if (!out.empty()) out += "|";
      // The marker is recognised by its kind in w8, not by its text.
      out += node->w8 == LINE_KIND_MARKER ? "--" : node->text;
    }
    return out;
  }
  // The user looks at the window (or at another one).
  void look_at(HWND window) {
    app_active = main_window;
    active_window = window;
    // With a null window only the active window is cleared, and no visit is reported.
    if (window) marker_window_seen(window);
  }
  // Only the active window is cleared; app_active stays set.
  void look_away() { active_window = nullptr; }
};

}  // namespace

TEST_F(MarkerTest, PlacedOncePerDepartureBeforeTheFirstNewLine) {
  window_rec* rec = make("#read", WINDOW_CHANNEL);
  ASSERT_NE(rec, nullptr);
  look_at(rec->hwnd);
  window_print(rec->hwnd, "seen", 1);
  EXPECT_EQ(lines(rec), "seen");   // not while the user looks at it

  look_away();
  window_print(rec->hwnd, "one", 1);
  window_print(rec->hwnd, "two", 1);
  // After leaving, the first new line gets the marker ahead of it, and the second gets no further
  // marker.
  EXPECT_EQ(lines(rec), "seen|--|one|two");
  ASSERT_NE(marker_line_find(rec), nullptr);
  // The marker line's tag is colour_background.
  EXPECT_EQ(marker_line_find(rec)->tag, colour_background);

  // Back and away again: the marker moves before the next new line, and only once.
  look_at(rec->hwnd);
  look_away();
  window_print(rec->hwnd, "three", 1);
  window_print(rec->hwnd, "four", 1);
  // The earlier marker is gone, not kept alongside, so a window holds one marker.
  EXPECT_EQ(lines(rec), "seen|one|two|--|three|four");
  // A visit without new lines in between changes nothing either.
  look_at(rec->hwnd);
  look_away();
  look_at(rec->hwnd);
  look_away();
  window_print(rec->hwnd, "five", 1);
  EXPECT_EQ(lines(rec), "seen|one|two|three|four|--|five");

  // Method 0: the marker stays where it was first placed.
  marker_options.method = 0;
  look_at(rec->hwnd);
  look_away();
  window_print(rec->hwnd, "six", 1);
  EXPECT_EQ(lines(rec), "seen|one|two|three|four|--|five|six");

  // The application not being active counts as away too.
  marker_options.method = 1;
  look_at(rec->hwnd);
  // The window stays active but the application doesn't, and that alone places a marker.
  app_active = nullptr;
  window_print(rec->hwnd, "seven", 1);
  EXPECT_EQ(lines(rec), "seen|one|two|three|four|five|six|--|seven");

  // Hidden: no marker is placed at all.
  marker_options.show = 0;
  look_at(rec->hwnd);
  look_away();
  window_print(rec->hwnd, "eight", 1);
  EXPECT_EQ(lines(rec), "seen|one|two|three|four|five|six|--|seven|eight");
}

TEST_F(MarkerTest, OnlyTextWindowsThatTakeItAndTrimmingKeepsItOnTop) {
  window_rec* custom = make("@plain", WINDOW_CUSTOM);
  ASSERT_NE(custom, nullptr);
  look_away();
  window_print(custom->hwnd, "x", 1);
  EXPECT_EQ(marker_line_find(custom), nullptr);   // made without the marker switch

  window_rec* rec = make("#long", WINDOW_CHANNEL);
  ASSERT_NE(rec, nullptr);
  option_set(OPT_BUFFER_SIZE, 200);
  window_print(rec->hwnd, "first", 1);
  // A channel window that was never looked at gets the marker ahead of its first line.
  EXPECT_EQ(lines(rec), "--|first");
  for (int i = 0; i < 250; i++) window_print(rec->hwnd, ("x" + std::to_string(i)).c_str(), 1);
  // Trimming past the marker keeps it as the oldest line.
  EXPECT_EQ(rec->line_count, 200);
  EXPECT_EQ(rec->lines->w8, LINE_KIND_MARKER);
  // 251 lines follow the marker: first and x0 to x249. The 199 newest, x51 to x249, remain, with
  // the marker as the 200th line.
  EXPECT_STREQ(rec->lines->next->text, "x51");   // the marker and the 199 newest lines
}

// The rule is min(size, line height minus 2) rows tall, centred by rounding down. Size 3 in 16
// rows starts at (16-3)/2 = 6 and ends at 9. Size 20 in 16 is cut to 14 rows, 1 to 15. Size 1 in
// 10 covers row 4 only.
TEST_F(MarkerTest, TheRuleIsCentredInItsLineAtMostTheLineHeightMinusTwo) {
  window_rec* rec = make("#draw", WINDOW_CHANNEL);
  ASSERT_NE(rec, nullptr);
  struct Case {
    int size, line_height, top, bottom;   // the rows the rule covers
  };
  const std::vector<Case> cases = {{3, 16, 6, 9}, {20, 16, 1, 15}, {1, 10, 4, 5}};
  marker_options.colour = 4;
  for (const Case& c : cases) {
    marker_options.size = c.size;
    surface line(50, c.line_height);
    RECT r = {0, 0, 50, c.line_height};
    marker_draw(rec->hwnd, line.dc, &r);
    for (int y = 0; y < c.line_height; y++) {
      COLORREF expected = y >= c.top && y < c.bottom ? colour_rgb(4) : colour_rgb(colour_background);
      // Only the middle column is sampled, and every row outside the rule must stay the background
      // colour.
      EXPECT_EQ(line.at(25, y), expected) << "size " << c.size << " row " << y;
    }
  }
}

TEST_F(MarkerTest, DialogShowsTheSettingsOkSavesThemCancelDropsANewPicture) {
  // By the checks that follow, the fields are show off, size 7, colour 9, method 0 and no picture.
  marker_options = {0, 7, 9, 0, ""};
  std::string picture =
      temp_file("marker rule.bmp", bmp_halves(4, 4, RGB(0, 0, 255), RGB(0, 0, 255)));
  ini_set("marker", "picture", picture.c_str());
  str_copy(marker_options.picture, picture.c_str(), MAX_PATH);
  HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(615), main_window,
                                   marker_dialog_proc, 0);
  ASSERT_NE(dialog, nullptr);
  // 101 holds the show switch and 105 the method. 102 lists the 16 colours, 103 lists the 20 sizes
  // at index size minus 1, and 104 shows the picture's file name without its folder.
  EXPECT_EQ(IsDlgButtonChecked(dialog, 101), static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dialog, 105), static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(SendDlgItemMessageA(dialog, 102, CB_GETCOUNT, 0, 0), 16);
  EXPECT_EQ(SendDlgItemMessageA(dialog, 102, CB_GETCURSEL, 0, 0), 9);
  char text[64] = "";
  SendDlgItemMessageA(dialog, 102, CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "color 3");
  EXPECT_EQ(SendDlgItemMessageA(dialog, 103, CB_GETCOUNT, 0, 0), 20);
  EXPECT_EQ(SendDlgItemMessageA(dialog, 103, CB_GETCURSEL, 0, 0), 6);   // size 7
  GetDlgItemTextA(dialog, 104, text, sizeof text);
  EXPECT_EQ(text, picture.substr(picture.find_last_of("\\/") + 1));   // the name alone

  // OK: what the controls show is kept and written.
  CheckDlgButton(dialog, 101, BST_CHECKED);
  CheckDlgButton(dialog, 105, BST_CHECKED);
  SendDlgItemMessageA(dialog, 102, CB_SETCURSEL, 12, 0);
  SendDlgItemMessageA(dialog, 103, CB_SETCURSEL, 19, 0);
  // OK copies each control's state into marker_options and writes all five values under [marker],
  // with show as "on".
  SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(marker_options.show, 1);
  EXPECT_EQ(marker_options.method, 1);
  EXPECT_EQ(marker_options.colour, 12);
  EXPECT_EQ(marker_options.size, 20);
  EXPECT_EQ(ini_get("marker", "show"), "on");
  EXPECT_EQ(ini_get("marker", "size"), "20");
  EXPECT_EQ(ini_get("marker", "colour"), "12");
  EXPECT_EQ(ini_get("marker", "method"), "1");
  EXPECT_EQ(ini_get("marker", "picture"), picture);
  DestroyWindow(dialog);

  // Cancel: a picture chosen meanwhile is dropped for the one stored; nothing is written.
  dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(615), main_window,
                              marker_dialog_proc, 0);
  ASSERT_NE(dialog, nullptr);
  str_copy(marker_options.picture, "C:\\elsewhere\\other.png", MAX_PATH);
  CheckDlgButton(dialog, 101, BST_UNCHECKED);
  // Unchecking 101 before Cancel has no effect: show stays 1, and [marker] keeps what the OK above
  // wrote.
  SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(std::string(marker_options.picture), picture);
  EXPECT_EQ(marker_options.show, 1);
  EXPECT_EQ(ini_get("marker", "show"), "on");
  DestroyWindow(dialog);
  // The loaded picture is released before its file is deleted.
  marker_picture_free();
  DeleteFileA(picture.c_str());
}
