// The notify list on a connection: ISON polls line by line, WATCH lists and their answers,
// sightings from messages, the reports and the stored form.
#include "service_fixture.h"

#include "irc/notify.h"

namespace {

// SetUp sets watch_limit to 0 so the list goes by ISON polls. It turns notify on and keeps reports
// out of the active window, so they land in Status.
class NotifyList : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    notify_list_free();
    notify_reset();
    option_set(OPT_NOTIFY_ON, 1);
    option_set(OPT_NOTIFY_IN_ACTIVE, 0);
    server_features.watch_limit = 0;
    // Zeroing this keeps connect actions from adding their own output to what the tests read with
    // sent().
    server_connection.connect_actions_pending = 0;
  }
  void TearDown() override {
    notify_list_free();
    ServiceFixture::TearDown();
  }
  // The notify reports are the Status lines that start with "*** "; other Status lines are left
  // out.
  std::vector<std::string> reports() {
    std::vector<std::string> out;
    for (const std::string& l : lines_of(status))
      if (l.rfind("*** ", 0) == 0) out.push_back(l);
    return out;
  }
};

TEST_F(NotifyList, StoredFormAndPollInterval) {
  // A leading "+" sets NOTIFY_WHOIS and is not part of the nick. NOTE and WAVE run to the next
  // keyword.
  notify_entry* e = notify_add("+bob NOTE:a good friend WAVE:c:\\sounds\\bell.wav");
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->nick, "bob");
  EXPECT_STREQ(e->note, "a good friend");
  EXPECT_STREQ(e->sound, "c:\\sounds\\bell.wav");
  EXPECT_EQ(e->flags & NOTIFY_WHOIS, NOTIFY_WHOIS);
  char text[TEXT_MAX];
  notify_entry_text(e, text, sizeof text);
  // The stored form puts the "+" back and writes NOTE before WAVE, whichever order they were given
  // in.
  EXPECT_STREQ(text, "+bob NOTE:a good friend WAVE:c:\\sounds\\bell.wav");
  notify_entry* plain = notify_add("carol WAVE:ding.wav NOTE:x");
  ASSERT_NE(plain, nullptr);
  EXPECT_STREQ(plain->sound, "ding.wav");
  EXPECT_STREQ(plain->note, "x");
  // The list already holds "bob", so "BOB" counts as the same nick and adding it fails.
  EXPECT_EQ(notify_add("BOB"), nullptr);  // listed already
  notify_list_free();
  for (int i = 0; i < 10; i++) notify_add(("n" + std::to_string(i)).c_str());
  // The poll interval depends on the list's size: 10 nicks give 30 and 45 nicks give 45.
  EXPECT_EQ(notify_interval(), 30);
  for (int i = 10; i < 45; i++) notify_add(("n" + std::to_string(i)).c_str());
  EXPECT_EQ(notify_interval(), 45);
}

TEST_F(NotifyList, IsonLinesGoOneAtATimeAndSettleTheirNicks) {
  // 40 nicks of 20 characters: more than one 450-character line.
  std::vector<std::string> nicks;
  for (int i = 0; i < 40; i++) {
    char nick[32];
    snprintf(nick, sizeof nick, "watcher%013d", i);
    nicks.push_back(nick);
    notify_add(nick);
  }
  notify_send_watch_list(1);
  std::string first = sent();
  ASSERT_EQ(first.rfind("ISON ", 0), 0u);
  // The limit of 451 allows a 450-character line plus its newline.
  EXPECT_LE(first.size(), 451u);
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 1);
  EXPECT_NE(first.find(nicks[0]), std::string::npos);
  // The second poll is sent only once the first one is answered. A nick settled by that answer
  // does not appear in the later line.
  line(":irc.test 303 me :" + nicks[1]);
  std::string second = sent();
  ASSERT_EQ(second.rfind("ISON ", 0), 0u);
  EXPECT_NE(second.find(nicks[39]), std::string::npos);
  EXPECT_EQ(second.find(nicks[1] + " "), std::string::npos);
  line(":irc.test 303 me :" + nicks[39]);
  // Both lines are answered, so no third poll is sent.
  EXPECT_EQ(sent(), "");
  std::vector<std::string> r = reports();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0], "*** " + nicks[1] + " is on IRC");
  EXPECT_EQ(r[1], "*** " + nicks[39] + " is on IRC");
  // The reply is the poll's: not shown as a reply.
  EXPECT_FALSE(window_has(status, "303"));
}

