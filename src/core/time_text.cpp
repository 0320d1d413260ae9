// Time zone, timestamps, date and time formatting and reading, durations.
#include <windows.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/util.h"

long timezone_bias;
int timezone_daylight;
char timestamp_format[TEXT_MAX];

// ---------------------------------------------------------------- time zone

void timezone_apply(long bias, int daylight) {
  char zone[64];
  // Division truncates toward zero: a bias of 19800 (5h30 west) gives 5, and -3600 gives -1, whose
  // own minus sign is why the second format has no sign of its own ("TZ=GMT-1").
  long hours = bias / 3600;
  if (bias >= 0)
    snprintf(zone, sizeof zone, "TZ=GMT+%ld%s", hours, daylight ? "DST" : "");
  else
    snprintf(zone, sizeof zone, "TZ=GMT%ld%s", hours, daylight ? "DST" : "");
  // TZ must be in the environment before _tzset parses it.
  _putenv(zone);
  _tzset();
  // The runtime reads the zone once more on its first conversion, which would put the
  // whole hours of the zone text back: make that first conversion happen now.
  time_t start = 200000;  // a few days after 1970 in every zone
  localtime(&start);
  // The zone text holds whole hours only; the exact bias is kept in the runtime's values.
  _timezone = bias;
  _daylight = daylight ? 1 : 0;
  timezone_bias = bias;
  timezone_daylight = daylight ? 1 : 0;
}

time_t time_now() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // The two halves of the FILETIME are joined into one 64-bit tick count; the division below drops
  // the fraction of a second.
  ULARGE_INTEGER ticks;
  ticks.LowPart = now.dwLowDateTime;
  ticks.HighPart = now.dwHighDateTime;
  // 100-nanosecond ticks since 1601; 1970 is 11,644,473,600 seconds later.
  return static_cast<time_t>(ticks.QuadPart / 10000000ULL) - static_cast<time_t>(11644473600LL);
}

void timezone_setup() {
  TIME_ZONE_INFORMATION info;
  // Bias is in minutes west and excludes the daylight bias, so UTC-5 gives 300, which becomes
  // 18000 seconds. Any other result, such as no daylight rules or failure, leaves the zone to the
  // runtime's own TZ handling.
  DWORD kind = GetTimeZoneInformation(&info);
  if (kind == TIME_ZONE_ID_STANDARD) {
    timezone_apply(info.Bias * 60L, 0);
  } else if (kind == TIME_ZONE_ID_DAYLIGHT) {
    timezone_apply(info.Bias * 60L, 1);
  } else {
    _tzset();
    timezone_bias = _timezone;
    timezone_daylight = _daylight;
  }
}

time_t time_limit(time_t t) {
  // The lower bound is the zone offset: at 18000 seconds west, t=0 becomes 18000, which is local
  // midnight on 1 Jan 1970. The upper bound is 2^31-2.
  const time_t lowest = static_cast<time_t>(_timezone);
  if (t < lowest) t = lowest;
  if (t > 0x7FFFFFFE) t = 0x7FFFFFFE;
  return t;
}

const char* time_to_ctime(time_t t) {
  t = time_limit(t);
  struct tm* local = localtime(&t);
  if (!local) return nullptr;
  // The local time is converted back with mktime so that ctime formats the normalized value; a
  // failure of either step gives NULL.
  time_t back = mktime(local);
  if (back == static_cast<time_t>(-1)) return nullptr;
  return ctime(&back);
}

namespace {
// The last timestamp made: lines printed within one second share it (a local time costs a
// time-zone query of the system).
struct timestamp_cache {
  // A current time is never -1, so the first call always builds the text.
  time_t time = -1;
  long bias = 0;
  char format[TEXT_MAX] = "";
  char text[TEXT_MAX] = "";
} last_timestamp;
}  // namespace

