// Completing masks and building address masks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/util.h"

TEST(UtilMasks, Complete) {
  struct complete_case {
    const char* text;
    const char* expected;
  };
  const std::vector<complete_case> cases = {
      {"nick", "nick!*@*"},
      {"irc.example.org", "*!*@irc.example.org"},
      {"1.2.3.4", "*!*@1.2.3.4"},
      {"user@host.org", "*!user@host.org"},
      {"@host.org", "*!*@host.org"},
      {"user@", "*!user@*"},
      {"nick!user@host", "nick!user@host"},
      {"!@", "*!*@*"},
      {"nick!@host", "nick!*@host"},
      {"!user@", "*!user@*"},
      {"nick!user", "nick!user@*"},
      {"", "*!*@*"},
  };
  for (const complete_case& c : cases) {
    EXPECT_STREQ(mask_complete(c.text, 0), c.expected) << c.text;
    EXPECT_STREQ(mask_complete(c.text, 1), c.expected) << c.text;
  }
}

// A 900-character host plus ".org" fits and comes back whole after "*!*@". Longer input is cut to
// TEXT_MAX - 1 characters. 3000 n's give exactly TEXT_MAX - 1 n's, with no "!*@*" appended. A
// 990-character user joined to that host gives a mask of exactly TEXT_MAX - 1 characters that
// still starts with "*!u", so the cut falls at the end, not the start.
TEST(UtilMasks, CompleteLongTextIsBounded) {
  std::string host(900, 'a');
  host += ".org";
  EXPECT_EQ(mask_complete(host.c_str(), 0), "*!*@" + host);
  std::string nick(3000, 'n');
  const char* mask = mask_complete(nick.c_str(), 0);
  EXPECT_EQ(std::string(mask), std::string(TEXT_MAX - 1, 'n'));
  std::string user(990, 'u');
  mask = mask_complete((user + "@" + host).c_str(), 0);
  EXPECT_EQ(std::string(mask).size(), static_cast<size_t>(TEXT_MAX - 1));
  EXPECT_EQ(std::string(mask, 3), "*!u");
}

// Types 0 to 4 use "*" for the nick: exact user, "*user", any user, then the same two forms with
// the host widened to "*." plus its domain. Types 5 to 9 repeat these with the given nick. Any
// other type, such as 10 or -1, gives the full nick!user@host. With host "a.b.c", the domain is
// "b.c", so type 4 gives "*!*@*.b.c".
TEST(UtilMasks, AddressMaskTypes) {
  struct mask_case {
    const char* user;
    const char* host;
    int type;
    const char* expected;
  };
  const std::vector<mask_case> cases = {
      {"user", "a.b.c", 0, "*!user@a.b.c"},
      {"user", "a.b.c", 1, "*!*user@a.b.c"},
      {"user", "a.b.c", 2, "*!*@a.b.c"},
      {"user", "a.b.c", 3, "*!*user@*.b.c"},
      {"user", "a.b.c", 4, "*!*@*.b.c"},
      {"user", "a.b.c", 5, "nick!user@a.b.c"},
      {"user", "a.b.c", 6, "nick!*user@a.b.c"},
      {"user", "a.b.c", 7, "nick!*@a.b.c"},
      {"user", "a.b.c", 8, "nick!*user@*.b.c"},
      {"user", "a.b.c", 9, "nick!*@*.b.c"},
      {"user", "a.b.c", 10, "nick!user@a.b.c"},
      {"user", "a.b.c", -1, "nick!user@a.b.c"},
      // A numeric address: the domain is the address up to its last dot and ".*".
      {"user", "1.2.3.4", 4, "*!*@1.2.3.*"},
      {"user", "1.2.3.4", 3, "*!*user@1.2.3.*"},
      {"user", "1.2.3.4", 9, "nick!*@1.2.3.*"},
      {"user", "1.2.3.4", 2, "*!*@1.2.3.4"},
      // A host without a dot is its own domain.
      {"user", "localhost", 4, "*!*@localhost"},
      // A user name of 10 characters or more loses its first character in the "*" forms.
      {"~abcdefghi", "a.b.c", 1, "*!*abcdefghi@a.b.c"},
      {"~abcdefghi", "a.b.c", 0, "*!~abcdefghi@a.b.c"},
      {"~abcdefghi", "a.b.c", 8, "nick!*abcdefghi@*.b.c"},
      {"~abcdefgh", "a.b.c", 6, "nick!*~abcdefgh@a.b.c"},
  };
  for (const mask_case& c : cases)
    EXPECT_STREQ(address_mask_make("nick", c.user, c.host, c.type), c.expected)
        << c.user << "@" << c.host << " type " << c.type;
}
