// The online timer dialog's texts and the about box's hidden word.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include "ui/about.h"
#include "ui/folder_picker.h"
#include "ui/online_timer.h"

TEST(OnlineTimerTexts, CounterAndDate) {
  char text[40];
  online_timer_counter_text(1, 2, 3, text, sizeof text);
  EXPECT_STREQ(text, "01:02:03");
  online_timer_counter_text(123, 0, 59, text, sizeof text);
  EXPECT_STREQ(text, "123:00:59");
  char date[100];
  online_timer_date_text(0, date, sizeof date);
  ASSERT_GT(strlen(date), 0u);
  EXPECT_EQ(strchr(date, '\n'), nullptr);   // the date keeps no line break
}

TEST(AboutHiddenWord, TwoRoundsBringTheFirstPictureBack) {
  const char* expected[] = {"&t", "&a", "&z", "&e", "&l"};
  int toggles = 0;
  for (int round = 0; round < 2; round++) {
    for (int press = 0; press < 5; press++) {
      char caption[8];
      int toggle = 0;
      about_hidden_caption(press, caption, &toggle);
      EXPECT_STREQ(caption, expected[press]);
      EXPECT_EQ(toggle, 0);
    }
    char caption[8];
    int toggle = 0;
    about_hidden_caption(5, caption, &toggle);
    EXPECT_EQ(toggle, 1);
    EXPECT_STREQ(caption, "&t");
    toggles += toggle;
  }
  EXPECT_EQ(toggles % 2, 0);
}

TEST(FolderPicker, OneTrailingBackslash) {
  struct row {
    const char* in;
    const char* out;
  } rows[] = {{"C:\\", "C:\\"}, {"C:\\dl", "C:\\dl\\"}, {"C:\\dl\\", "C:\\dl\\"}, {"", ""}};
  for (const row& r : rows) {
    char path[MAX_PATH];
    strcpy(path, r.in);
    folder_path_end_with_slash(path, sizeof path);
    EXPECT_STREQ(path, r.out);
  }
}