void timestamp_text(char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  time_t now = time_limit(time_now());
  timestamp_cache& cache = last_timestamp;
  // The text is rebuilt only when the second, the zone or the format has changed since the last
  // call.
  if (now != cache.time || timezone_bias != cache.bias || strcmp(cache.format, timestamp_format) != 0) {
    cache.text[0] = 0;
    // format_time returns its static buffer, so the text is copied out at once. An empty format,
    // or one that formats to "", falls through to the fixed form.
    if (timestamp_format[0]) str_copy(cache.text, format_time(now, timestamp_format), sizeof cache.text);
    if (!cache.text[0]) {
      struct tm* local = localtime(&now);
      // If localtime fails, "[00:00]" is written.
      snprintf(cache.text, sizeof cache.text, "[%02d:%02d]", local ? local->tm_hour : 0,
               local ? local->tm_min : 0);
    }
    cache.time = now;
    cache.bias = timezone_bias;
    str_copy(cache.format, timestamp_format, sizeof cache.format);
  }
  str_copy(buffer, cache.text, size);
}

// ---------------------------------------------------------------- format_time

namespace {

// Appends to a bounded text; what does not fit is dropped.
struct text_builder {
  char* out;
  size_t size;
  size_t length;

  // Stops one byte short of size so that a NUL always fits, and terminates after every add: with
  // size 4, adding "abcdef" leaves "abc". Assumes size is above 0.
  void add(const char* text) {
    while (*text && length + 1 < size) out[length++] = *text++;
    out[length] = 0;
  }
  void add_char(char c) {
    char text[2] = {c, 0};
    add(text);
  }
  void add_number(long value, const char* format) {
    char text[32];
    snprintf(text, sizeof text, format, value);
    add(text);
  }
  void add_strftime(const char* directive, const struct tm* when) {
    char text[128];
    // strftime returns 0 when the text does not fit in 128 bytes or is empty; nothing is added
    // then.
    if (strftime(text, sizeof text, directive, when) > 0) add(text);
  }
};

const char* ordinal_suffix(int number) {
  // 11 to 13 of each hundred take "th": 11th, 112th, but 21st, 22nd, 103rd.
  if (number % 100 >= 11 && number % 100 <= 13) return "th";
  switch (number % 10) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
  }
}

// Length of the run of `c` at `p`, at most `most`.
int run_length(const char* p, char c, int most) {
  int n = 0;
  while (n < most && p[n] == c) n++;
  return n;
}

}  // namespace

