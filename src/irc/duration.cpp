// Duration texts and server time stamps.
#include "irc/duration.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include "core/util.h"

namespace {

// Leading decimal digits of text (after blanks) as an unsigned number, ULONG_MAX when larger.
unsigned long duration_read_unsigned(const char* text) {
  if (!text) return 0;
  while (*text == ' ') text++;
  unsigned long value = 0;
  for (; *text >= '0' && *text <= '9'; text++) {
    unsigned digit = static_cast<unsigned>(*text - '0');
    // value * 10 + digit exceeds ULONG_MAX exactly when value > (ULONG_MAX - digit) / 10, so the
    // check comes before the multiply; one overflowing digit makes the whole text read as
    // ULONG_MAX.
    if (value > (ULONG_MAX - digit) / 10) return ULONG_MAX;
    value = value * 10 + digit;
  }
  return value;
}

// Leading decimal number of text (sign allowed), held within the range of long long.
long long server_time_read(const char* text) {
  while (*text == ' ') text++;
  int negative = *text == '-';
  if (*text == '-' || *text == '+') text++;
  long long value = 0;
  for (; *text >= '0' && *text <= '9'; text++) {
    // Digits stop adding once the value reaches 0x100000000000 (2^44), so the multiply stays far
    // inside long long; later digits are still read past and dropped.
    if (value < 0x100000000000LL) value = value * 10 + (*text - '0');
  }
  return negative ? -value : value;
}

// Appends one "<n><blank?><unit>" part, with a blank before it when text is not empty.
void duration_part(char* text, size_t size, unsigned long n, const char* unit, int spaced) {
  size_t used = strlen(text);
  snprintf(text + used, size - used, "%s%lu%s%s%s", used ? " " : "", n, spaced ? " " : "", unit,
           n == 1 ? "" : "s");
}

}  // namespace

const char* format_duration(const char* text, long seconds, int mode) {
  static char result[64];
  // A positive seconds value wins; 0 or a negative one falls back to the text.
  unsigned long secs = seconds > 0 ? static_cast<unsigned long>(seconds)
                                   : duration_read_unsigned(text);
  unsigned long hours = 0, minutes = 0;
  // Worked example: 3725 seconds gives minutes 62 and secs 5, then hours 1 and minutes 2; the
  // words form is "1hr 2mins 5secs" and the clock form "01:02:05".
  if (secs >= 60) {
    minutes = secs / 60;
    secs %= 60;
  }
  if (minutes >= 60) {
    hours = minutes / 60;
    minutes %= 60;
  }
  result[0] = 0;
  if (mode == DURATION_WORDS || mode == DURATION_WORDS_SPACED) {
    int spaced = mode == DURATION_WORDS_SPACED;
    if (hours) duration_part(result, sizeof result, hours, "hr", spaced);
    if (minutes) duration_part(result, sizeof result, minutes, "min", spaced);
    // With nothing added before, the seconds part is added even at 0, so a zero duration reads
    // "0secs" rather than "".
    if (secs || !result[0]) duration_part(result, sizeof result, secs, "sec", spaced);
  } else if (mode == DURATION_HOURS_MINUTES) {
    snprintf(result, sizeof result, "%02lu:%02lu", hours, minutes);
  } else {
    snprintf(result, sizeof result, "%02lu:%02lu:%02lu", hours, minutes, secs);
  }
  return result;
}

const char* server_time_text(const char* text) {
  static char result[64];
  result[0] = 0;
  long long value = text ? server_time_read(text) : 0;
  // The value is held one below the largest 32-bit signed number on both sides before the time_t
  // cast and time_limit.
  if (value > 0x7FFFFFFELL) value = 0x7FFFFFFELL;
  if (value < -0x7FFFFFFELL) value = -0x7FFFFFFELL;
  const char* line = time_to_ctime(time_limit(static_cast<time_t>(value)));
  if (!line) return result;
  str_copy(result, line, sizeof result);
  size_t length = strlen(result);
  while (length && (result[length - 1] == '\n' || result[length - 1] == '\r')) result[--length] = 0;
  return result;
}

time_t server_time_age(const char* text, int mode) {
  if (!text || !*text) return 0;
  long long value = server_time_read(text);
  if (value <= 0) return 0;
  if (value > 0x7FFFFFFELL) value = 0x7FFFFFFELL;
  time_t t = time_limit(static_cast<time_t>(value));
  // The value goes through localtime and back through mktime; a failure in either step gives 0.
  struct tm* local = localtime(&t);
  if (!local) return 0;
  t = mktime(local);
  if (t == static_cast<time_t>(-1)) return 0;
  if (mode == SERVER_TIME_VALUE) return t;
  time_t now = time_now();
  // A time ahead of now gives 0, never a negative age.
  return now > t ? now - t : 0;
}
