// The about box's picture pair comes with the program.
#include <windows.h>
#include <gtest/gtest.h>

#include "ui/toolbar.h"

TEST(AboutPictures, BothPicturesOfThePairLoad) {
  COLORREF middle[2] = {};
  const int ids[2] = {24, 25};
  for (int i = 0; i < 2; i++) {
    HBITMAP picture = bitmap_from_resource(ids[i]);
    ASSERT_NE(picture, nullptr) << ids[i];
    BITMAP info = {};
    ASSERT_TRUE(GetObjectA(picture, sizeof info, &info));
    EXPECT_EQ(info.bmWidth, 320) << ids[i];
    EXPECT_EQ(info.bmHeight, 100) << ids[i];
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    middle[i] = GetPixel(dc, 160, 50);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(picture);
  }
  EXPECT_NE(middle[0], middle[1]);   // the other picture of the pair, not the same one
}