const char* format_time(time_t t, const char* format) {
  // The result is shared by every call and overwritten by the next one.
  static char result[TEXT_MAX];
  result[0] = 0;
  if (!format) return result;
  t = time_limit(t);
  struct tm* converted = localtime(&t);
  if (!converted) return result;
  // Copied out of the runtime's shared struct before formatting.
  const struct tm when = *converted;
  // East of GMT in seconds, daylight time included.
  long offset = -static_cast<long>(_timezone) + (when.tm_isdst > 0 ? 3600L : 0L);
  text_builder b{result, sizeof result, 0};
  const char* p = format;
  while (*p) {
    const char c = *p;
    int n;
    switch (c) {
      case 'y':
        // Runs are cut to 4, and a run of 3 uses only 2: "yyy" in 2024 gives "24y" because the
        // third 'y' is then read alone as a literal.
        n = run_length(p, 'y', 4);
        if (n == 4) b.add_strftime("%Y", &when);
        else if (n >= 2) { n = 2; b.add_strftime("%y", &when); }
        else b.add_char('y');
        p += n;
        continue;
      case 'm':
        n = run_length(p, 'm', 4);
        if (n == 4) b.add_strftime("%B", &when);
        else if (n == 3) b.add_strftime("%b", &when);
        else if (n == 2) b.add_strftime("%m", &when);
        else b.add_number(when.tm_mon + 1, "%ld");
        p += n;
        continue;
      case 'd':
        n = run_length(p, 'd', 4);
        if (n == 4) b.add_strftime("%A", &when);
        else if (n == 3) b.add_strftime("%a", &when);
        else b.add_number(when.tm_mday, n == 2 ? "%02ld" : "%ld");
        p += n;
        // "oo" is read only after d or dd, not after ddd or dddd: "doo" on the 22nd gives "22nd".
        if (n <= 2 && p[0] == 'o' && p[1] == 'o') {
          b.add(ordinal_suffix(when.tm_mday));
          p += 2;
        }
        continue;
      case 'H':
        n = run_length(p, 'H', 2);
        b.add_number(when.tm_hour, n == 2 ? "%02ld" : "%ld");
        p += n;
        continue;
      case 'h': {
        n = run_length(p, 'h', 2);
        // Converts to 12-hour form: hour 0 becomes 12, and 13 becomes 1.
        int hour = when.tm_hour % 12;
        if (hour == 0) hour = 12;
        b.add_number(hour, n == 2 ? "%02ld" : "%ld");
        p += n;
        continue;
      }
      case 'n':
        n = run_length(p, 'n', 2);
        b.add_number(when.tm_min, n == 2 ? "%02ld" : "%ld");
        p += n;
        continue;
      case 's':
        n = run_length(p, 's', 2);
        b.add_number(when.tm_sec, n == 2 ? "%02ld" : "%ld");
        p += n;
        continue;
      case 't':
      case 'T': {
        n = run_length(p, c, 2);
        const bool pm = when.tm_hour >= 12;
        const bool upper = c == 'T';
        // "tt"/"TT" give am/pm or AM/PM; a single t or T gives one letter.
        if (n == 2) b.add(pm ? (upper ? "PM" : "pm") : (upper ? "AM" : "am"));
        else b.add_char(pm ? (upper ? 'P' : 'p') : (upper ? 'A' : 'a'));
        p += n;
        continue;
      }
      case 'z': {
        n = run_length(p, 'z', 2);
        const long size = offset < 0 ? -offset : offset;
        b.add_char(offset < 0 ? '-' : '+');
        // Gives hours and minutes as one number: 19800 gives 5*100 + 1800/60 = 530, printed
        // "0530", so "zz" gives "-0530" and "z" gives "-5".
        if (n == 2) b.add_number(size / 3600 * 100 + size % 3600 / 60, "%04ld");
        else b.add_number(size / 3600, "%ld");
        p += n;
        continue;
      }
      default:
        // Any character that is not a token, including digits and '%', is copied as it stands.
        b.add_char(c);
        p++;
        continue;
    }
  }
  return result;
}

// ---------------------------------------------------------------- date_read

namespace {

bool is_date_separator(char c) {
  return c == ' ' || c == '.' || c == '-' || c == '/' || c == '\\' || c == ',' || c == '\t';
}

int month_of(const char* word) {
  static const char* const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                      "jul", "aug", "sep", "oct", "nov", "dec"};
  // Only the first three letters are compared, case ignored, so "SEPTEMBER" and "Sep" both give 9.
  if (strlen(word) < 3) return 0;
  for (int i = 0; i < 12; i++)
    if (_strnicmp(word, names[i], 3) == 0) return i + 1;
  return 0;
}

// "am" or "pm" at the start of text: 1 am, 2 pm, 0 none.
int meridiem_of(const char* text) {
  // The whole rest of the text must be am or pm, which works for "7:05pm" because the caller
  // passes the text after the minutes.
  if (_stricmp(text, "am") == 0) return 1;
  if (_stricmp(text, "pm") == 0) return 2;
  return 0;
}

struct number_word {
  // digits counts the characters parsed, so is_year can tell "099" from 99.
  long value;
  int digits;
};

}  // namespace

