// The double-click commands of [clicks]: their defaults, stored values and the position text
// of custom windows' mouse items.
#include <gtest/gtest.h>

#include "core/window_fixture.h"
#include "ui/clicks.h"

// Settings are read and written through ini_set and ini_get; the fixture adds nothing of its own.
class ClicksSettings : public IniFixture {};

TEST_F(ClicksSettings, EmptyKeysTakeTheirDefaults) {
  clicks_load();
  EXPECT_STREQ(clicks_commands[CLICKS_STATUS], "/lusers");
  EXPECT_STREQ(clicks_commands[CLICKS_QUERY], "/whois $1");
  EXPECT_STREQ(clicks_commands[CLICKS_CHANNEL], "/channel");
  EXPECT_STREQ(clicks_commands[CLICKS_NICKLIST], "/query $1");
  // The notify item has no default of its own and takes the query command, so changing query in
  // the next step changes notify as well.
  EXPECT_STREQ(clicks_commands[CLICKS_NOTIFY], "/whois $1");   // the query command

  ini_set("clicks", "query", "/ctcp $1 version");
  ini_set("clicks", "status", "/motd");
  clicks_load();
  EXPECT_STREQ(clicks_commands[CLICKS_STATUS], "/motd");
  EXPECT_STREQ(clicks_commands[CLICKS_NOTIFY], "/ctcp $1 version");

  str_copy(clicks_commands[CLICKS_NICKLIST], "/whois $1 $1", CLICKS_COMMAND_SIZE);
  clicks_save();
  // Saving writes every key; channel still holds its default and is written too.
  EXPECT_EQ(ini_get("clicks", "nicklist"), "/whois $1 $1");
  EXPECT_EQ(ini_get("clicks", "channel"), "/channel");
  clicks_load();
  EXPECT_STREQ(clicks_commands[CLICKS_NICKLIST], "/whois $1 $1");
}

TEST(ClicksPoint, PositionText) {
  EXPECT_STREQ(clicks_point_text(MAKELPARAM(12, 34)), "12,34");
  // Each coordinate is written as a signed decimal, so -5 stays negative.
  EXPECT_STREQ(clicks_point_text(MAKELPARAM(-5, 7)), "-5,7");
}

TEST(ClicksTitlebar, ShiftDecidesWhenTheOptionAsksForIt) {
  const struct {
    LRESULT hit;
    int shift, needs_shift, menu;
  } cases[] = {
      {HTCAPTION, 1, 1, 1}, {HTCAPTION, 0, 1, 0},   // needs Shift: only with it
      {HTCAPTION, 0, 0, 1}, {HTCAPTION, 1, 0, 1},   // does not: always
      {HTSYSMENU, 1, 0, 0}, {HTCLIENT, 1, 1, 0},    // only the caption itself
      {HTCLOSE, 0, 0, 0},
  };
  // A menu is shown only for a caption hit. Shift matters only when needs_shift is set.
  for (const auto& c : cases)
    EXPECT_EQ(clicks_titlebar_shows_menu(c.hit, c.shift, c.needs_shift), c.menu)
        << c.hit << " " << c.shift << " " << c.needs_shift;
}
