// The service switches run as command lines: /firewall reports the proxy and its address,
// /flood reports in the window it ran in.
#include "talk_fixture.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings.h"
#include "irc/proxy.h"

namespace {

// The firewall settings, its enable flag and method, and the five flood options are saved in SetUp
// and restored in TearDown, so the commands run here leave no changes for other tests.
class ServiceCommands : public TalkFixture {
 protected:
  firewall_settings_rec saved_firewall_;
  int saved_enabled_ = 0, saved_method_ = 0;
  int saved_flood_[5] = {};
  // Indexed in step with saved_flood_: entry i of each array belongs to the same option.
  const int flood_options_[5] = {OPT_FLOOD_ON, OPT_FLOOD_TRIGGER, OPT_FLOOD_LINES,
                                 OPT_FLOOD_PER_USER, OPT_FLOOD_IGNORE};

  void SetUp() override {
    TalkFixture::SetUp();
    saved_firewall_ = firewall_settings;
    saved_enabled_ = firewall_enabled;
    saved_method_ = firewall_method;
    for (int i = 0; i < 5; i++) saved_flood_[i] = option_get(flood_options_[i]);
    // The proxy address is cleared so the first case reports that no address was specified.
    firewall_settings.hostname[0] = 0;
    ASSERT_NE(open_channel("#c", {"@me", "bob"}), nullptr);
  }
  void TearDown() override {
    firewall_settings = saved_firewall_;
    firewall_enabled = saved_enabled_;
    firewall_method = saved_method_;
    for (int i = 0; i < 5; i++) option_set(flood_options_[i], saved_flood_[i]);
    TalkFixture::TearDown();
  }
};

TEST_F(ServiceCommands, FirewallReportsItsTypeAndAddress) {
  struct {
    const char* command;
    const char* shown;
  } cases[] = {
      {"/firewall on 4", "* Firewall is ON Socks4 (no address specified)"},
      {"/firewall +5", "* Firewall is ON Socks5 (no address specified)"},
      {"/firewall on p 127.0.0.1 8080", "* Firewall is ON Proxy (127.0.0.1 8080)"},
      {"/firewall 4", "* Firewall is ON Socks4 (127.0.0.1 8080)"},
      {"/firewall off", "* Firewall is OFF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(1, run("#c", c.command)) << c.command;
    EXPECT_EQ(c.shown, last_line("#c")) << c.command;
  }
}

// The Status window's lines are taken before the commands run and compared at the end, which
// proves that every report went only to #c.
TEST_F(ServiceCommands, FloodReportsInTheWindowItRunsIn) {
  std::vector<std::string> status_before = lines_of(status);
  EXPECT_EQ(1, run("#c", "/flood 100"));
  std::vector<std::string> shown = lines_of("#c");
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ("*** Flood protection is ON", shown[shown.size() - 2]);
  EXPECT_EQ("*** Trigger: 100, Queue: 30, User: 10, Ignore: 0", shown.back());
  // "-c" switches off only the ctcp protection and reports it in a single line.
  EXPECT_EQ(1, run("#c", "/flood -c"));
  EXPECT_EQ("*** Ctcp protection is OFF", last_line("#c"));
  EXPECT_EQ(1, run("#c", "/flood off"));
  EXPECT_EQ("*** Flood protection is OFF", last_line("#c"));
  EXPECT_EQ(status_before, lines_of(status));
}

}  // namespace