time_t date_read(const char* text) {
  if (!text) return 0;
  number_word numbers[3];
  int number_count = 0;
  int month = 0;
  // An hour of -1 means no time has been seen.
  int hour = -1, minute = 0, second = 0;
  int meridiem = 0;

  const char* p = text;
  while (*p) {
    while (*p && is_date_separator(*p)) p++;
    if (!*p) break;
    char word[64];
    size_t length = 0;
    while (p[length] && !is_date_separator(p[length])) length++;
    // A word of 64 bytes or more rejects the whole text.
    if (length >= sizeof word) return 0;
    memcpy(word, p, length);
    word[length] = 0;
    p += length;

    if (strchr(word, ':')) {
      // A time: h:m or h:m:s, perhaps with am or pm joined to it.
      if (hour >= 0) return 0;
      char* end;
      long h = strtol(word, &end, 10);
      if (end == word || *end != ':') return 0;
      long m = strtol(end + 1, &end, 10);
      long s = 0;
      if (*end == ':') s = strtol(end + 1, &end, 10);
      // Text left after h:m[:s] must be exactly am or pm.
      if (*end) {
        meridiem = meridiem_of(end);
        if (!meridiem) return 0;
      }
      if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return 0;
      hour = static_cast<int>(h);
      minute = static_cast<int>(m);
      second = static_cast<int>(s);
    } else if (isdigit(static_cast<unsigned char>(word[0]))) {
      // A number, perhaps with an ordinal suffix ("7th").
      if (number_count == 3) return 0;
      char* end;
      // strtol stops at a suffix: "7th" gives 7 with 1 digit. Numbers of more than nine digits are
      // rejected.
      long value = strtol(word, &end, 10);
      int digits = static_cast<int>(end - word);
      if (digits > 9) return 0;
      numbers[number_count++] = {value, digits};
    } else if (meridiem_of(word)) {
      meridiem = meridiem_of(word);
    } else if (int m = month_of(word)) {
      if (month) return 0;
      month = m;
    }
    // Other words (weekday names and the like) are passed over.
  }
  if (meridiem) {
    // 12-hour forms: "12am" becomes 0, "12pm" stays 12, "3pm" becomes 15, and "13:00pm" is
    // rejected.
    if (hour < 0 || hour > 12) return 0;
    if (meridiem == 2 && hour < 12) hour += 12;
    if (meridiem == 1 && hour == 12) hour = 0;
  }

  time_t now = time_now();
  struct tm* today = localtime(&now);
  // The year defaults to the current one, or to 2000 if localtime fails.
  long day = 0, year = today ? today->tm_year + 1900 : 2000;
  bool year_given = false;
  // For example "2024", "099" and "45" count as years, but "31" does not.
  auto is_year = [](const number_word& n) { return n.digits >= 3 || n.value > 31; };

  if (month) {
    // Day and year around a month name: a year has three or more digits or is above 31.
    if (number_count == 0 || number_count > 2) return 0;
    // One number next to a month name is the day of the default year. With two numbers, "2024 Mar
    // 5" is read year first; "5 Mar 24" is read day then year.
    if (number_count == 1) {
      day = numbers[0].value;
    } else if (is_year(numbers[0]) && !is_year(numbers[1])) {
      year = numbers[0].value;
      day = numbers[1].value;
      year_given = true;
    } else {
      day = numbers[0].value;
      year = numbers[1].value;
      year_given = true;
    }
  } else if (number_count >= 2) {
    const number_word& a = numbers[0];
    const number_word& b = numbers[1];
    // Three numbers led by a year are read in year-month-day order: "2024-03-05".
    if (number_count == 3 && is_year(a)) {
      // year month day
      year = a.value;
      month = static_cast<int>(b.value);
      day = numbers[2].value;
    } else {
      // day month [year], or month day [year] when only that reading is valid.
      if (a.value <= 12 && b.value > 12) {
        month = static_cast<int>(a.value);
        day = b.value;
      } else {
        day = a.value;
        month = static_cast<int>(b.value);
      }
      if (number_count == 3) year = numbers[2].value;
    }
    year_given = number_count == 3;
  } else if (number_count == 0 && hour >= 0) {
    // A time alone is today's.
    if (!today) return 0;
    month = today->tm_mon + 1;
    day = today->tm_mday;
  } else {
    // A single number without a month name, or no date or time at all, is rejected.
    return 0;
  }

  // Windows a given year: 0 or less gives 2000, 24 gives 2024, 70 gives 1970. A default year is
  // left as it is.
  if (year_given) {
    if (year <= 0) year = 2000;
    else if (year <= 38) year += 2000;
    else if (year <= 99) year += 1900;
  }
  // The day is checked only against 31; mktime carries 30 Feb over into March.
  if (day < 1 || day > 31 || month < 1 || month > 12 || year > 9999) return 0;

  struct tm when = {};
  when.tm_year = static_cast<int>(year - 1900);
  when.tm_mon = month - 1;
  when.tm_mday = static_cast<int>(day);
  when.tm_hour = hour < 0 ? 0 : hour;
  when.tm_min = minute;
  when.tm_sec = second;
  // -1 lets mktime decide whether daylight time applies.
  when.tm_isdst = -1;
  time_t result = mktime(&when);
  // A failed conversion gives 0, the same as having no date.
  if (result == static_cast<time_t>(-1)) return 0;
  return result;
}

