// The Options dialog: the ident user ID made from the identity, and the page table.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/window_rec.h"
#include "ui/options.h"
#include "ui/window.h"

namespace {

// Tests options_ident_userid, which picks the ident user ID from the email, nickname and full
// name.
TEST(OptionsIdentUserid, MadeFromTheFirstIdentityFieldThatHasAWord) {
  struct Case {
    const char* email;
    const char* nick;
    const char* full_name;
    const char* expect;
  };
  // The first field holding a word character is used, in the order email, nickname, full name.
  // From the email only the part before "@" counts. The text is cut to 10 characters before other
  // characters are dropped, so "a.b-c_d!xy" becomes "a.b-c_dxy". The full name stops at its first
  // space.
  const std::vector<Case> cases = {
      {"a.b-c_d!xyz12@host.net", "nick", "Full", "a.b-c_dxy"},   // cut to 10, then "!" dropped
      {"joe@example.com", "nick", "Full", "joe"},
      {"", "Nick[away]", "Full", "Nickaway"},
      {"  ", "", "John Smith", "John"},
      {"", "", "", ""},
      {"verylongname123@x", "", "", "verylongna"},
      {"@host", "nick", "", "nick"},   // nothing before "@": the nickname
      {"!!!", "", "Ann", "Ann"},
  };
  for (const Case& c : cases) {
    char out[100];
    options_ident_userid(c.email, c.nick, c.full_name, out, sizeof out);
    EXPECT_STREQ(out, c.expect) << c.email << "|" << c.nick << "|" << c.full_name;
  }
  // The buffer size also bounds the result: four bytes give three characters and the terminator.
  char small[4];
  options_ident_userid("abcdefgh@x", "", "", small, sizeof small);
  EXPECT_STREQ(small, "abc");
}

TEST(OptionsPageTable, ThirtyRowsUnderSevenCategoriesWithTheirTemplates) {
  options_tree_build(nullptr, 1);
  int categories = 0;
  std::set<int> templates;
  std::set<std::string> names;
  const char* category = nullptr;
  // Every row name is unique and found again by options_page_find. Category rows, which have no
  // parent, sit at indent 0, expanded or collapsed. Other rows are PAGE_UNDER at indent 1 under
  // the last category row above them. Template ids are gathered to check that all 30 differ.
  for (int i = 0; i < options_page_count; i++) {
    const options_page_row& row = options_page_rows[i];
    const options_page_rec& p = options_page_table[i];
    EXPECT_NE(p.label[0], 0) << i;
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    EXPECT_EQ(options_page_find(row.name), i);
    if (!row.parent) {
      categories++;
      category = row.name;
      EXPECT_EQ(p.indent, 0);
      EXPECT_TRUE(p.state == PAGE_EXPANDED || p.state == PAGE_COLLAPSED) << row.name;
    } else {
      // A page stands under the category row above it.
      ASSERT_NE(category, nullptr) << row.name;
      EXPECT_STREQ(row.parent, category);
      EXPECT_EQ(p.state, PAGE_UNDER) << row.name;
      EXPECT_EQ(p.indent, 1);
    }
    templates.insert(row.template_id);
  }
  EXPECT_EQ(options_page_count, 30);
  EXPECT_EQ(categories, 7);
  EXPECT_EQ(templates.size(), 30u);
  EXPECT_STREQ(options_page_table[options_page_find("connect")].label, "Connect");
  EXPECT_STREQ(options_page_table[options_page_find("irc.catcher")].label, "Catcher");
  EXPECT_STREQ(options_page_table[options_page_find("sounds.agents")].label, "Agents");
  EXPECT_STREQ(options_page_table[options_page_find("general.lock")].label, "Lock");
  EXPECT_EQ(options_page_find("no.such.page"), -1);
}

TEST(OptionsPageTable, TemplatesMergeInRowOrderWithTheAgentsPageAheadOfRequests) {
  std::vector<int> order(static_cast<size_t>(options_page_count));
  // options_merge_order fills order with row indices and returns how many it wrote, which must be
  // every row.
  ASSERT_EQ(options_merge_order(order.data(), options_page_count), options_page_count);
  std::vector<int> merged;
  for (int row : order) merged.push_back(options_page_rows[row].template_id);
  const std::vector<int> expected = {190, 200, 580, 540, 450, 550, 551, 700, 520, 630,
                                     90,  610, 460, 770, 80,  730, 640, 300, 240, 260,
                                     470, 490, 750, 270, 280, 850, 790, 500, 760, 590};
  EXPECT_EQ(merged, expected);
}

TEST(OptionsPageTable, APageIsNamedByItsRow) {
  int kept = options_current_page;
  // Opening a known row name returns 1 and makes it current. An unknown name returns 0 and leaves
  // the current page as it was.
  EXPECT_EQ(options_open_page("irc.catcher"), 1);
  EXPECT_EQ(options_current_page, options_page_find("irc.catcher"));
  EXPECT_EQ(options_open_page("No such page"), 0);
  EXPECT_EQ(options_current_page, options_page_find("irc.catcher"));
  // The current page is restored so later tests start where they would have.
  options_current_page = kept;
}

TEST(OptionsEventDisplay, TheDefaultsChoicesGiveWhereEventsShow) {
  int kept[WINDOW_EVENT_KINDS];
  memcpy(kept, window_events_default, sizeof kept);
  // The events dialog's choices: default, in channel, in Status, in both, hide.
  const int choice_to_display[][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {4, 2}, {9, 0}};
  // Each pair is a stored choice and the display code expected. Choices 0, 1, 3 and the
  // out-of-range 9 give 0, choice 2 gives 1, and choice 4 gives 2. Kind 0, left at 0, gives 0
  // every time.
  for (const auto& c : choice_to_display) {
    for (int kind = 0; kind < WINDOW_EVENT_KINDS; kind++) window_events_default[kind] = 0;
    window_events_default[5] = c[0];
    EXPECT_EQ(options_event_display(5), c[1]) << "choice " << c[0];
    EXPECT_EQ(options_event_display(0), 0);
  }
  // Kinds outside 0 to WINDOW_EVENT_KINDS-1 give 0.
  EXPECT_EQ(options_event_display(-1), 0);
  EXPECT_EQ(options_event_display(WINDOW_EVENT_KINDS), 0);
  // The saved defaults are copied back, since window_events_default is shared by other tests.
  memcpy(window_events_default, kept, sizeof kept);
}

}  // namespace
