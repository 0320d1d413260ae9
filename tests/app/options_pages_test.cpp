// The Drag Drop page's text made into rules.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options_pages.h"
#include "core/line_list.h"

TEST(OptionsDragDropRules, OneRuleALineWithAMaskAndACommand) {
  const struct {
    const char* text;
    std::vector<std::string> rules;
  } cases[] = {
      {"*.wav:/sound $1 $2-\r\n*.*:/dcc send $1 $2-\r\n",
       {"*.wav:/sound $1 $2-", "*.*:/dcc send $1 $2-"}},
      {"  *.txt:/echo $2-  \n\n\r\n*.mp3:/splay $2-", {"*.txt:/echo $2-", "*.mp3:/splay $2-"}},
      {":/no mask\r\nno colon\r\n*.zip:\r\n*.log:/echo $2-", {"*.log:/echo $2-"}},
      {"", {}},
      {"\r\n   \r\n", {}},
  };
  for (const auto& c : cases) {
    line_list* list = options_rules_from_text(c.text);
    std::vector<std::string> got;
    for (const line_list* node = list; node; node = node->next) got.push_back(node->text);
    EXPECT_EQ(got, c.rules) << c.text;
    line_list_free(list);
  }
  EXPECT_EQ(options_rules_from_text(nullptr), nullptr);
  // A line longer than a list text is dropped, not cut into another command.
  std::string long_line = "*.x:/echo " + std::string(2000, 'a');
  line_list* list = options_rules_from_text(long_line.c_str());
  EXPECT_EQ(list, nullptr);
  line_list_free(list);
}
