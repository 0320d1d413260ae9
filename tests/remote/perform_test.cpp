// Perform and rejoin after connecting: the Perform list in order, its switch, the rejoin of
// the channel windows marked at the welcome (with their keys).
#include <winsock2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../irc/channel_fixture.h"
#include "core/app.h"
#include "core/options_irc.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "irc/channel.h"
#include "irc/server.h"
#include "remote/perform.h"

namespace {

// Saves the global Perform list and switch before each test, and starts with an empty list.
class PerformTest : public ChannelFixture {
 protected:
  line_list* saved_list_ = nullptr;
  int saved_enabled_ = 0;

  void SetUp() override {
    ChannelFixture::SetUp();
    saved_list_ = perform_list;
    saved_enabled_ = perform_enabled;
    perform_list = nullptr;
  }
  void TearDown() override {
    // The list the test built is freed before the saved one is put back, so tests leave no lines
    // behind.
    line_list_free(perform_list);
    perform_list = saved_list_;
    perform_enabled = saved_enabled_;
    ChannelFixture::TearDown();
  }
};

TEST_F(PerformTest, LinesRunInOrderOnlyWhenSwitchedOn) {
  // Lines with and without a leading slash are both expected to run as commands, in insertion
  // order.
  perform_list = line_list_insert(perform_list, "/echo -s first perform", LINE_APPEND, 0);
  perform_list = line_list_insert(perform_list, "echo -s second perform", LINE_APPEND, 0);
  perform_enabled = 0;
  perform_on_connect();
  EXPECT_TRUE(lines_of(status).empty());
  perform_enabled = 1;
  perform_on_connect();
  std::vector<std::string> expected = {"first perform", "second perform"};
  EXPECT_EQ(expected, lines_of(status));
}

TEST_F(PerformTest, MarkedChannelsAreRejoinedWithTheirKeys) {
  // Only windows in the REJOIN state are expected to send JOIN, with the key from channel_text2
  // when it is not empty. The parted #left is skipped, so exactly two lines are sent.
  struct { const char* name; int state; const char* key; } channels[] = {
      {"#keyed", CHANNEL_STATE_REJOIN, "sekrit"},
      {"#plain", CHANNEL_STATE_REJOIN, ""},
      {"#left", CHANNEL_STATE_PARTED, "nope"},
  };
  for (const auto& c : channels) {
    HWND window = window_create(c.name, WINDOW_CHANNEL, 0, 0);
    ASSERT_NE(window, nullptr);
    window_rec* rec = window_find_by_hwnd(window);
    rec->joined = static_cast<unsigned char>(c.state);
    str_copy(rec->channel_text2, c.key, sizeof rec->channel_text2);
  }
  perform_on_connect();
  std::string sent = this->sent();
  EXPECT_NE(std::string::npos, sent.find("JOIN #keyed sekrit\n")) << sent;
  EXPECT_NE(std::string::npos, sent.find("JOIN #plain\n")) << sent;
  EXPECT_EQ(std::string::npos, sent.find("#left")) << sent;
  EXPECT_EQ(2, std::count(sent.begin(), sent.end(), '\n'));
  window_rec* keyed = window_find_by_name("#keyed");
  ASSERT_NE(keyed, nullptr);
  // A rejoined window moves to JOINING.
  EXPECT_EQ(CHANNEL_STATE_JOINING, keyed->joined);
}

TEST_F(PerformTest, WithoutRejoinOnConnectTheWindowsStayNotJoined) {
  HWND window = window_create("#kept", WINDOW_CHANNEL, 0, 0);
  ASSERT_NE(window, nullptr);
  window_rec* rec = window_find_by_hwnd(window);
  rec->joined = CHANNEL_STATE_REJOIN;
  // With this option on, nothing is sent, the window keeps REJOIN, and no text is written to it.
  option_set(OPT_NO_REJOIN_ON_CONNECT, 1);
  perform_on_connect();
  EXPECT_EQ(std::string::npos, sent().find("JOIN"));
  EXPECT_EQ(CHANNEL_STATE_REJOIN, rec->joined);
  EXPECT_TRUE(lines_of(window).empty());
  // Switched on again, the next connect rejoins it.
  option_set(OPT_NO_REJOIN_ON_CONNECT, 0);
  perform_on_connect();
  EXPECT_NE(std::string::npos, sent().find("JOIN #kept\n"));
  EXPECT_EQ(CHANNEL_STATE_JOINING, rec->joined);
}

TEST_F(PerformTest, TheWelcomeMarksAKickedChannelForTheRejoin) {
  HWND window = window_create("#kicked", WINDOW_CHANNEL, 0, 0);
  ASSERT_NE(window, nullptr);
  window_rec* rec = window_find_by_hwnd(window);
  rec->joined = CHANNEL_STATE_PARTED;
  rec->not_joined = 1;
  rec->mode_requests = 2;
  // The welcome turns the parted window into REJOIN, clears not_joined and mode_requests, and
  // takes the network name from the welcome text.
  line(":irc.test 001 me :Welcome to the TestNet IRC Network me!u@127.0.0.1");
  EXPECT_EQ(CHANNEL_STATE_REJOIN, rec->joined);
  EXPECT_EQ(0, rec->not_joined);
  EXPECT_EQ(0, rec->mode_requests);
  EXPECT_STREQ("TestNet", network_name);
  // Drains what the welcome sent, so the next check sees only what Perform sends.
  sent();
  perform_on_connect();
  EXPECT_NE(std::string::npos, sent().find("JOIN #kicked\n"));
  EXPECT_EQ(CHANNEL_STATE_JOINING, rec->joined);
  EXPECT_EQ(0, rec->not_joined);
}

TEST_F(PerformTest, AnEmptyListSwitchesPerformOff) {
  int saved_option = option_get(OPT_PERFORM);
  option_set(OPT_PERFORM, 1);
  // With no Perform lines, loading switches off both perform_enabled and OPT_PERFORM. Once an n0
  // entry exists, it stays on.
  perform_load();
  EXPECT_EQ(0, perform_enabled);
  EXPECT_EQ(0, option_get(OPT_PERFORM));
  ini_write("Perform", "n0", "/join #x", ini_path);
  option_set(OPT_PERFORM, 1);
  perform_load();
  EXPECT_EQ(1, perform_enabled);
  // Restores the option this test overrode.
  option_set(OPT_PERFORM, saved_option);
}

}  // namespace
