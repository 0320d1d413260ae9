// Time zone, ctime text, timestamps, date formatting and reading, durations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/gmt_zone_fixture.h"
#include "core/util.h"

namespace {

// MARCH_7_2003 is this value less 15 * 3600 + 5 * 60 = 54300 seconds: 1047049500 - 54300 =
// 1046995200.
constexpr time_t MARCH_7_2003_1505 = 1047049500;  // Friday 7 March 2003 15:05:00 GMT
constexpr time_t MARCH_7_2003 = 1046995200;       // the same day at 00:00

// Each test runs in the GMT zone; the timestamp format is put back too.
class UtilTime : public GmtZoneTest {
 protected:
  // The base fixture is set up first, then the global timestamp_format is copied aside, because
  // TimestampText overwrites it and the next test must not see that.
  void SetUp() override {
    GmtZoneTest::SetUp();
    saved_format = timestamp_format;
  }
  void TearDown() override {
    GmtZoneTest::TearDown();
    // The saved text goes back through str_copy, bounded by the size of the global buffer.
    str_copy(timestamp_format, saved_format.c_str(), sizeof timestamp_format);
  }
  std::string saved_format;
};

}  // namespace

// A bias is in seconds west of GMT, as _timezone holds it. -19800 is five and a half hours east,
// so 15:05 GMT reads 20:35 with offset +0530, while TZ carries only the whole hours, "GMT-5". The
// short "z" form shows just the signed hour.
TEST_F(UtilTime, ZoneTextKeepsExactBias) {
  struct zone_case {
    long bias;
    int daylight;
    const char* zone;
    const char* hour_minute;  // 15:05 GMT in that zone
    const char* offset_long;
    const char* offset_short;
  };
  const std::vector<zone_case> cases = {
      {-19800, 0, "GMT-5", "20:35", "+0530", "+5"},  // -330 minutes
      {18000, 0, "GMT+5", "10:05", "-0500", "-5"},
      {0, 0, "GMT+0", "15:05", "+0000", "+0"},
      {-3600, 0, "GMT-1", "16:05", "+0100", "+1"},
      {12600, 0, "GMT+3", "11:35", "-0330", "-3"},
  };
  for (const zone_case& c : cases) {
    timezone_apply(c.bias, c.daylight);
    ASSERT_NE(getenv("TZ"), nullptr);
    EXPECT_STREQ(getenv("TZ"), c.zone);
    // Both _timezone and timezone_bias keep the half hour that the TZ text drops.
    EXPECT_EQ(_timezone, c.bias);
    EXPECT_EQ(timezone_bias, c.bias);
    EXPECT_EQ(timezone_daylight, 0);
    EXPECT_STREQ(format_time(MARCH_7_2003_1505, "HH:nn"), c.hour_minute) << c.zone;
    EXPECT_STREQ(format_time(MARCH_7_2003_1505, "zz"), c.offset_long) << c.zone;
    EXPECT_STREQ(format_time(MARCH_7_2003_1505, "z"), c.offset_short) << c.zone;
  }
  // A non-zero daylight flag appends "DST" to the TZ name and sets both the program's flag and
  // _daylight.
  timezone_apply(18000, 1);
  EXPECT_STREQ(getenv("TZ"), "GMT+5DST");
  EXPECT_EQ(timezone_daylight, 1);
  EXPECT_EQ(_daylight, 1);
}

// The values depend on the machine, so only the agreement of the program's copies with _timezone
// and _daylight is checked.
TEST_F(UtilTime, SystemZoneSetup) {
  timezone_setup();
  EXPECT_EQ(timezone_bias, _timezone);
  EXPECT_EQ(timezone_daylight, _daylight);
}

// Repeating a letter picks the form: d, dd, ddd and dddd give 7, 07, Fri and Friday. h is the
// 12-hour clock, t and T give a one-letter am/pm marker, tt and TT two letters. "oo" after a day
// number adds the ordinal. Other characters pass through unchanged.
TEST_F(UtilTime, FormatTokens) {
  struct format_case {
    const char* format;
    const char* expected;
  };
  const std::vector<format_case> cases = {
      {"dd/mm/yyyy HH:nn", "07/03/2003 15:05"},
      {"h:nn tt", "3:05 pm"},
      {"ddd mmm dd HH:nn:ss yyyy", "Fri Mar 07 15:05:00 2003"},
      {"dddd d mmmm yy", "Friday 7 March 03"},
      {"y m d H n s", "y 3 7 15 5 0"},
      {"hh:nn TT t T", "03:05 PM p P"},
      {"doo mmmm", "7th March"},
      {"ddoo", "07th"},
      {"dddoo", "Frioo"},  // the suffix follows a day number only
      {"[HH:nn]", "[15:05]"},
      {"<>-!,", "<>-!,"},
  };
  for (const format_case& c : cases)
    EXPECT_STREQ(format_time(MARCH_7_2003_1505, c.format), c.expected) << c.format;
}

