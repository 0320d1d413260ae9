// Duration texts and server time stamps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/gmt_zone_fixture.h"
#include "core/util.h"
#include "irc/duration.h"

namespace {

struct duration_case {
  const char* text;
  long seconds;
  int mode;
  const char* expected;
};

// Every mode spells out hours, minutes and seconds with no days, word forms drop zero units and
// add an s when a count is not one; 400000 seconds is 111 hours (399600) plus 400, that is 6
// minutes 40, hence 111:06:40.
TEST(Duration, Forms) {
  std::vector<duration_case> cases = {
      {nullptr, 3661, DURATION_WORDS, "1hr 1min 1sec"},
      {nullptr, 3661, DURATION_WORDS_SPACED, "1 hr 1 min 1 sec"},
      {nullptr, 3661, DURATION_HOURS_MINUTES, "01:01"},
      {nullptr, 3661, DURATION_CLOCK, "01:01:01"},
      {nullptr, 3661, 9, "01:01:01"},
      {nullptr, 120, DURATION_WORDS, "2mins"},
      {nullptr, 0, DURATION_WORDS, "0secs"},
      {nullptr, 0, DURATION_WORDS_SPACED, "0 secs"},
      {nullptr, 0, DURATION_CLOCK, "00:00:00"},
      {nullptr, 1, DURATION_WORDS, "1sec"},
      {nullptr, 59, DURATION_WORDS_SPACED, "59 secs"},
      {nullptr, 59, DURATION_HOURS_MINUTES, "00:00"},
      {nullptr, 3600, DURATION_WORDS, "1hr"},
      {nullptr, 7322, DURATION_WORDS, "2hrs 2mins 2secs"},
      {nullptr, 3601, DURATION_WORDS_SPACED, "1 hr 1 sec"},
      {nullptr, 90000, DURATION_WORDS, "25hrs"},         // no days
      {nullptr, 90000, DURATION_CLOCK, "25:00:00"},
      {nullptr, 400000, DURATION_CLOCK, "111:06:40"},
  };
  // The failure message names the seconds and the mode, since several rows share a value.
  for (const duration_case& c : cases)
    EXPECT_STREQ(format_duration(c.text, c.seconds, c.mode), c.expected) << c.seconds << " " << c.mode;
}

// The seconds come from the text only when the number given is not positive.
TEST(Duration, FromText) {
  // A positive number wins over the text (999 with 61 gives 61); otherwise the leading digits of
  // the text are read, non-numbers and negatives give zero, and an overlong number stops at
  // 1193046*3600 + 28*60 + 15 = 4294967295 seconds.
  std::vector<duration_case> cases = {
      {"3661", 0, DURATION_WORDS, "1hr 1min 1sec"},
      {"61", -5, DURATION_WORDS, "1min 1sec"},
      {"999", 61, DURATION_WORDS, "1min 1sec"},
      {nullptr, 0, DURATION_WORDS, "0secs"},
      {nullptr, -1, DURATION_WORDS, "0secs"},
      {"", 0, DURATION_WORDS, "0secs"},
      {"abc", 0, DURATION_WORDS, "0secs"},
      {"-60", 0, DURATION_WORDS, "0secs"},
      {"120abc", 0, DURATION_WORDS, "2mins"},
      {"99999999999999999999999", 0, DURATION_WORDS, "1193046hrs 28mins 15secs"},
  };
  for (const duration_case& c : cases)
    EXPECT_STREQ(format_duration(c.text, c.seconds, c.mode), c.expected)
        << (c.text ? c.text : "(null)") << " " << c.seconds;
}

// Server time stamps, read in the GMT zone.
class ServerTime : public GmtZoneTest {};

// A stamp below one, empty or null reads as the epoch, and anything from 2147483647 up shows the
// same instant as 2147483646.
TEST_F(ServerTime, Text) {
  struct text_case {
    const char* text;
    const char* expected;
  };
  std::vector<text_case> cases = {
      {"1047049500", "Fri Mar 07 15:05:00 2003"},
      {"2147483646", "Tue Jan 19 03:14:06 2038"},
      {"2147483647", "Tue Jan 19 03:14:06 2038"},   // one below the largest 32-bit value
      {"99999999999999999999", "Tue Jan 19 03:14:06 2038"},
      {"0", "Thu Jan 01 00:00:00 1970"},
      {"-100", "Thu Jan 01 00:00:00 1970"},
      {"", "Thu Jan 01 00:00:00 1970"},
      {nullptr, "Thu Jan 01 00:00:00 1970"},
  };
  for (const text_case& c : cases)
    EXPECT_STREQ(server_time_text(c.text), c.expected) << (c.text ? c.text : "(null)");
}

// SERVER_TIME_VALUE hands back the stamp itself and SERVER_TIME_AGE the seconds since it; a
// missing, empty or non-positive stamp gives 0.
TEST_F(ServerTime, Age) {
  EXPECT_EQ(server_time_age(nullptr, SERVER_TIME_VALUE), 0);
  EXPECT_EQ(server_time_age("", SERVER_TIME_AGE), 0);
  EXPECT_EQ(server_time_age("0", SERVER_TIME_VALUE), 0);
  EXPECT_EQ(server_time_age("-5", SERVER_TIME_AGE), 0);
  EXPECT_EQ(server_time_age("1047049500", SERVER_TIME_VALUE), 1047049500);
  // 2147483647 is read as 2147483646 here too, matching the text test.
  EXPECT_EQ(server_time_age("2147483647", SERVER_TIME_VALUE), 2147483646);
  EXPECT_EQ(server_time_age("2147483646", SERVER_TIME_AGE), 0);  // in the future

  // The stamp is an hour before now, so the age is 3600 plus the seconds that pass between the two
  // clock readings, allowed up to five.
  time_t now = time(nullptr);
  std::string hour_ago = std::to_string(static_cast<long long>(now - 3600));
  time_t age = server_time_age(hour_ago.c_str(), SERVER_TIME_AGE);
  EXPECT_GE(age, 3600);
  EXPECT_LE(age, 3605);
}

}  // namespace