// ---------------------------------------------------------------- durations

const char* duration_text(long double seconds, int form) {
  // Shared by every call, like format_time's result.
  static char result[TEXT_MAX];
  result[0] = 0;
  if (!std::isfinite(seconds)) return result;
  if (seconds < 0) seconds = 0;
  // Form 2 works like this: 125.2 rounds up to 126, which becomes floor(126/60)*60 = 120, giving
  // "2mins". 60 is left as is ("1min"), and 61 becomes 60.
  if (form == 2) {
    seconds = ceill(seconds);
    if (seconds > 60) seconds = floorl(seconds / 60) * 60;
  }
  struct unit {
    long double size;
    const char* one;
    const char* many;
  };
  static const unit units[] = {
      {604800.0L, "1wk", "%0.0Lfwks"}, {86400.0L, "1day", "%0.0Lfdays"},
      {3600.0L, "1hr", "%0.0Lfhrs"},   {60.0L, "1min", "%0.0Lfmins"},
      {1.0L, "1sec", "%0.0Lfsecs"},
  };
  size_t length = 0;
  // Units go from largest to smallest, and each takes its whole count out of what is left. The
  // seconds unit takes the whole rest, fraction included: 90061 gives "1day 1hr 1min 1sec".
  for (const unit& u : units) {
    long double count;
    if (u.size > 1.0L) {
      count = floorl(seconds / u.size);
      seconds -= count * u.size;
      // Guards against rounding leaving a tiny negative remainder.
      if (seconds < 0) seconds = 0;
    } else {
      count = seconds;
    }
    if (count == 0) continue;
    char part[TEXT_MAX];
    // A failed print empties the whole result.
    if (number_print(part, sizeof part, u.many, count) < 0) {
      result[0] = 0;
      return result;
    }
    // A fraction of a second may print as 0 (no part) or as 1 (the singular).
    if (part[0] == '0' && !isdigit(static_cast<unsigned char>(part[1]))) continue;
    if (part[0] == '1' && !isdigit(static_cast<unsigned char>(part[1]))) str_copy(part, u.one, sizeof part);
    // The check makes room for the part, a separating blank and the NUL; a text that would be too
    // long gives "".
    size_t needed = strlen(part) + (length ? 1 : 0);
    if (length + needed >= sizeof result) {
      result[0] = 0;
      return result;
    }
    if (length) result[length++] = ' ';
    strcpy(result + length, part);
    length += strlen(part);
  }
  // Nothing was printed, e.g. for 0 or 0.3 seconds.
  if (!length) str_copy(result, "0secs", sizeof result);
  return result;
}

long double duration_read(const char* text) {
  if (!text) return 0;
  long double total = 0;
  const char* p = text;
  while (*p) {
    // Characters that cannot start a number, such as letters and blanks, are passed over.
    if (!isdigit(static_cast<unsigned char>(*p)) && *p != '.') {
      p++;
      continue;
    }
    char* end;
    // strtold accepts fractions: "1.5h" gives 5400. A lone "." reads nothing and is skipped.
    long double value = strtold(p, &end);
    if (end == p) {
      p++;
      continue;
    }
    p = end;
    while (*p == ' ') p++;
    // Only the unit's first letter counts, so "3mins" and "3m" both mean minutes, and a bare
    // number is seconds. For example, "1wk 2days 1hr 3mins 1sec" reads back as 781381.
    switch (tolower(static_cast<unsigned char>(*p))) {
      case 'w': value *= 604800; break;
      case 'd': value *= 86400; break;
      case 'h': value *= 3600; break;
      case 'm': value *= 60; break;
      default: break;  // seconds, with or without their letter
    }
    total += value;
    while (isalpha(static_cast<unsigned char>(*p))) p++;
  }
  return total;
}
