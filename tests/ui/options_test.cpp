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

TEST(OptionsIdentUserid, MadeFromTheFirstIdentityFieldThatHasAWord) {
  struct Case {
    const char* email;
    const char* nick;
    const char* full_name;
    const char* expect;
  };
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
  char small[4];
  options_ident_userid("abcdefgh@x", "", "", small, sizeof small);
  EXPECT_STREQ(small, "abc");
}

TEST(OptionsPageTable, ThirtyRowsUnderSevenCategoriesWithTheirTemplates) {
  options_tree_build(nullptr, 1);
  int categories = 0;
  std::set<int> templates;
  for (int i = 0; i < OPTIONS_PAGE_COUNT; i++) {
    const options_page_rec& p = options_page_table[i];
    EXPECT_NE(p.label[0], 0) << i;
    if (p.state == PAGE_EXPANDED || p.state == PAGE_COLLAPSED) {
      categories++;
      EXPECT_EQ(p.indent, 0);
    } else {
      EXPECT_EQ(p.state, PAGE_UNDER) << i;
      EXPECT_EQ(p.indent, 1);
    }
  }
  EXPECT_EQ(categories, 7);
  EXPECT_STREQ(options_page_table[0].label, "Connect");
  EXPECT_STREQ(options_page_table[10].label, "Catcher");
  EXPECT_STREQ(options_page_table[15].label, "Agents");
  EXPECT_STREQ(options_page_table[29].label, "Lock");
  EXPECT_EQ(options_template_count, 30);
  for (int i = 0; i < options_template_count; i++) templates.insert(options_templates[i].template_id);
  EXPECT_EQ(templates.size(), 30u);
}

TEST(OptionsPageTable, APageIsNamedByItsLabel) {
  int kept = options_current_page;
  EXPECT_EQ(options_open_page("Catcher"), 1);
  EXPECT_EQ(options_current_page, 10);
  EXPECT_EQ(options_open_page("No such page"), 0);
  EXPECT_EQ(options_current_page, 10);
  options_current_page = kept;
}

TEST(OptionsEventDisplay, TheDefaultsChoicesGiveWhereEventsShow) {
  int kept[WINDOW_EVENT_KINDS];
  memcpy(kept, window_events_default, sizeof kept);
  // The events dialog's choices: default, in channel, in Status, in both, hide.
  const int choice_to_display[][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {4, 2}, {9, 0}};
  for (const auto& c : choice_to_display) {
    for (int kind = 0; kind < WINDOW_EVENT_KINDS; kind++) window_events_default[kind] = 0;
    window_events_default[5] = c[0];
    EXPECT_EQ(options_event_display(5), c[1]) << "choice " << c[0];
    EXPECT_EQ(options_event_display(0), 0);
  }
  EXPECT_EQ(options_event_display(-1), 0);
  EXPECT_EQ(options_event_display(WINDOW_EVENT_KINDS), 0);
  memcpy(window_events_default, kept, sizeof kept);
}

}  // namespace
