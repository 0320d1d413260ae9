// The colour-index popup: the keys that keep it open, the colour under a point, one popup at
// a time, and a picked number reaching the field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/window_fixture.h"
#include "ui/colour_popup.h"

TEST(ColourPopupKeys, DigitsCommaAndCtrlKKeepItOpen) {
  struct Case {
    int key, ctrl, keeps;
  };
  // Digits (number pad included), the comma, Ctrl+K and the Ctrl and Shift keys on their own
  // return 1. Esc, Enter, space and letters without Ctrl return 0.
  const std::vector<Case> cases = {
      {'0', 0, 1},       {'9', 0, 1},        {VK_NUMPAD4, 0, 1}, {VK_OEM_COMMA, 0, 1},
      {'K', 1, 1},       {'K', 0, 0},        {'A', 0, 0},        {VK_ESCAPE, 0, 0},
      {VK_RETURN, 0, 0}, {VK_CONTROL, 1, 1}, {VK_SHIFT, 0, 1},   {VK_SPACE, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(colour_popup_keeps_key(c.key, c.ctrl), c.keeps) << c.key << " ctrl " << c.ctrl;
}

TEST(ColourPopupKeys, ColourUnderAPoint) {
  // The cell is row * 8 + column. Right and bottom edges are outside: (10,30) is row 1, column 0,
  // giving 8, while x 170 gives -1.
  RECT area = {10, 10, 170, 50};   // eight columns of 20, two rows of 20
  struct Case {
    int x, y, index;
  };
  const std::vector<Case> cases = {{10, 10, 0},  {29, 29, 0},  {30, 10, 1},  {169, 29, 7},
                                   {10, 30, 8},  {169, 49, 15}, {9, 10, -1}, {170, 30, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(colour_popup_index_at(&area, POINT{c.x, c.y}), c.index) << c.x << "," << c.y;
}

namespace {

class ColourPopupTest : public MdiFixture {};

}  // namespace

TEST_F(ColourPopupTest, OnePopupAndThePickedNumberReachesTheField) {
  HWND status = window_create(STATUS_WINDOW_NAME, WINDOW_STATUS, 0, 0);
  ASSERT_NE(status, nullptr);
  window_rec* rec = window_find_by_hwnd(status);
  ASSERT_NE(rec->editbox, nullptr);
  SetWindowTextA(rec->editbox, "ab");
  SendMessageA(rec->editbox, EM_SETSEL, 1, 1);
  colour_popup_open(rec->editbox);
  HWND first = colour_popup;
  ASSERT_NE(first, nullptr);
  // A second open leaves one popup: the first window is destroyed and the target stays the
  // editbox.
  colour_popup_open(rec->editbox);
  EXPECT_NE(colour_popup, nullptr);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(colour_popup_target, rec->editbox);
  char caption[64];
  GetWindowTextA(colour_popup, caption, sizeof caption);
  EXPECT_STREQ(caption, "Varn Color index");
  // A click on colour 12: the second row, fifth column of the drawing area.
  RECT area;
  // The popup child with id 106 is its drawing area.
  GetWindowRect(GetDlgItem(colour_popup, 106), &area);
  MapWindowPoints(nullptr, colour_popup, reinterpret_cast<POINT*>(&area), 2);
  // Column 4 of the second row is 8 + 4 = 12. Two pixels inside the cell keeps clear of its edge.
  int x = area.left + (area.right - area.left) / 8 * 4 + 2;
  int y = area.top + (area.bottom - area.top) / 2 + 2;
  SendMessageA(colour_popup, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  char text[64];
  GetWindowTextA(rec->editbox, text, sizeof text);
  // The caret was at 1, so "12" goes between the letters and the caret ends after it, at 3.
  EXPECT_STREQ(text, "a12b");
  DWORD start = 0, end = 0;
  SendMessageA(rec->editbox, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 3u);
  colour_popup_close();
  EXPECT_EQ(colour_popup, nullptr);
}
