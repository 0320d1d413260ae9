// Channel and server commands run as command lines: joins with their switches and pending
// window flags, parts, bans with timed unbans and USERHOST, /pop, the ignore and address
// list commands, and their errors.
#include "core/join_pending.h"
#include "talk_fixture.h"
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/window_rec.h"
#include "irc/channel.h"
#include "irc/ial.h"
#include "irc/ignore.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "irc/server_list.h"
#include "script/command.h"
#include "script/userhost.h"

namespace {

// Drives channel and server command lines through the fixture's run helper and checks three
// things: the protocol text captured by sent, the last line printed to a window, and the lists the
// commands leave behind. SetUp opens #c with the user as operator beside bob and carol, opens #d,
// and stores bob's address so nick-based bans and ignores build masks at once. TearDown cancels
// pending USERHOST requests, frees the unban-timer, join-pending and both ignore lists, and sets
// each global to null so the next test starts empty. Several tests feed server lines through line
// to complete requests that a command started.
class ChannelCommands : public TalkFixture {
 protected:
  void SetUp() override {
    TalkFixture::SetUp();
    // Mask type 2 is what turns a plain /ban bob into *!*@host.example.net in the first test.
    option_set(OPT_MASK_TYPE, 2);
    // The invited channel starts empty, so /join -i has nothing to join until an INVITE arrives.
    channel_invited[0] = 0;
    ASSERT_NE(open_channel("#c", {"@me", "bob", "carol"}), nullptr);
    ASSERT_NE(open_channel("#d", {"me"}), nullptr);
    // dave never gets an entry here, so the cases that name him must send USERHOST first.
    ASSERT_NE(ial_set_address("bob", "bob!robert@host.example.net"), nullptr);
  }
  void TearDown() override {
    // Requests left waiting by one test are dropped so a reply fed in a later test has nothing of
    // theirs to complete.
    userhost_cancel_all();
    line_list_free(unban_timer_list);
    unban_timer_list = nullptr;
    line_list_free(join_pending_list);
    join_pending_list = nullptr;
    line_list_free(ignore_list);
    ignore_list = nullptr;
    line_list_free(ignore_timed_list);
    ignore_timed_list = nullptr;
    channel_invited[0] = 0;
    TalkFixture::TearDown();
  }
};

// One command line, the window it runs in, and the expected text: the protocol lines sent, or in
// the error test the last line printed.
struct sent_case {
  const char* window;
  const char* line;
  const char* sent;
};

TEST_F(ChannelCommands, EachCommandSendsItsLine) {
  // -x still sends a plain JOIN; its effect shows only in the pending flags checked below. The
  // number after a nick in /ban picks the mask type: 1 gives *!*user@host, and 3 with -r removes
  // *!*user@*.domain. An empty expectation means nothing went out, as for /pop on someone already
  // an operator.
  const sent_case cases[] = {
      {"Status Window", "/join #a", "JOIN #a\n"},
      {"Status Window", "/join #a,#b secret", "JOIN #a,#b secret\n"},
      {"Status Window", "/join -x #e", "JOIN #e\n"},
      {"#c", "/part", "PART #c\n"},
      {"Status Window", "/part #c see you later", "PART #c :see you later\n"},
      {"#c", "/ban bob", "MODE #c +b *!*@host.example.net\n"},
      {"#c", "/ban bob 1", "MODE #c +b *!*robert@host.example.net\n"},
      {"Status Window", "/ban -r #c bob 3", "MODE #c -b *!*robert@*.example.net\n"},
      {"#c", "/ban *!*@spam.example", "MODE #c +b *!*@spam.example\n"},
      {"#c", "/pop carol", "MODE #c +o carol\n"},
      {"#c", "/pop me", ""},   // already an operator
      {"Status Window", "/partall", "PART #c,#d\n"},
      {"Status Window", "/partall off to bed", "PART #c,#d :off to bed\n"},
  };
  for (const sent_case& c : cases) {
    // Each case must see only its own output, so sent returns just the text sent since its
    // previous call.
    EXPECT_EQ(1, run(c.window, c.line)) << c.line;
    EXPECT_EQ(c.sent, sent()) << c.line;
  }
  // The maximised window waits for the server's JOIN.
  join_pending_take("#e");
  EXPECT_EQ(JOIN_MAXIMISED, join_pending_flags);
}

TEST_F(ChannelCommands, HopPartsAndJoinsAgainKeepingTheWindow) {
  window_rec* rec = window_find_by_name("#c");
  // The channel key kept in channel_text2 is reused, which is why the rejoin sends JOIN #c key.
  str_copy(rec->channel_text2, "key", sizeof rec->channel_text2);
  EXPECT_EQ(1, run("#c", "/hop"));
  EXPECT_EQ("PART #c\nJOIN #c key\n", sent());
  // The window stays open and is marked joining, so the test sets it back to joined before the
  // next /hop.
  EXPECT_EQ(CHANNEL_STATE_JOINING, rec->joined);
  EXPECT_EQ("*** Attempting to rejoin...", last_line("#c"));
  rec->joined = CHANNEL_STATE_JOINED;
  EXPECT_EQ(1, run("Status Window", "/hop #c back soon"));
  EXPECT_EQ("PART #c :back soon\nJOIN #c key\n", sent());
  // /join -c on a channel that is already open parts and joins it again; #d has no key, so none is
  // sent.
  EXPECT_EQ(1, run("Status Window", "/join -c #d"));
  EXPECT_EQ("PART #d\nJOIN #d\n", sent());
  // From the status window there is no current channel to fall back on, so a bare /hop fails and
  // returns 0.
  EXPECT_EQ(0, run("Status Window", "/hop"));
  EXPECT_EQ("* /hop: insufficient parameters", last_line(STATUS_WINDOW_NAME));
}

TEST_F(ChannelCommands, JoinTheInvitedChannelOnlyAfterAnInvitation) {
  // Without an invitation the error is printed, yet the command still returns 1.
  EXPECT_EQ(1, run("Status Window", "/join -i"));
  EXPECT_EQ("* /join: no such channel", last_line(STATUS_WINDOW_NAME));
  EXPECT_EQ("", sent(50));
  // A server INVITE records #party as the channel that /join -i will use.
  line(":bob!robert@host.example.net INVITE me #party");
  EXPECT_EQ(1, run("Status Window", "/join -i"));
  EXPECT_EQ("JOIN #party\n", sent());
  // Joining clears the record, so a second /join -i would report no such channel again.
  EXPECT_STREQ("", channel_invited);
}

TEST_F(ChannelCommands, TimedBansUseTenSecondsAtLeastAndThirtyByDefault) {
  // A five second request is raised to the ten second minimum, and the ban goes to the channel of
  // the window the command runs in.
  EXPECT_EQ(1, run("#c", "/ban -u5 x!*@*"));
  EXPECT_EQ("MODE #c +b x!*@*\n", sent());
  EXPECT_EQ(10, unban_timer_get("#c", "x!*@*"));
  // -u with no number falls back to thirty seconds.
  EXPECT_EQ(1, run("#c", "/ban -u #c y!*@*"));
  EXPECT_EQ(30, unban_timer_get("#c", "y!*@*"));
  // Banning the same mask again updates its timer instead of adding one, so the list still holds
  // two entries.
  EXPECT_EQ(1, run("#c", "/ban -u45 #c y!*@*"));
  EXPECT_EQ(45, unban_timer_get("#c", "y!*@*"));
  EXPECT_EQ(2, line_list_count(unban_timer_list));
  // Drains the MODE lines from the last two bans so they are not left for later checks.
  sent();
}

TEST_F(ChannelCommands, AnUnknownNickIsBannedWhenItsAddressArrives) {
  // dave has no known address, so each /ban sends its own USERHOST and waits for the reply.
  EXPECT_EQ(1, run("#c", "/ban -u20 dave"));
  EXPECT_EQ(1, run("#c", "/ban -r dave 0"));
  EXPECT_EQ("USERHOST dave\nUSERHOST dave\n", sent());
  // The first 302 reply completes the first request: the default mask type gives *!*@host, and the
  // twenty second timer is attached to that mask.
  line(":irc.example.net 302 me :dave=+dv@far.example.org");
  EXPECT_EQ("MODE #c +b *!*@far.example.org\n", sent());
  EXPECT_EQ(20, unban_timer_get("#c", "*!*@far.example.org"));
  line(":irc.example.net 302 me :dave=+dv@far.example.org");
  EXPECT_EQ("MODE #c -b *!dv@far.example.org\n", sent());
}

TEST_F(ChannelCommands, ErrorsAreReportedAndNothingIsSent) {
  const sent_case cases[] = {
      {"Status Window", "/join", "* /join: insufficient parameters"},
      {"Status Window", "/ban bob", "* /ban: invalid parameters"},
      {"#c", "/ban", "* /ban: insufficient parameters"},
      {"#c", "/ban bob 12", "* /ban: invalid parameters"},
      {"Status Window", "/part", "* /part: insufficient parameters"},
      {"Status Window", "/pop bob", "* /pop: you're not on a channel"},
      {"#d", "/pop me", "*** You're not an Op on #d"},
      {"Status Window", "/server 99", "* /server: invalid server number"},
      {"Status Window", "/ialmark nobody x", "* /ialmark: no such nick"},
  };
  for (const sent_case& c : cases) {
    // Only the printed message and the absence of sent text are checked here, not the return
    // value.
    run(c.window, c.line);
    EXPECT_EQ(c.sent, last_line(c.window)) << c.line;
    EXPECT_EQ("", sent(50)) << c.line;
  }
  // With the connection marked down, these commands return 0 and name themselves in the
  // not-connected error.
  server_connection.connected = 0;
  const char* offline[] = {"join #a", "ban #c bob", "hop"};
  for (const char* command : offline) {
    EXPECT_EQ(0, run("#c", std::string("/") + command));
    // Takes the command name up to its first blank, so 'ban #c bob' gives 'ban'.
    std::string name(command, strcspn(command, " "));
    EXPECT_EQ("* /" + name + ": not connected to server", last_line("#c"));
  }
}

TEST_F(ChannelCommands, OfflinePartAndPartallCloseTheWindows) {
  // Offline, /part and /partall close the channel windows locally instead of sending PART.
  server_connection.connected = 0;
  EXPECT_EQ(1, run("#d", "/part"));
  EXPECT_EQ(nullptr, window_find_by_name("#d"));
  EXPECT_EQ(1, run("Status Window", "/partall"));
  EXPECT_EQ(nullptr, window_find_by_name("#c"));
  EXPECT_EQ("*** Closed all channels...", last_line(STATUS_WINDOW_NAME));
  EXPECT_EQ("", sent(50));
}

TEST_F(ChannelCommands, IgnoreAddsByMaskOrByTheNicksAddress) {
  // -pn adds the private and notice types; bob's stored address gives the *!*@host mask at once.
  EXPECT_EQ(1, run("Status Window", "/ignore -pn bob"));
  ASSERT_NE(ignore_list, nullptr);
  EXPECT_STREQ("*!*@host.example.net,private,notice", ignore_list->text);
  // -u60 makes the entry timed, so it is also kept on ignore_timed_list.
  EXPECT_EQ(1, run("Status Window", "/ignore -u60 spam!*@*"));
  EXPECT_EQ(2, line_list_count(ignore_list));
  EXPECT_EQ(1, line_list_count(ignore_timed_list));
  // Switching ignore off keeps the entries, but ignore_match stops reporting a match until it is
  // on again.
  EXPECT_EQ(1, run("Status Window", "/ignore off"));
  EXPECT_EQ("*** Ignore is OFF", last_line(STATUS_WINDOW_NAME));
  EXPECT_EQ(0, ignore_match("bob!robert@host.example.net", "private"));
  EXPECT_EQ(1, run("Status Window", "/ignore on"));
  EXPECT_NE(0, ignore_match("bob!robert@host.example.net", "private"));
  EXPECT_EQ(1, run("Status Window", "/ignore"));
  EXPECT_EQ("spam!*@*", last_line(STATUS_WINDOW_NAME));
  EXPECT_EQ(1, run("Status Window", "/ignore -r spam!*@*"));
  EXPECT_EQ(1, line_list_count(ignore_list));
  // An unknown nick is asked for, and ignored once its address comes.
  EXPECT_EQ(1, run("Status Window", "/ignore -t dave 4"));
  EXPECT_EQ("USERHOST dave\n", sent());
  line(":irc.example.net 302 me :dave=+dv@far.example.org");
  ASSERT_EQ(2, line_list_count(ignore_list));
  // The entry just added is reached through the head's prev link, while bob's entry stays at the
  // head.
  EXPECT_STREQ("*!*@*.example.org,ctcp", ignore_list->prev->text);
  // -r with no mask empties the whole list and leaves the global null.
  EXPECT_EQ(1, run("Status Window", "/ignore -r"));
  EXPECT_EQ(nullptr, ignore_list);
  EXPECT_EQ("* Ignore list has been cleared", last_line(STATUS_WINDOW_NAME));
}

TEST_F(ChannelCommands, AddressListMarksAndSwitch) {
  // The words after the nick form the mark text; giving no words removes the mark.
  EXPECT_EQ(1, run("Status Window", "/ialmark bob the builder"));
  EXPECT_EQ("* Marked bob with 'the builder'", last_line(STATUS_WINDOW_NAME));
  EXPECT_EQ(1, run("Status Window", "/ialmark bob"));
  EXPECT_EQ("* Unmarked bob", last_line(STATUS_WINDOW_NAME));
  // Turning the address list off empties it, and while it is off ial_set_address refuses entries
  // and returns null.
  EXPECT_EQ(1, run("Status Window", "/ial off"));
  EXPECT_EQ("*** IAL is OFF", last_line(STATUS_WINDOW_NAME));
  EXPECT_EQ(0, ial_count);
  EXPECT_EQ(nullptr, ial_set_address("carol", "carol!c@h"));
  EXPECT_EQ(1, run("Status Window", "/ial on"));
  EXPECT_NE(nullptr, ial_set_address("carol", "carol!c@h"));
  // Clearing carol removes the only entry, so the count is back to zero.
  EXPECT_EQ(1, run("Status Window", "/ialclear carol"));
  EXPECT_EQ(0, ial_count);
}

TEST_F(ChannelCommands, ServerSwitchesEditTheServersList) {
  char saved[MAX_PATH];
  // The servers file is pointed at a fresh file beside the reserved path and restored at the end,
  // so the normal list is not touched.
  str_copy(saved, servers_file, sizeof saved);
  std::string file = std::string(reserved) + ".servers.ini";
  DeleteFileA(file.c_str());
  str_copy(servers_file, file.c_str(), sizeof servers_file);
  // Reloads the file after each step and collects each node's text, so every step checks what was
  // written to disk.
  auto entries = [&]() {
    std::vector<std::string> out;
    line_list* list = server_list_load(server_list_file());
    for (line_list* node = list; node; node = node->next) out.push_back(node->text);
    line_list_free(list);
    return out;
  };
  // Each step gives a command, the whole list expected afterwards, and the last status line.
  // Adding a host that is already listed updates it in place and keeps its group and description.
  // -s reorders the list with irc.a.net first and prints nothing, so the previous message is still
  // the last line.
  struct {
    const char* command;
    std::vector<std::string> after;
    const char* shown;
  } steps[] = {
      {"/server -a irc.two.net -p 6660-6669 -g Two -d Second server",
       {"Second serverSERVER:irc.two.net:6660-6669GROUP:Two"},
       "* Added 'irc.two.net' to servers list"},
      {"/server -a irc.one.net -w secret",
       {"Second serverSERVER:irc.two.net:6660-6669GROUP:Two",
        "SERVER:irc.one.net:6667:secretGROUP:"},
       "* Added 'irc.one.net' to servers list"},
      {"/server -a irc.two.net -p 7000",
       {"Second serverSERVER:irc.two.net:7000GROUP:Two", "SERVER:irc.one.net:6667:secretGROUP:"},
       "* Updated 'irc.two.net' in servers list"},
      {"/server -r irc.one.net", {"Second serverSERVER:irc.two.net:7000GROUP:Two"},
       "* Removed 'irc.one.net' from servers list"},
      {"/server -a irc.a.net -g Alpha", {"Second serverSERVER:irc.two.net:7000GROUP:Two",
                                         "SERVER:irc.a.net:6667GROUP:Alpha"},
       "* Added 'irc.a.net' to servers list"},
      {"/server -s", {"SERVER:irc.a.net:6667GROUP:Alpha",
                      "Second serverSERVER:irc.two.net:7000GROUP:Two"},
       "* Added 'irc.a.net' to servers list"},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(1, run("Status Window", step.command)) << step.command;
    EXPECT_EQ(step.after, entries()) << step.command;
    EXPECT_EQ(step.shown, last_line(STATUS_WINDOW_NAME)) << step.command;
  }
  // An unknown host, a host with a colon and a non-numeric port each fail with 0.
  EXPECT_EQ(0, run("Status Window", "/server -r irc.none.net"));
  EXPECT_EQ("* /server: 'irc.none.net' no such server", last_line(STATUS_WINDOW_NAME));
  EXPECT_EQ(0, run("Status Window", "/server -a bad:host"));
  EXPECT_EQ("* /server: invalid server format", last_line(STATUS_WINDOW_NAME));
  EXPECT_EQ(0, run("Status Window", "/server -a irc.x.net -p port"));
  EXPECT_EQ("* /server: invalid server format", last_line(STATUS_WINDOW_NAME));
  // The list now holds two entries, so number 3 is rejected.
  EXPECT_EQ(0, run("Status Window", "/server 3"));
  EXPECT_EQ("* /server: invalid server number", last_line(STATUS_WINDOW_NAME));
  DeleteFileA(file.c_str());
  str_copy(servers_file, saved, sizeof servers_file);
}

TEST_F(ChannelCommands, NoArgumentBecomesASecondLine) {
  // Line ends inside an argument never start another line: each command sends one.
  const sent_case cases[] = {
      {"Status Window", "/msg bob one\r\nQUIT :gone", "PRIVMSG bob :one\n"},
      {"Status Window", "/notice bob one\nJOIN #x", "NOTICE bob :one\n"},
      {"Status Window", "/raw PRIVMSG bob :a\rQUIT", "PRIVMSG bob :a\n"},
      {"Status Window", "/join #a\nQUIT", "JOIN #a\n"},
      {"#c", "/part #c bye\r\nQUIT", "PART #c :bye\n"},
  };
  // sent must hold only the first protocol line: the text after a CR or LF is not sent as a
  // command of its own.
  for (const sent_case& c : cases) {
    run(c.window, c.line);
    EXPECT_EQ(c.sent, sent()) << c.line;
  }
}

}  // namespace
