// The Channels List's and the Links List's windows: the list box refill and the text view.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "../core/window_fixture.h"
#include "core/line_list.h"
#include "core/window.h"
#include "irc/chanlist.h"
#include "irc/links.h"

namespace {

class ListWindowsTest : public MdiFixture {};

std::string listbox_row(HWND box, int row) {
  char text[512] = "";
  if (SendMessageA(box, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0) < static_cast<LRESULT>(sizeof text))
    SendMessageA(box, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
  return text;
}

TEST_F(ListWindowsTest, ChannelsListRefillPutsEveryRowInOrder) {
  HWND window = window_create("Channels List", WINDOW_CHANNELS_LIST, 0, 0);
  ASSERT_NE(window, nullptr);
  window_rec* rec = window_find_by_hwnd(window);
  ASSERT_NE(rec, nullptr);
  ASSERT_NE(rec->listbox, nullptr);
  chanlist_lines.clear();
  const int rows = 20000;
  for (int i = 0; i < rows; i++)
    chanlist_lines.push_back(" #c" + std::to_string(i) + "\t" + std::to_string(i % 50) + "\ttopic");
  chanlist_listbox_refill(window, rec->listbox);
  ASSERT_EQ(SendMessageA(rec->listbox, LB_GETCOUNT, 0, 0), rows);
  for (int row : {0, 1, rows / 2, rows - 1})
    EXPECT_EQ(listbox_row(rec->listbox, row), chanlist_lines[static_cast<size_t>(row)]) << row;
  EXPECT_GT(SendMessageA(rec->listbox, LB_GETSEL, 0, 0), 0);
  // A second refill starts over; a clear empties the box and the cache.
  chanlist_lines.resize(3);
  chanlist_listbox_refill(window, rec->listbox);
  EXPECT_EQ(SendMessageA(rec->listbox, LB_GETCOUNT, 0, 0), 3);
  chanlist_window_clear();
  EXPECT_EQ(SendMessageA(rec->listbox, LB_GETCOUNT, 0, 0), 0);
  EXPECT_TRUE(chanlist_lines.empty());
}

TEST_F(ListWindowsTest, LinksTreeShownAsTextOrInTheListBox) {
  links_reply_add("hub.net", "hub.net", "0 the hub");
  links_reply_add("leaf.net", "hub.net", "1 a leaf");
  links_reply_add("lost.net", "gone.net", "2");
  links_window_show();
  window_rec* rec = window_find_by_name("Links List");
  ASSERT_NE(rec, nullptr);
  const std::vector<std::string> rows = {"hub.net (0) the hub", "\tleaf.net (1) a leaf",
                                         "lost.net (2)"};
  ASSERT_EQ(SendMessageA(rec->listbox, LB_GETCOUNT, 0, 0), 3);
  for (int i = 0; i < 3; i++) EXPECT_EQ(listbox_row(rec->listbox, i), rows[static_cast<size_t>(i)]);
  // The window's own text holds the same lines with blanks for the TABs: it is not the
  // Status window's.
  std::vector<std::string> text;
  for (line_list* node = rec->lines; node; node = node->next) text.push_back(node->text);
  EXPECT_EQ(text, (std::vector<std::string>{"hub.net (0) the hub", " leaf.net (1) a leaf",
                                            "lost.net (2)"}));
  EXPECT_EQ(links_display_as_text(), 0);
  EXPECT_EQ(rec->text_rect.right - rec->text_rect.left, 0);

  // "Display as text" and back: the one shown, the other hidden and disabled.
  for (int as_text : {1, 0}) {
    EXPECT_EQ(links_popup_command(rec->hwnd, 1302), 1);
    EXPECT_EQ(links_display_as_text(), as_text);
    EXPECT_EQ(links_popup_command(nullptr, 0), as_text);
    LONG style = GetWindowLongA(rec->listbox, GWL_STYLE);
    EXPECT_EQ((style & WS_VISIBLE) != 0, !as_text) << as_text;
    EXPECT_EQ(IsWindowEnabled(rec->listbox) != 0, !as_text) << as_text;
    EXPECT_EQ(rec->text_rect.right > rec->text_rect.left, as_text != 0) << as_text;
  }
}

}  // namespace
