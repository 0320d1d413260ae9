// The channel modes dialog's lines: removing masks in batches, replacing one, applying the
// dialog's values, and the shown list entries.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "irc/chanmodes.h"

namespace {

using lines = std::vector<std::string>;

// The default batch is 3. One named network gives 4 and three others give 6. With 1 and 4 as the
// first two arguments the result is 4, even for a network whose default is 6.
TEST(ChanmodesLines, BatchSize) {
  EXPECT_EQ(chanmodes_batch_size(0, 0, ""), 3);
  EXPECT_EQ(chanmodes_batch_size(0, 0, "EFnet"), 4);
  for (const char* network : {"undernet", "DALnet", "StarChat"})
    EXPECT_EQ(chanmodes_batch_size(0, 0, network), 6) << network;
  EXPECT_EQ(chanmodes_batch_size(1, 4, "undernet"), 4);
}

// Seven masks in batches of 3 make lines of 3, 3 and 1 masks, each with one mode letter per mask
// ("-bbb", then "-b"). Invites use "I". Replacing an exception is a single "-e+e old new" line.
TEST(ChanmodesLines, RemovingSevenBansInThrees) {
  lines masks = {"a!*@*", "b!*@*", "c!*@*", "d!*@*", "e!*@*", "f!*@*", "g!*@*"};
  EXPECT_EQ(chanmodes_remove_lines("#c", CHANMODES_BANS, masks, chanmodes_batch_size(0, 0, "x")),
            (lines{"MODE #c -bbb a!*@* b!*@* c!*@*\n", "MODE #c -bbb d!*@* e!*@* f!*@*\n",
                   "MODE #c -b g!*@*\n"}));
  EXPECT_EQ(chanmodes_remove_lines("#c", CHANMODES_INVITES, {"a", "b", "c", "d"}, 4),
            (lines{"MODE #c -IIII a b c d\n"}));
  EXPECT_EQ(chanmodes_edit_line("#c", CHANMODES_EXCEPTS, "old", "new"), "MODE #c -e+e old new\n");
}

// Only what differs from `before` produces a line. Added modes come before removed ones, so "nt"
// to "nm" gives "+m-t". A topic is sent after a ":" so that blanks survive. A new limit and key
// give "+lk 10 k$y": only the key's first word is sent.
TEST(ChanmodesLines, Apply) {
  chanmodes_values before;
  before.topic = "topic";
  before.modes = "nt";
  struct row {
    const char* what;
    chanmodes_values after;
    lines expected;
  };
  // Copies `before` and applies one lambda to the copy, so each row differs from the old values in
  // just the way it names.
  auto with = [&](auto change) {
    chanmodes_values v = before;
    change(v);
    return v;
  };
  const std::vector<row> rows = {
      {"nothing changed", before, {}},
      {"t off, m on", with([](chanmodes_values& v) { v.modes = "nm"; }), {"MODE #c +m-t\n"}},
      {"topic", with([](chanmodes_values& v) { v.topic = "new $topic"; }), {"TOPIC #c :new $topic\n"}},
      {"limit and key set",
       with([](chanmodes_values& v) {
         v.limit_on = 1;
         v.limit = 10;
         v.key_on = 1;
         v.key = "k$y rest";
       }),
       {"MODE #c +lk 10 k$y\n"}},
  };
  for (const row& r : rows) EXPECT_EQ(chanmodes_apply_lines("#c", before, r.after), r.expected) << r.what;

  chanmodes_values keyed = before;
  keyed.limit_on = 1;
  keyed.limit = 5;
  keyed.key_on = 1;
  keyed.key = "old";
  chanmodes_values cleared = keyed;
  cleared.limit_on = 0;
  cleared.key_on = 0;
  // Removing the limit takes no parameter, while removing the key names the old key: "-lk old".
  EXPECT_EQ(chanmodes_apply_lines("#c", keyed, cleared), (lines{"MODE #c -lk old\n"}));
  chanmodes_values changed = keyed;
  changed.key = "new";
  changed.limit = 5;
  // The limit is unchanged at 5, so only the key is replaced, in one "-k+k old new" line.
  EXPECT_EQ(chanmodes_apply_lines("#c", keyed, changed), (lines{"MODE #c -k+k old new\n"}));
}

// mktime with tm_isdst at -1 reads the fields as local time, so the expected text holds in any
// time zone. A nonzero time adds the month, the day with its ordinal and a 12-hour clock. A
// nonzero last argument adds the auto-unban delay: 300 seconds is "5mins".
TEST(ChanmodesLines, EntryLine) {
  struct tm t = {};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 3;
  t.tm_hour = 15;
  t.tm_min = 4;
  t.tm_isdst = -1;
  time_t when = mktime(&t);
  EXPECT_EQ(chanmodes_entry_line("*!*@x", "op", when, 0), "*!*@x\top Mar 3rd 3:04pm");
  EXPECT_EQ(chanmodes_entry_line("*!*@x", "op", when, 300), "*!*@x\top Mar 3rd 3:04pm [Auto-unban in 5mins]");
  EXPECT_EQ(chanmodes_entry_line("*!*@x", "op", 0, 0), "*!*@x\top");
}

}  // namespace
