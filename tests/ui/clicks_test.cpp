// The double-click commands of [clicks]: their defaults, stored values and the position text
// of custom windows' mouse items.
#include <gtest/gtest.h>

#include "core/window_fixture.h"
#include "ui/clicks.h"

class ClicksSettings : public IniFixture {};

TEST_F(ClicksSettings, EmptyKeysTakeTheirDefaults) {
  clicks_load();
  EXPECT_STREQ(clicks_commands[CLICKS_STATUS], "/lusers");
  EXPECT_STREQ(clicks_commands[CLICKS_QUERY], "/whois $1");
  EXPECT_STREQ(clicks_commands[CLICKS_CHANNEL], "/channel");
  EXPECT_STREQ(clicks_commands[CLICKS_NICKLIST], "/query $1");
  EXPECT_STREQ(clicks_commands[CLICKS_NOTIFY], "/whois $1");   // the query command

  ini_set("clicks", "query", "/ctcp $1 version");
  ini_set("clicks", "status", "/motd");
  clicks_load();
  EXPECT_STREQ(clicks_commands[CLICKS_STATUS], "/motd");
  EXPECT_STREQ(clicks_commands[CLICKS_NOTIFY], "/ctcp $1 version");

  str_copy(clicks_commands[CLICKS_NICKLIST], "/whois $1 $1", CLICKS_COMMAND_SIZE);
  clicks_save();
  EXPECT_EQ(ini_get("clicks", "nicklist"), "/whois $1 $1");
  EXPECT_EQ(ini_get("clicks", "channel"), "/channel");
  clicks_load();
  EXPECT_STREQ(clicks_commands[CLICKS_NICKLIST], "/whois $1 $1");
}

TEST(ClicksPoint, PositionText) {
  EXPECT_STREQ(clicks_point_text(MAKELPARAM(12, 34)), "12,34");
  EXPECT_STREQ(clicks_point_text(MAKELPARAM(-5, 7)), "-5,7");
}
