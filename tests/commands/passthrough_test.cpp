// The server pass-through: commands that are not built in go to the server, and the
// requests whose replies the numeric handlers match are noted.
#include "../irc/channel_fixture.h"
#include <gtest/gtest.h>

#include <string>

#include "commands/passthrough.h"
#include "irc/numerics.h"
#include "script/command.h"
#include "script/userhost.h"

namespace {

class Passthrough : public ChannelFixture {
 protected:
  void SetUp() override {
    ChannelFixture::SetUp();
    userhost_cancel_all();
    who_pending_free();
    whois_window = nullptr;
    ison_single_nick[0] = 0;
  }
  void TearDown() override {
    userhost_cancel_all();
    who_pending_free();
    whois_window = nullptr;
    ChannelFixture::TearDown();
  }
  int run(const char* line) {
    char** argv = cmd_argv_build(line);
    char a[TEXT_MAX] = "", b[TEXT_MAX] = "";
    int result = cmd_server_passthrough(status, argv, a, b, 0, 1);
    cmd_argv_free(argv);
    return result;
  }
};

TEST_F(Passthrough, RequestsAreNotedForTheirReplies) {
  EXPECT_EQ(1, run("userhost bob"));
  EXPECT_EQ("userhost bob\n", sent());
  ASSERT_NE(nullptr, userhost_queue);
  EXPECT_EQ(USERHOST_ASKED, userhost_queue->kind);
  EXPECT_STREQ("bob", userhost_queue->nick);
  EXPECT_EQ(1, run("who #chan"));
  EXPECT_EQ(1, run("who bob"));   // a nick is no channel: nothing pending for it
  ASSERT_NE(nullptr, who_pending_list);
  EXPECT_STREQ("#chan", who_pending_list->text);
  EXPECT_EQ(nullptr, who_pending_list->next);
  EXPECT_EQ(1, run("whois bob"));
  EXPECT_EQ(status, whois_window);
  EXPECT_EQ(1, run("ison bob"));
  EXPECT_STREQ("bob", ison_single_nick);
  EXPECT_EQ(1, run("ison bob carol"));
  EXPECT_STREQ("", ison_single_nick);
  sent();
  // The replies complete them.
  line(":srv 315 me #chan :End of WHO list");
  EXPECT_EQ(nullptr, who_pending_list);
  line(":srv 318 me bob :End of WHOIS list");
  EXPECT_EQ(nullptr, whois_window);
  run("ison bob");
  line(":srv 303 me :");
  EXPECT_EQ("ison: bob: no such user", last_line(status));
  run("who #a");
  run("who #b");
  line(":srv 901 me :list over");
  EXPECT_EQ(nullptr, who_pending_list);
}

}  // namespace