// Tokens beside a percent sign still expand: in "%n%s" the n and s become 5 and 0, giving "%5%0".
TEST_F(UtilTime, FormatPercentIsLiteral) {
  // A user's "%" is text: it never becomes a strftime directive.
  struct format_case {
    const char* format;
    const char* expected;
  };
  const std::vector<format_case> cases = {
      {"100% HH", "100% 15"},
      {"%%", "%%"},
      {"%Y %H %x %c %p", "%Y %15 %x %c %p"},
      {"%n%s", "%5%0"},
      {"%", "%"},
  };
  for (const format_case& c : cases)
    EXPECT_STREQ(format_time(MARCH_7_2003_1505, c.format), c.expected) << c.format;
}

TEST_F(UtilTime, FormatOrdinalSuffixes) {
  struct day_case {
    int day;
    const char* expected;
  };
  const std::vector<day_case> cases = {
      {1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},   {10, "10th"}, {11, "11th"},
      {12, "12th"}, {13, "13th"}, {21, "21st"}, {22, "22nd"}, {23, "23rd"}, {24, "24th"},
      {30, "30th"}, {31, "31st"},
  };
  for (const day_case& c : cases) {
    // The time steps whole days from midnight on 7 March: day 1 is 6 days back, and day 31 is 24
    // days on, which is 31 March. Days 11, 12 and 13 take "th" although they end in 1, 2 and 3.
    time_t t = MARCH_7_2003 + static_cast<time_t>(c.day - 7) * 86400;
    EXPECT_STREQ(format_time(t, "doo"), c.expected) << c.day;
  }
}

TEST_F(UtilTime, FormatHoursAroundNoonAndMidnight) {
  // Both midnight and noon show as hour 12: 00:30 is "12:30 am" and 12:30 is "12:30 pm".
  EXPECT_STREQ(format_time(MARCH_7_2003 + 30 * 60, "h:nn tt"), "12:30 am");
  EXPECT_STREQ(format_time(MARCH_7_2003 + 12 * 3600 + 30 * 60, "h:nn tt"), "12:30 pm");
  EXPECT_STREQ(format_time(MARCH_7_2003 + 11 * 3600, "hh TT"), "11 AM");
}

TEST_F(UtilTime, FormatOutputIsBounded) {
  std::string format;
  for (int i = 0; i < 500; i++) format += "mmmm";  // 500 x "March"
  const char* text = format_time(MARCH_7_2003_1505, format.c_str());
  // 500 copies of "March" make 2500 characters, and the result is cut to TEXT_MAX - 1 characters.
  // Empty and null formats both give an empty string.
  EXPECT_EQ(strlen(text), static_cast<size_t>(TEXT_MAX - 1));
  EXPECT_EQ(std::string(text, 10), "MarchMarch");
  EXPECT_STREQ(format_time(MARCH_7_2003_1505, ""), "");
  EXPECT_STREQ(format_time(MARCH_7_2003_1505, nullptr), "");
}

TEST_F(UtilTime, TimesAreLimited) {
  // time_limit clamps to the range 0..0x7FFFFFFE. Formatting the clamped value gives 03:14:06 in
  // 2038, one second before the signed 32-bit end. time_to_ctime clamps the same way: a negative
  // time reads as the epoch, and the text ends in a newline, as ctime's does.
  EXPECT_EQ(time_limit(static_cast<time_t>(0x80000000LL)), 0x7FFFFFFE);
  EXPECT_EQ(time_limit(-5), 0);
  EXPECT_STREQ(format_time(static_cast<time_t>(0x80000000LL), "yyyy HH:nn:ss"), "2038 03:14:06");
  EXPECT_STREQ(time_to_ctime(MARCH_7_2003_1505), "Fri Mar 07 15:05:00 2003\n");
  EXPECT_STREQ(time_to_ctime(static_cast<time_t>(0x100000000LL)), "Tue Jan 19 03:14:06 2038\n");
  EXPECT_STREQ(time_to_ctime(-100), "Thu Jan 01 00:00:00 1970\n");
}

TEST_F(UtilTime, TimestampText) {
  char buffer[64];
  // An empty format falls back to a seven-character bracketed form. Only the layout is compared,
  // at positions 0, 3 and 6, because the clock is live.
  timestamp_format[0] = 0;
  timestamp_text(buffer, sizeof buffer);
  ASSERT_EQ(strlen(buffer), 7u);
  EXPECT_EQ(buffer[0], '[');
  EXPECT_EQ(buffer[3], ':');
  EXPECT_EQ(buffer[6], ']');

  // A percent sign in the user's format stays as text, so "<HH.nn> 100%" gives 12 characters.
  str_copy(timestamp_format, "<HH.nn> 100%", sizeof timestamp_format);
  timestamp_text(buffer, sizeof buffer);
  ASSERT_EQ(strlen(buffer), 12u);
  EXPECT_EQ(buffer[0], '<');
  EXPECT_EQ(buffer[3], '.');
  EXPECT_STREQ(buffer + 6, "> 100%");

  char small[4];
  // A four-byte buffer keeps three characters and the terminator.
  timestamp_text(small, sizeof small);
  EXPECT_EQ(strlen(small), 3u);
}

