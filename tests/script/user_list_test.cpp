// User-list levels and lines: merging level lists, comparing single levels, the parts of a
// user line, and the user-list identifiers.
#include <gtest/gtest.h>

#include <string>

#include "core/script_events.h"
#include "core/util.h"
#include "script/user_list.h"

namespace {

// One row of the merge table: the two level lists, the mode given to user_levels_merge, the text
// expected in the output buffer and the expected return. The rows show that add and remove return
// the count of levels kept, so "3" plus "5,=7" gives "3,5,=7" and 3. The comparison modes return 1
// or 0.
struct merge_case {
  const char* old_levels;
  const char* new_levels;
  int mode;
  // nullptr means only the return value is checked, as it is for every comparison row.
  const char* out;
  int result;
};

TEST(UserLevelsMerge, AddsRemovesAndComparesLevels) {
  const merge_case cases[] = {
      {"3", "5,=7", USER_LEVELS_ADD, "3,5,=7", 3},
      {"3,5,=7", "3", USER_LEVELS_REMOVE, "5,=7", 2},
      {"3,5", "5", USER_LEVELS_ADD, "3,5", 2},
      {"3,=5", "5,6", USER_LEVELS_ADD, "3,=5,6", 3},   // the "=" form already there stays
      {"=7", "7", USER_LEVELS_REMOVE, "", 0},
      {"Friend,5", "friend", USER_LEVELS_REMOVE, "5", 1},
      {"", "4", USER_LEVELS_ADD, "4", 1},
      {" 3 , 4 ", "", USER_LEVELS_ADD, "3,4", 2},
      {"5", "5", USER_LEVEL_EQUAL, nullptr, 1},
      {"=5", "5", USER_LEVEL_EQUAL, nullptr, 1},
      {"OPS", "ops", USER_LEVEL_EQUAL, nullptr, 1},
      {"5", "6", USER_LEVEL_EQUAL, nullptr, 0},
      {"4", "5", USER_LEVEL_BELOW, nullptr, 1},
      {"5", "5", USER_LEVEL_BELOW, nullptr, 0},
      {"6", "5", USER_LEVEL_ABOVE, nullptr, 1},
      {"ops", "5", USER_LEVEL_BELOW, nullptr, 0},
  };
  for (const merge_case& c : cases) {
    // The buffer starts non-empty, so a row expecting "" proves the function wrote the empty list.
    // One such row removes 7 from "=7".
    char out[TEXT_MAX] = "untouched";
    EXPECT_EQ(c.result, user_levels_merge(c.old_levels, c.new_levels, out, c.mode))
        << c.old_levels << " / " << c.new_levels << " / " << c.mode;
    // Merging is case-blind and trims spaces: "Friend,5" less "friend" leaves "5", and " 3 , 4 "
    // comes out as "3,4".
    if (c.out) {
      EXPECT_STREQ(c.out, out) << c.old_levels << " / " << c.new_levels;
    }
  }
  // At most 40 levels are kept.
  std::string many;
  // Builds "1,2,...,50", ten levels more than the cap, so the count returned for an add to an
  // empty list shows where it stops.
  for (int i = 1; i <= 50; i++) many += (i > 1 ? "," : "") + std::to_string(i);
  char out[TEXT_MAX];
  EXPECT_EQ(USER_LEVELS_MAX, user_levels_merge("", many.c_str(), out, USER_LEVELS_ADD));
}

// Each row has a user line, the expected return of user_line_parts, and the levels, address and
// info it should give. Levels come before the colon, the address runs to the next space and info
// is the rest. Leading spaces are skipped.
TEST(UserLine, PartsOfALineAndTheLinesThatAreComments) {
  struct {
    const char* line;
    int result;
    const char* levels;
    const char* address;
    const char* info;
  } cases[] = {
      {"5,=7:nick!*@host a friend", 1, "5,=7", "nick!*@host", "a friend"},
      {"  3:  *!*@x.org", 1, "3", "*!*@x.org", ""},
      {"remote:nick", 1, "remote", "nick", ""},
      {"; 5:nick", 0, "", "", ""},
      {"rem 5:nick", 0, "", "", ""},
      {"REM", 0, "", "", ""},
      {"5:", 0, "", "", ""},
      {"5 nick", 0, "", "", ""},
      {"", 0, "", "", ""},
  };
  for (const auto& c : cases) {
    std::string levels, address, info;
    EXPECT_EQ(c.result, user_line_parts(c.line, &levels, &address, &info)) << c.line;
    // After a 0 return the parts are not checked.
    if (!c.result) continue;
    EXPECT_EQ(c.levels, levels) << c.line;
    EXPECT_EQ(c.address, address) << c.line;
    EXPECT_EQ(c.info, info) << c.line;
  }
}

}  // namespace
