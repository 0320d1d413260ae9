// Runs each test in the GMT zone and puts the process's time zone back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "core/util.h"

// SetUp saves the zone globals and switches to GMT; TearDown writes them back, so a test that
// fails still leaves the next test in the zone it found.
class GmtZoneTest : public ::testing::Test {
 protected:
  // TZ is saved together with whether it existed at all, because an unset variable and an empty
  // one have to be restored differently.
  void SetUp() override {
    const char* zone = getenv("TZ");
    had_zone = zone != nullptr;
    if (zone) saved_zone = zone;
    saved_timezone = _timezone;
    saved_daylight = _daylight;
    saved_bias = timezone_bias;
    saved_bias_daylight = timezone_daylight;
    timezone_apply(0, 0);
  }
  void TearDown() override {
    std::string setting = "TZ=" + (had_zone ? saved_zone : std::string());
    _putenv(setting.c_str());
    // _tzset rereads TZ and rewrites _timezone and _daylight, so the saved values must be assigned
    // after it.
    _tzset();
    _timezone = saved_timezone;
    _daylight = saved_daylight;
    timezone_bias = saved_bias;
    timezone_daylight = saved_bias_daylight;
  }
  bool had_zone = false;
  std::string saved_zone;
  long saved_timezone = 0, saved_bias = 0;
  int saved_daylight = 0, saved_bias_daylight = 0;
};