// For numeric dates the day comes first. Month first is used only when the second number cannot be
// a month, as with 25 in "03/25/2003". "03/07/2003" is 7 March + 118 days = 3 July. Two-digit
// years 99, 0 and 38 become 1999, 2000 and 2038. The 2038 result, 2151532800, lies past
// 0x7FFFFFFE, so date_read is not clamped.
TEST_F(UtilTime, DateReadOrders) {
  struct date_case {
    const char* text;
    time_t expected;
  };
  const std::vector<date_case> cases = {
      {"Fri Mar 07 15:05:00 2003", MARCH_7_2003_1505},  // ctime order
      {"07/03/2003 15:05", MARCH_7_2003_1505},          // day month year
      {"7 March 2003 3:05 pm", MARCH_7_2003_1505},
      {"March 7, 2003 3:05pm", MARCH_7_2003_1505},
      {"2003-03-07 15:05:00", MARCH_7_2003_1505},       // year month day
      {"2003\\03\\07 15:05", MARCH_7_2003_1505},
      {"07.03.03 15:05", MARCH_7_2003_1505},
      {"2003 mar 7", MARCH_7_2003},
      {"7th Mar 2003", MARCH_7_2003},
      {"03/25/2003", 1048550400},                       // month first when only that fits
      {"03/07/2003", 1046995200 + 118 * 86400},         // 3 July 2003
      {"7 mar 2003 12:30 am", MARCH_7_2003 + 30 * 60},
      {"7 mar 2003 12:30 PM", MARCH_7_2003 + 12 * 3600 + 30 * 60},
      {"7 mar 99", 920764800},                          // 1999
      {"7 mar 0", 952387200},                           // 2000
      {"7 mar 38", 2151532800},                         // 2038
      {"31 dec 2003 23:59:59", 1072915199},
  };
  for (const date_case& c : cases) EXPECT_EQ(date_read(c.text), c.expected) << c.text;
}

TEST_F(UtilTime, DateReadRejects) {
  const std::vector<const char*> texts = {
      "", "hello", "32/03/2003", "0 mar 2003", "7 mar 2003 25:00", "7 mar 2003 13:00 pm",
      "7 Foo 2003", "1 2 3 4", "7 mar apr 2003", "7 mar 2003 10:61",
  };
  // Each rejected text reads as 0, as null does. The cases are a day of 32 or 0, hour 25, hour 13
  // with pm, minute 61, an unknown month, four bare numbers and two month names.
  for (const char* text : texts) EXPECT_EQ(date_read(text), 0) << text;
  EXPECT_EQ(date_read(nullptr), 0);
}

TEST_F(UtilTime, DurationText) {
  struct duration_case {
    long double seconds;
    int form;
    const char* expected;
  };
  const std::vector<duration_case> cases = {
      {90061, 0, "1day 1hr 1min 1sec"},
      {0, 0, "0secs"},
      {1, 0, "1sec"},
      {2, 0, "2secs"},
      {60, 0, "1min"},
      {3600, 0, "1hr"},
      {604800, 0, "1wk"},
      {2 * 604800 + 2 * 86400 + 2 * 3600 + 2 * 60 + 2, 0, "2wks 2days 2hrs 2mins 2secs"},
      {604800 + 90061, 0, "1wk 1day 1hr 1min 1sec"},
      {3 * 604800 + 59, 0, "3wks 59secs"},
      {-5, 0, "0secs"},
      {0.4L, 0, "0secs"},
      {90061, 2, "1day 1hr 1min"},
      {59.2L, 2, "1min"},
      {30.5L, 2, "31secs"},
      {125, 2, "2mins"},
  };
  for (const duration_case& c : cases)
    EXPECT_STREQ(duration_text(c.seconds, c.form), c.expected) << static_cast<double>(c.seconds);
  // An infinite count gives an empty string.
  EXPECT_STREQ(duration_text(HUGE_VALL), "");
}

// A bare number counts as seconds, and fractions scale by the unit, so 1.5hrs = 5400. The final
// loop checks that reading duration_text's output gives back the same whole seconds.
TEST_F(UtilTime, DurationRead) {
  struct read_case {
    const char* text;
    long double expected;
  };
  const std::vector<read_case> cases = {
      {"1day 1hr 1min 1sec", 90061},
      {"1wk 2days 1hr 3mins 1sec", 604800 + 172800 + 3600 + 180 + 1},
      {"2wks", 1209600},
      {"45", 45},
      {"1.5hrs", 5400},
      {"", 0},
  };
  for (const read_case& c : cases) EXPECT_EQ(duration_read(c.text), c.expected) << c.text;
  for (long double seconds : {0.0L, 59.0L, 90061.0L, 1234567.0L})
    EXPECT_EQ(duration_read(duration_text(seconds)), seconds);
}
