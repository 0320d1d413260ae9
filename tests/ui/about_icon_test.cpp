// The about box's icon: the hop that timer 124 plays every three seconds.
#include <gtest/gtest.h>

#include "ui/about.h"

TEST(AboutIcon, HopsEveryThreeSeconds) {
  struct row {
    int tick;
    int offset;
  } rows[] = {{0, 0}, {1, 2}, {3, 6}, {4, 6}, {6, 2}, {7, 0}, {29, 0}, {30, 0}, {33, 6}, {-1, 6}};
  for (const row& r : rows) EXPECT_EQ(about_icon_offset(r.tick), r.offset) << r.tick;
  // Never higher than the room given for it.
  for (int tick = 0; tick < 90; tick++) EXPECT_LE(about_icon_offset(tick), about_icon_offset(-1));
}
