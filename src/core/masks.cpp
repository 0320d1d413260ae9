// Address masks: completing a partial mask and building a mask of a given type.
#include <cstdio>
#include <cstring>

#include "core/util.h"

namespace {

// The text, or "*" when it is empty.
const char* or_star(const char* text) { return *text ? text : "*"; }

bool is_numeric_address(const char* host) {
  if (!*host) return false;
  for (const char* p = host; *p; p++)
    if (!(*p >= '0' && *p <= '9') && *p != '.') return false;
  return true;
}

}  // namespace

// Fills each missing part of nick!user@host with "*", returning a static buffer that the next call
// overwrites; numeric_host is ignored. Examples: "joe" gives "joe!*@*", "u@h" gives "*!u@h", "a.b"
// gives "*!*@a.b".
const char* mask_complete(const char* text, int numeric_host) {
  (void)numeric_host;
  static char result[TEXT_MAX];
  if (!text) text = "";
  char work[TEXT_MAX];
  str_copy(work, text, sizeof work);
  char* bang = strchr(work, '!');
  char* at = strchr(work, '@');
  // A '!' only splits off the nick when it comes before the '@'; "u@h!x" takes the '@' branch and
  // gives "*!u@h!x".
  if (bang && at && bang < at) {
    *bang = 0;
    *at = 0;
    snprintf(result, sizeof result, "%s!%s@%s", or_star(work), or_star(bang + 1), or_star(at + 1));
  } else if (at) {
    *at = 0;
    snprintf(result, sizeof result, "*!%s@%s", or_star(work), or_star(at + 1));
  } else if (bang) {
    // nick!user without a host
    *bang = 0;
    snprintf(result, sizeof result, "%s!%s@*", or_star(work), or_star(bang + 1));
  } else if (strchr(work, '.')) {
    snprintf(result, sizeof result, "*!*@%s", work);
  } else {
    snprintf(result, sizeof result, "%s!*@*", or_star(work));
  }
  return result;
}

// Builds a ban-style mask in a static buffer that the next call overwrites; types 0 to 4 put "*"
// for the nick, 5 to 9 keep it, and any other type gives the full nick!user@host like 5.
const char* address_mask_make(const char* nick, const char* user, const char* host, int type) {
  static char result[TEXT_MAX];
  if (!nick) nick = "";
  if (!user) user = "";
  if (!host) host = "";

  char domain[TEXT_MAX];
  const char* dot = strchr(host, '.');
  if (!dot) {
    str_copy(domain, host, sizeof domain);
  } else if (is_numeric_address(host)) {
    const char* last = strrchr(host, '.');
    snprintf(domain, sizeof domain, "%.*s.*", static_cast<int>(last - host), host);
  } else {
    snprintf(domain, sizeof domain, "*.%s", dot + 1);
  }
  // A long user name loses its first character before the "*" is put in front.
  const char* short_user = strlen(user) >= 10 ? user + 1 : user;

  // Example: user "abcdefghij" (10 characters) with type 1 and host "h" gives "*!*bcdefghij@h".
  switch (type) {
    case 0: snprintf(result, sizeof result, "*!%s@%s", user, host); break;
    case 1: snprintf(result, sizeof result, "*!*%s@%s", short_user, host); break;
    case 2: snprintf(result, sizeof result, "*!*@%s", host); break;
    case 3: snprintf(result, sizeof result, "*!*%s@%s", short_user, domain); break;
    case 4: snprintf(result, sizeof result, "*!*@%s", domain); break;
    case 5: snprintf(result, sizeof result, "%s!%s@%s", nick, user, host); break;
    case 6: snprintf(result, sizeof result, "%s!*%s@%s", nick, short_user, host); break;
    case 7: snprintf(result, sizeof result, "%s!*@%s", nick, host); break;
    case 8: snprintf(result, sizeof result, "%s!*%s@%s", nick, short_user, domain); break;
    case 9: snprintf(result, sizeof result, "%s!*@%s", nick, domain); break;
    default: snprintf(result, sizeof result, "%s!%s@%s", nick, user, host); break;
  }
  return result;
}
