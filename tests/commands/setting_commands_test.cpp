// The two on/off forms of the setting commands.
#include <gtest/gtest.h>

#include "commands/setting_commands.h"

// Both forms read "on" without regard to case or a leading blank, and both read "off". For any
// other word, form_a keeps the current value while form_b gives 0; for a null word, both keep the
// value.
TEST(SettingForms, OnOffAndOtherWords) {
  struct row {
    const char* word;
    int value;
    int form_a;
    int form_b;
  };
  const row rows[] = {
      {"on", 0, 1, 1},      {"ON", 0, 1, 1},   {"off", 1, 0, 0},
      {"maybe", 1, 1, 0},   {"maybe", 0, 0, 0}, {nullptr, 1, 1, 1},
      {nullptr, 0, 0, 0},   {" on", 0, 1, 1},
  };
  for (const row& r : rows) {
    EXPECT_EQ(setting_form_a(r.word, r.value), r.form_a) << (r.word ? r.word : "none");
    EXPECT_EQ(setting_form_b(r.word, r.value), r.form_b) << (r.word ? r.word : "none");
  }
}
