// The Drag Drop page's text made into rules.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/options_pages.h"
#include "core/line_list.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_fixture.h"
#include "remote/dde.h"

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

namespace {

// The DDE server's settings and state, given back after each test.
class OptionsDdeTest : public IniFixture {
 protected:
  char saved_name[sizeof dde_service_name];
  int saved_status = 0, saved_check = 0, saved_delay = 0;
  std::string first, second;
  void SetUp() override {
    IniFixture::SetUp();
    memcpy(saved_name, dde_service_name, sizeof saved_name);
    saved_status = dde_server_status;
    saved_check = dde_check_name;
    saved_delay = option_get(OPT_DDE_DELAY);
    std::string pid = std::to_string(GetCurrentProcessId());
    first = "VarnUnitA" + pid;
    second = "VarnUnitB" + pid;
  }
  void TearDown() override {
    dde_shutdown();
    memcpy(dde_service_name, saved_name, sizeof saved_name);
    dde_server_status = saved_status;
    dde_check_name = saved_check;
    option_set(OPT_DDE_DELAY, saved_delay);
    IniFixture::TearDown();
  }
  int answers(const std::string& name) { return dde_service_exists(name.c_str(), "VERSION"); }
};

}  // namespace

TEST_F(OptionsDdeTest, TheServerMovesToTheNewNameAndTheSettingsReadBack) {
  ASSERT_EQ(options_dde_apply(1, 0, first.c_str(), 250), 1);
  EXPECT_EQ(dde_server_running, 1);
  EXPECT_EQ(answers(first), 1);
  EXPECT_EQ(dde_queue_delay_ms(), 250u);
  // A new name: the server answers under it at once, and no longer under the old one.
  ASSERT_EQ(options_dde_apply(1, 1, second.c_str(), 5), 1);
  EXPECT_EQ(answers(second), 1);
  EXPECT_EQ(answers(first), 0);
  EXPECT_EQ(ini_get("dde", "ServerStatus"), "on");
  EXPECT_EQ(ini_get("dde", "ServiceName"), second);
  EXPECT_EQ(ini_get("dde", "CheckName"), "on");
  EXPECT_EQ(option_get(OPT_DDE_DELAY), 10);   // kept at 10 ms at least
  // A name that is not one word keeps the name in use; -1 keeps the delay.
  for (const char* bad : {"two words", "", "comma,name", "tab\tname"}) {
    options_dde_apply(1, 1, bad, -1);
    EXPECT_STREQ(dde_service_name, second.c_str()) << bad;
    EXPECT_EQ(answers(second), 1) << bad;
  }
  EXPECT_EQ(option_get(OPT_DDE_DELAY), 10);
  // Off: the name is released; a start reads the settings back as they were left.
  ASSERT_EQ(options_dde_apply(0, 0, second.c_str(), 70000), 1);
  EXPECT_EQ(dde_server_running, 0);
  EXPECT_EQ(answers(second), 0);
  EXPECT_EQ(option_get(OPT_DDE_DELAY), 60000);
  EXPECT_EQ(ini_get("dde", "ServerStatus"), "off");
  str_copy(dde_service_name, "Other", sizeof dde_service_name);
  dde_server_status = 1;
  dde_check_name = 1;
  dde_server_start();
  EXPECT_STREQ(dde_service_name, second.c_str());
  EXPECT_EQ(dde_server_status, 0);
  EXPECT_EQ(dde_check_name, 0);
  EXPECT_EQ(dde_server_running, 0);
}
