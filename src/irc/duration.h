// Duration texts ("1hr 1min 1sec", "01:01:01") and the texts of server time stamps.
// Each result lives in a static buffer of its routine: valid until the next call.
#pragma once
#include <ctime>

// Modes of format_duration.
enum {
  DURATION_WORDS = 0,        // "1hr 2mins 3secs"
  DURATION_CLOCK = 1,        // any mode other than 0, 2 and 3: "01:02:03"
  DURATION_HOURS_MINUTES = 2, // "01:02"
  DURATION_WORDS_SPACED = 3, // "1 hr 2 mins 3 secs"
};

// The duration text of `seconds` when it is positive, otherwise of `text` read as an unsigned
// decimal number (0 for NULL, "" or a text without leading digits). Hours are not split into
// days: 90000 seconds are 25 hours.
const char* format_duration(const char* text, long seconds, int mode);

// Modes of server_time_age.
enum { SERVER_TIME_AGE = 0, SERVER_TIME_VALUE = 1 };

// The local date text (asctime form, no line end) of decimal seconds since 1970, limited by
// time_limit; "" when the time cannot be converted.
const char* server_time_text(const char* text);
// 0 for NULL, "", a number not above 0 or a time that cannot be converted. Otherwise mode
// SERVER_TIME_VALUE gives the (limited) time itself; any other mode the seconds from it to
// now, 0 when it lies in the future.
time_t server_time_age(const char* text, int mode);
