// Flood protection over a loopback connection: lines held back after the trigger, the
// FLOODCHECK notice and its echo releasing them, the queue's limits and the lost check.
#include "service_fixture.h"

#include "irc/flood.h"
#include "irc/ignore.h"

namespace {

class FloodProtection : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    flood_reset();
    option_set(OPT_FLOOD_ON, 1);
    option_set(OPT_FLOOD_TRIGGER, 300);
    option_set(OPT_FLOOD_LINES, 30);
    option_set(OPT_FLOOD_PER_USER, 10);
    option_set(OPT_FLOOD_IGNORE, 0);
    option_set(OPT_FLOOD_QUEUE_OPS, 0);
    option_set(OPT_FLOOD_WHOIS, 1);
    option_set(OPT_FLOOD_CTCP, 1);
  }
  void TearDown() override {
    irc_current_message = nullptr;
    flood_reset();
    ServiceFixture::TearDown();
  }
  // A reply of exactly 60 bytes with its line feed.
  static std::string reply(int n, const char* target = "bob") {
    std::string line = std::string("NOTICE ") + target + " :reply " + std::to_string(n) + " ";
    line.append(59 - line.size(), 'x');
    return line + "\n";
  }
  static int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
  }
};

// The message being handled came from nick!user@host.
struct sender {
  char* tokens[8] = {};
  irc_message message = {};
  explicit sender(const char* line, const char* user_host) {
    message.tokens = tokens;
    message.capacity = 8;
    irc_message_tokenize(&message, line);
    message.user_host = const_cast<char*>(user_host);
    irc_current_message = &message;
  }
  ~sender() { irc_current_message = nullptr; }
};

TEST_F(FloodProtection, HoldsLinesAfterTheTriggerUntilTheCheckComesBack) {
  for (int i = 1; i <= 8; i++) server_send_line(reply(i).c_str(), 1);
  std::string out = sent();
  // 4 x 60 bytes go; the fifth would reach 300: the check starts and the rest wait.
  EXPECT_EQ(count_of(out, ":reply "), 4) << out;
  EXPECT_NE(out.find("NOTICE me :FLOODCHECK\n"), std::string::npos) << out;
  EXPECT_EQ(line_list_count(flood_queue), 4);
  // Typed lines are never held.
  server_send_line("PRIVMSG #chan :typed\n", 0);
  EXPECT_EQ(sent(), "PRIVMSG #chan :typed\n");
  // The echo releases the queue (one line at a time through WM_USER+77), in order, and is
  // not shown.
  line(":me!u@h NOTICE me :FLOODCHECK");
  EXPECT_TRUE(pump_until([] { return flood_queue == nullptr; }));
  out = sent();
  EXPECT_EQ(count_of(out, ":reply "), 4) << out;
  EXPECT_LT(out.find(":reply 5 "), out.find(":reply 8 "));
  EXPECT_FALSE(window_has(status, "FLOODCHECK"));
}

TEST_F(FloodProtection, HeldAnswersKeepTheirAddressApartFromTheLine) {
  flood_send_check();
  sent();
  {
    sender from("bob PRIVMSG me :hi", "b@host.example");
    server_send_line("NOTICE bob :\x01VERSION Varn\x01\n", 1);
  }
  server_send_line("NOTICE carol :other\n", 1);
  ASSERT_EQ(line_list_count(flood_queue), 2);
  EXPECT_STREQ(flood_queue->text2, "*!*@host.example");
  line(":me!u@h NOTICE me :FLOODCHECK");
  pump_until([] { return flood_queue == nullptr; });
  std::string out = sent();
  EXPECT_EQ(out, "NOTICE bob :\x01VERSION Varn\x01\nNOTICE carol :other\n");
}

TEST_F(FloodProtection, APersonWhoFillsTheQueueIsIgnoredAndTheLineDropped) {
  option_set(OPT_FLOOD_IGNORE, 60);
  flood_send_check();
  sent();
  {
    sender from("bob PRIVMSG me :hi", "b@host.example");
    for (int i = 1; i <= 11; i++) server_send_line(reply(i).c_str(), 1);
  }
  EXPECT_EQ(line_list_count(flood_queue), 10);
  EXPECT_NE(ignore_find("*!*@host.example"), nullptr);
  ignore_remove(nullptr, IGNORE_QUIET, "*!*@host.example");
}

TEST_F(FloodProtection, TheQueueKeepsTheOldestMessagesAndOperatorCommandsGoAtOnce) {
  flood_send_check();
  sent();
  for (int i = 1; i <= 35; i++) server_send_line(reply(i, "#chan").c_str(), 1);
  ASSERT_EQ(line_list_count(flood_queue), 30);
  EXPECT_NE(std::string(flood_queue->prev->text).find(":reply 30 "), std::string::npos);
  server_send_line("MODE #chan +o bob\n", 1);
  EXPECT_EQ(sent(), "MODE #chan +o bob\n");
  option_set(OPT_FLOOD_QUEUE_OPS, 1);
  server_send_line("KICK #chan bob\n", 1);
  EXPECT_EQ(sent(), "");
}

TEST_F(FloodProtection, ALostCheckReleasesTheQueueAfterSixtySeconds) {
  flood_send_check();
  sent();
  server_send_line(reply(1).c_str(), 1);
  for (int i = 0; i < 59; i++) flood_tick();
  EXPECT_EQ(sent(), "");
  flood_tick();
  EXPECT_FALSE(flood_state.check_pending);
  EXPECT_EQ(sent(), reply(1));
  EXPECT_EQ(flood_queue, nullptr);
}

// The byte count and the average last until a check completes or is abandoned: time alone
// does not clear them. The Flood page's CTCP box chooses whether CTCP replies are counted
// and held; the other switch of CTCP protection (the throttle) has no say here.
TEST_F(FloodProtection, CountersLastUntilACheckAndTheCtcpBoxChoosesTheReplies) {
  const std::string ctcp = "NOTICE bob :\x01PING " + std::string(40, '1') + "\x01\n";
  ASSERT_EQ(ctcp.size(), 60u);
  struct ctcp_case {
    int box, protection;
    int sent_before_check;   // -1: never held
  } cases[] = {{1, 0, 4}, {1, 1, 4}, {0, 1, -1}, {0, 0, -1}};
  for (const ctcp_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "box " << c.box << " protection " << c.protection);
    flood_reset();
    option_set(OPT_FLOOD_CTCP, c.box);
    option_set(OPT_CTCP_PROTECTION, c.protection);
    for (int i = 0; i < 3; i++) server_send_line(ctcp.c_str(), 1);
    for (int i = 0; i < 90; i++) flood_tick();
    for (int i = 0; i < 5; i++) server_send_line(ctcp.c_str(), 1);
    std::string out = sent();
    if (c.sent_before_check < 0) {
      EXPECT_EQ(count_of(out, "PING"), 8) << out;
      EXPECT_EQ(out.find("FLOODCHECK"), std::string::npos) << out;
    } else {
      EXPECT_EQ(count_of(out, "PING"), c.sent_before_check) << out;
      EXPECT_NE(out.find("FLOODCHECK"), std::string::npos) << out;
      EXPECT_EQ(line_list_count(flood_queue), 8 - c.sent_before_check);
    }
  }
}

}  // namespace
