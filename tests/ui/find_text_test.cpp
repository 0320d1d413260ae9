// Find Text in a window: the search walks the display lines from the scroll position,
// ignoring case and control codes, and scrolls to the line it finds.
#include <gtest/gtest.h>

#include <string>

#include "core/window_rec.h"
#include "core/window_fixture.h"
#include "core/window_text.h"
#include "ui/find_text.h"

class FindTextWindow : public MdiFixture {
 protected:
  void TearDown() override {
    find_text_last[0] = 0;
    MdiFixture::TearDown();
  }
  static void find(const char* text) { str_copy(find_text_last, text, sizeof find_text_last); }
};

TEST_F(FindTextWindow, FindsBothWaysAndScrollsToTheLine) {
  HWND window = window_create("@find", WINDOW_CUSTOM, 0, 0);
  ASSERT_NE(window, nullptr);
  window_rec* rec = window_find_by_hwnd(window);
  for (int i = 0; i < 40; i++) {
    std::string line = "line " + std::to_string(i);
    if (i == 5 || i == 30) line += " with a \x02n\x03" "4eedle\x0f here";
    window_print(window, line.c_str(), 1);
  }
  active_window = window;
  int end = rec->scroll_pos;
  ASSERT_EQ(end, rec->line_count - 1);
  auto text_at = [&](int index) {
    line_list* node = rec->lines;
    for (int i = 0; node && i < index; i++) node = node->next;
    return std::string(node && node->text ? node->text : "");
  };

  // Backwards from the end: capitals find the coloured word in small letters.
  find("NEEDLE");
  EXPECT_EQ(find_text_show_match(0), 1);
  EXPECT_EQ(text_at(rec->scroll_pos).rfind("line 30", 0), 0u);
  EXPECT_EQ(find_text_show_match(0), 1);
  EXPECT_EQ(text_at(rec->scroll_pos).rfind("line 5 ", 0), 0u);
  // Nothing before the first: the window stays where it was.
  int at = rec->scroll_pos;
  EXPECT_EQ(find_text_show_match(0), 0);
  EXPECT_EQ(rec->scroll_pos, at);
  // Forwards again, and past the last match.
  EXPECT_EQ(find_text_show_match(1), 1);
  EXPECT_EQ(text_at(rec->scroll_pos).rfind("line 30", 0), 0u);
  at = rec->scroll_pos;
  EXPECT_EQ(find_text_show_match(1), 0);
  EXPECT_EQ(rec->scroll_pos, at);

  // No text to find, or no lines, finds nothing.
  find("");
  EXPECT_EQ(find_text_show_match(0), 0);
  find("absent");
  EXPECT_EQ(find_text_show_match(0), 0);
  active_window = nullptr;
  find("needle");
  EXPECT_EQ(find_text_show_match(0), 0);
}
