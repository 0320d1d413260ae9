// The message and CTCP commands run as command lines: the line the server receives, the echo
// and where it is printed, and the errors with the texts they print.
#include "talk_fixture.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "commands/message_commands.h"
#include "core/settings.h"
#include "core/window_rec.h"
#include "irc/numerics.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "script/command.h"
#include "script/userhost.h"

namespace {

// Saves the nick, the alternative nick and the sound folder, which TearDown restores; opens #c,
// where me is an operator beside bob, and #d, where me is a plain member.
class TalkCommands : public TalkFixture {
 protected:
  char saved_nick_[TEXT_MAX];
  char saved_alt_nick_[TEXT_MAX];
  char saved_waves_[MAX_PATH];
  HWND chan = nullptr;

  void SetUp() override {
    TalkFixture::SetUp();
    str_copy(saved_nick_, identity_nick, sizeof saved_nick_);
    str_copy(saved_alt_nick_, identity_alt_nick, sizeof saved_alt_nick_);
    // No sound folder (a test that loaded the settings leaves the default one).
    str_copy(saved_waves_, waves_dir, sizeof saved_waves_);
    // With an empty waves_dir, /sound finds no file and reports "unable to play".
    waves_dir[0] = 0;
    // Every line goes at once (the fixture gives the options back afterwards).
    option_set(OPT_FLOOD_ON, 0);
    // OPT_OWN_NICK on makes echoes carry the nick, as in "<me> hello all".
    option_set(OPT_OWN_NICK, 1);
    window_rec* c = open_channel("#c", {"@me", "bob"});
    ASSERT_NE(c, nullptr);
    chan = c->hwnd;
    ASSERT_NE(open_channel("#d", {"me"}), nullptr);
  }
  void TearDown() override {
    str_copy(identity_nick, saved_nick_, sizeof identity_nick);
    str_copy(identity_alt_nick, saved_alt_nick_, sizeof identity_alt_nick);
    str_copy(waves_dir, saved_waves_, sizeof waves_dir);
    TalkFixture::TearDown();
  }
};

struct talk_case {
  const char* window;     // where the command runs
  const char* line;
  const char* sent;       // what the server receives
  const char* shown_in;   // where the echo goes
  const char* echo;       // the echo, "" for none
};

TEST_F(TalkCommands, EachCommandSendsItsLineAndEchoesIt) {
  // /msg to bob with no query echoes in Status as "-> *bob*"; /describe echoes as an action in a
  // channel but like a message to a nick; /ctcp upper-cases only the first word; /omsg and
  // /onotice prefix the target with "@"; /quote -q, /nick and /quit echo nothing, and /nick sends
  // only its first word.
  const talk_case cases[] = {
      {"Status Window", "/msg bob hi there", "PRIVMSG bob :hi there\n", "Status Window",
       "-> *bob* hi there"},
      {"#c", "/notice bob a notice", "NOTICE bob :a notice\n", "#c", "-> -bob- a notice"},
      {"#c", "/me waves", "PRIVMSG #c :\x01" "ACTION waves\x01\n", "#c", "* me waves"},
      {"#c", "/action waves again", "PRIVMSG #c :\x01" "ACTION waves again\x01\n", "#c",
       "* me waves again"},
      {"Status Window", "/describe #c smiles", "PRIVMSG #c :\x01" "ACTION smiles\x01\n", "#c",
       "* me smiles"},
      {"Status Window", "/describe bob smiles", "PRIVMSG bob :\x01" "ACTION smiles\x01\n",
       "Status Window", "-> *bob* smiles"},
      {"#c", "/say hello all", "PRIVMSG #c :hello all\n", "#c", "<me> hello all"},
      {"Status Window", "/ctcp bob version", "PRIVMSG bob :\x01VERSION\x01\n", "Status Window",
       "-> [bob] VERSION"},
      {"Status Window", "/ctcp bob Finger now", "PRIVMSG bob :\x01" "FINGER now\x01\n",
       "Status Window", "-> [bob] FINGER now"},
      {"Status Window", "/ctcpreply bob VERSION Varn 1", "NOTICE bob :\x01VERSION Varn 1\x01\n",
       "Status Window", "-> [bob] VERSION Varn 1"},
      {"#c", "/omsg hi ops", "PRIVMSG @#c :hi ops\n", "#c", "-> Ops #c: hi ops"},
      {"Status Window", "/onotice #c hi ops", "NOTICE @#c :hi ops\n", "Status Window",
       "-> Ops #c: hi ops"},
      {"Status Window", "/raw PRIVMSG bob :raw text", "PRIVMSG bob :raw text\n", "Status Window",
       "-> Server: PRIVMSG bob :raw text"},
      {"Status Window", "/quote -q WHO #c", "WHO #c\n", "Status Window", ""},
      {"Status Window", "/nick fresh word", "NICK fresh\n", "Status Window", ""},
      {"Status Window", "/quit gone now", "QUIT :gone now\n", "Status Window", ""},
  };
  for (const talk_case& c : cases) {
    // Clearing the echo window makes last_line either the line this command printed or "".
    window_clear(window_named(c.shown_in), 0, 0);
    EXPECT_EQ(1, run(c.window, c.line)) << c.line;
    EXPECT_EQ(c.sent, sent()) << c.line;
    EXPECT_EQ(c.echo, last_line(c.shown_in)) << c.line;
    // quitting is reset after each run, so the /quit case does not leave it set.
    server_connection.quitting = 0;
  }
}

TEST_F(TalkCommands, PingCarriesTheTimeAndTheDotPrefixSendsWithoutEcho) {
  EXPECT_EQ(1, run("Status Window", "/ctcp bob ping"));
  std::string line = sent();
  ASSERT_EQ(0u, line.find("PRIVMSG bob :\x01PING ")) << line;
  EXPECT_EQ("\x01\n", line.substr(line.size() - 2));
  // The stamp after "PING " must lie within 5 s of time(nullptr), so the request carries the
  // current time in seconds.
  long long stamp = atoll(line.c_str() + strlen("PRIVMSG bob :\x01PING "));
  EXPECT_LE(llabs(stamp - static_cast<long long>(time(nullptr))), 5);
  EXPECT_EQ("-> [bob] PING", last_line(STATUS_WINDOW_NAME));

  window_clear(status, 0, 0);
  // The dot before the command name sends the same PRIVMSG but leaves Status empty.
  EXPECT_EQ(1, run("Status Window", "/.msg bob quietly"));
  EXPECT_EQ("PRIVMSG bob :quietly\n", sent());
  EXPECT_EQ("", last_line(STATUS_WINDOW_NAME));
}

TEST_F(TalkCommands, AmsgAndAmeReachEveryChannelInOneLine) {
  // Both channels go into one PRIVMSG as "#c,#d", and each window gets its own echo.
  EXPECT_EQ(1, run("Status Window", "/amsg hello everyone"));
  EXPECT_EQ("PRIVMSG #c,#d :hello everyone\n", sent());
  EXPECT_EQ("<me> hello everyone", last_line("#c"));
  EXPECT_EQ("<me> hello everyone", last_line("#d"));
  EXPECT_EQ(1, run("Status Window", "/ame waves"));
  EXPECT_EQ("PRIVMSG #c,#d :\x01" "ACTION waves\x01\n", sent());
  EXPECT_EQ("* me waves", last_line("#d"));
  // Without the nick option /amsg echoes nothing.
  option_set(OPT_OWN_NICK, 0);
  EXPECT_EQ(1, run("Status Window", "/amsg again"));
  EXPECT_EQ("PRIVMSG #c,#d :again\n", sent());
  EXPECT_EQ("* me waves", last_line("#d"));
}

TEST_F(TalkCommands, QueryOpensTheWindowAndEchoesThere) {
  // /query sends nothing; later messages to bob echo in the query as "<me>", and /queryrn renames
  // the window, so no window named bob is left.
  EXPECT_EQ(1, run("Status Window", "/query bob"));
  EXPECT_EQ("", sent());
  ASSERT_NE(window_named("bob"), nullptr);
  EXPECT_EQ(1, run("Status Window", "/msg bob in the query"));
  EXPECT_EQ("PRIVMSG bob :in the query\n", sent());
  EXPECT_EQ("<me> in the query", last_line("bob"));
  EXPECT_EQ(1, run("Status Window", "/queryrn bob robert"));
  EXPECT_EQ(nullptr, window_named("bob"));
  EXPECT_NE(nullptr, window_named("robert"));
  EXPECT_EQ(1, run("robert", "/me nods"));
  EXPECT_EQ("PRIVMSG robert :\x01" "ACTION nods\x01\n", sent());
}

TEST_F(TalkCommands, LongTextIsSentAsSeveralMessagesEachEchoed) {
  std::string text;
  // Multiples of 7 are joined by blanks until there are at least 900 characters, too many for one
  // line.
  for (int i = 0; text.size() < 900; i++) text += (text.empty() ? "" : " ") + std::to_string(i * 7);
  EXPECT_EQ(1, run("#c", "/say " + text));
  std::string received = sent_lines(3);
  std::vector<std::string> pieces;
  for (size_t start = 0, end; (end = received.find('\n', start)) != std::string::npos;
       start = end + 1) {
    std::string line = received.substr(start, end - start);
    ASSERT_EQ(0u, line.find("PRIVMSG #c :")) << line;
    // Each line plus its two line-end bytes fits in 512.
    EXPECT_LE(line.size() + 2, 512u);
    pieces.push_back(line.substr(strlen("PRIVMSG #c :")));
  }
  ASSERT_EQ(3u, pieces.size());
  // Joining the pieces with one blank rebuilds the text, so each split fell at a blank and dropped
  // it.
  EXPECT_EQ(text, pieces[0] + " " + pieces[1] + " " + pieces[2]);
  // Each piece is echoed (the window wraps the long echoes: blanks are not compared).
  auto squeezed = [](std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
  };
  std::string shown;
  for (const std::string& piece : lines_of("#c")) shown += squeezed(piece);
  size_t at = 0;
  for (const std::string& piece : pieces) {
    // The search starts from the last match, so the echoes must appear in the order they were
    // sent.
    at = shown.find(squeezed("<me> " + piece), at);
    ASSERT_NE(std::string::npos, at) << piece;
  }
}

struct error_case {
  const char* window;
  const char* line;
  const char* error;   // the last line of the window the command ran in
};

TEST_F(TalkCommands, ErrorsAreReportedAndNothingIsSent) {
  // The own nick is an operator of #c, not of #d.
  const error_case cases[] = {
      {"Status Window", "/msg", "* /msg: insufficient parameters"},
      {"Status Window", "/msg bob", "* /msg: insufficient parameters"},
      {"Status Window", "/notice bob", "* /notice: insufficient parameters"},
      {"Status Window", "/msg =bob hi", "* /msg: no such nick"},
      {"Status Window", "/describe =bob hi", "* /describe: no such nick"},
      {"Status Window", "/msg @#c hi", "* /msg: invalid window"},
      {"Status Window", "/me hi", "* /me: can't use /me in this window"},
      {"Status Window", "/ctcp bob dcc send x", "* /ctcp: use /dcc command"},
      {"Status Window", "/ctcp bob", "* /ctcp: insufficient parameters"},
      {"Status Window", "/omsg hi", "* /omsg: you're not on a channel"},
      {"#d", "/onotice hi", "* /onotice: must be an Op on #d"},
      {"Status Window", "/queryrn nobody else", "* /queryrn: invalid window"},
      {"Status Window", "/sound bob tune.wav", "* /sound: unable to play 'tune.wav'"},
      {"Status Window", "/sound =bob tune.wav", "* /sound: no such nick in DCC Chat"},
      {"Status Window", "/sound tune.wav", "* /sound: you're not on a channel"},
      {"Status Window", "/say", "* /say: insufficient parameters"},
  };
  for (const error_case& c : cases) {
    EXPECT_EQ(0, run(c.window, c.line)) << c.line;
    EXPECT_EQ(c.error, last_line(c.window)) << c.line;
    // An error leaves the server without any line.
    EXPECT_EQ("", sent(50)) << c.line;
  }
}

TEST_F(TalkCommands, WithoutChannelsOrServerTheCommandsSayWhy) {
  // reset_windows leaves no channel windows, so /amsg and /ame have none to reach.
  reset_windows();
  EXPECT_EQ(0, run("Status Window", "/amsg hi"));
  EXPECT_EQ("* /amsg: you're not on a channel", last_line(STATUS_WINDOW_NAME));
  EXPECT_EQ(0, run("Status Window", "/ame hi"));
  EXPECT_EQ("* /ame: you're not on a channel", last_line(STATUS_WINDOW_NAME));
  EXPECT_EQ("", sent(50));
  server_connection.connected = 0;
  const char* commands[] = {"msg bob hi", "notice bob hi", "describe bob hi", "ctcp bob ping",
                            "amsg hi", "raw PING x", "quote PING x"};
  for (const char* command : commands) {
    EXPECT_EQ(0, run("Status Window", std::string("/") + command)) << command;
    // The name is the text before the first blank: "ctcp bob ping" gives "ctcp".
    std::string name(command, strcspn(command, " "));
    EXPECT_EQ("* /" + name + ": not connected to server", last_line(STATUS_WINDOW_NAME));
  }
  // Offline, /nick changes the nick to register with.
  EXPECT_EQ(1, run("Status Window", "/nick later"));
  EXPECT_EQ("*** Your nickname is now later", last_line(STATUS_WINDOW_NAME));
  EXPECT_STREQ("later", server_connection.nick[0]);
}

TEST_F(TalkCommands, OnOffSwitchesReportTheirState) {
  EXPECT_EQ(1, run("Status Window", "/sound off"));
  EXPECT_EQ("*** Sound requests are OFF", last_line(STATUS_WINDOW_NAME));
  EXPECT_EQ(0, option_get(OPT_SOUND_REQUESTS));
  EXPECT_EQ(1, run("Status Window", "/sound on"));
  EXPECT_EQ("*** Sound requests are ON", last_line(STATUS_WINDOW_NAME));
  EXPECT_EQ(1, run("Status Window", "/raw off"));
  EXPECT_EQ("*** Raw is OFF", last_line(STATUS_WINDOW_NAME));
  // /raw without a word reports the state and leaves it unchanged.
  EXPECT_EQ(1, run("Status Window", "/raw"));
  EXPECT_EQ("*** Raw is OFF", last_line(STATUS_WINDOW_NAME));
  EXPECT_EQ(1, run("Status Window", "/raw on"));
  // None of the switches send anything to the server.
  EXPECT_EQ("", sent(50));
}

TEST_F(TalkCommands, RawNotesTheRequestsWhoseRepliesAreMatched) {
  // A whois with a nick answers in the window that asked; one without a nick asks nothing.
  whois_window = nullptr;
  // Without a nick, whois_window stays null; WHOWAS with a nick is noted as well, and -q does not
  // stop the noting.
  EXPECT_EQ(1, run("#c", "/raw whois"));
  EXPECT_EQ(nullptr, whois_window);
  EXPECT_EQ(1, run("#c", "/quote WHOWAS bob"));
  EXPECT_EQ(chan, whois_window);
  whois_window = nullptr;
  EXPECT_EQ(1, run("#c", "/raw -q whois bob"));
  EXPECT_EQ(chan, whois_window);
  whois_window = nullptr;
  // "userhostx" is another command.
  EXPECT_EQ(1, run("#c", "/raw userhostx bob"));
  EXPECT_EQ(0, userhost_queue_count());
  EXPECT_EQ(1, run("#c", "/raw USERHOST bob ann"));
  ASSERT_NE(nullptr, userhost_queue);
  EXPECT_EQ(USERHOST_ASKED, userhost_queue->kind);
  EXPECT_STREQ("bob ann", userhost_queue->nick);
  // All five lines are sent as typed, whether noted or not.
  EXPECT_EQ("whois\nWHOWAS bob\nwhois bob\nuserhostx bob\nUSERHOST bob ann\n", sent(50));
  // The queue is emptied so its entries do not reach later tests.
  userhost_cancel_all();
}

}  // namespace