TEST_F(NotifyList, SightingsReportOnceAndLeavingIsReported) {
  notify_add("alice NOTE:from work");
  notify_add("+bob");
  // The message is a sighting of alice before any poll. She is still reported only once, as r[1]
  // being bob shows.
  line(":alice!a@example.org PRIVMSG me :hello");
  notify_send_watch_list(1);
  EXPECT_EQ(sent(), "ISON alice bob\n");
  line(":irc.test 303 me :alice bob");
  // bob carries the WHOIS flag.
  EXPECT_EQ(sent(), "WHOIS bob\n");
  // No poll is waiting, so this 303 answers the user's own ISON and is shown as a reply.
  line(":irc.test 303 me :bob");   // no poll pending: the user's own ISON
  EXPECT_TRUE(window_has(status, "bob"));
  notify_send_watch_list(0);
  EXPECT_EQ(sent(), "ISON alice bob\n");
  // An empty answer to a poll reports each listed nick that was on IRC as gone, then reports that
  // no one is on.
  line(":irc.test 303 me :");
  std::vector<std::string> r = reports();
  ASSERT_GE(r.size(), 5u);
  EXPECT_EQ(r[0].rfind("*** alice is on IRC", 0), 0u) << r[0];
  // The last 12 characters hold the note in brackets.
  EXPECT_EQ(r[0].substr(r[0].size() - 12), " [from work]") << r[0];
  EXPECT_EQ(r[1], "*** bob is on IRC");
  EXPECT_EQ(r[r.size() - 3], "*** alice has left IRC [from work]");
  EXPECT_EQ(r[r.size() - 2], "*** bob has left IRC");
  EXPECT_EQ(r[r.size() - 1], "*** No one in your notify list is on IRC");
}

TEST_F(NotifyList, ServersWithWatchGetOneListAndAnswerWithIt) {
  // A nonzero watch_limit makes the list go to the server as one WATCH line, and no ISON polls
  // follow.
  server_features.watch_limit = 128;
  notify_add("alice");
  notify_add("bob");
  notify_send_watch_list(1);
  EXPECT_EQ(sent(), "WATCH C +alice +bob\n");
  EXPECT_TRUE(notify_watch_mode);
  for (int i = 0; i < 100; i++) notify_tick();
  EXPECT_EQ(sent(), "");   // no ISON polls
  // 604 and 600 report a nick as on, with user@host. 601 reports a nick as gone. 605 and 607 give
  // no " IRC" report.
  line(":irc.test 604 me alice al host.example 1700000000 :is online");
  line(":irc.test 605 me bob * * 0 :is offline");
  line(":irc.test 607 me :End of WATCH l");
  line(":irc.test 601 me alice al host.example 1700000100 :logged offline");
  line(":irc.test 600 me bob b host.example 1700000200 :logged online");
  std::vector<std::string> r = reports();
  std::vector<std::string> expected = {"*** alice is on IRC (al@host.example)",
                                       "*** alice has left IRC",
                                       "*** bob is on IRC (b@host.example)"};
  std::vector<std::string> got;
  // Only the on and gone reports count here, whatever else the WATCH replies put in Status.
  for (const std::string& l : r)
    if (l.find(" IRC") != std::string::npos) got.push_back(l);
  EXPECT_EQ(got, expected);
  // In WATCH mode a single added nick is sent as its own "WATCH +nick".
  notify_send_one("carol");
  EXPECT_EQ(sent(), "WATCH +carol\n");
}

}  // namespace
