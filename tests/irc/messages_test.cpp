// The message handlers: where PRIVMSG, NOTICE and WALLOPS lines are shown, the ignore tests
// before the CTCP handling, the automatic WHOIS of new queries and the CTCP reply display.
#include "channel_fixture.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../core/window_fixture.h"
#include "commands/ctcp.h"
#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "irc/ignore.h"
#include "irc/ial.h"
#include "irc/messages.h"
#include "irc/parser.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "ui/colours.h"

namespace {

// The clock value handed out by fake_clock. Tests advance it by hand to age the recent-query
// entries.
time_t fake_now = 1000000;
// Has the same signature as time(), so SetUp can install it as query_recent_clock and TearDown can
// put time back.
time_t fake_clock(time_t* out) {
  if (out) *out = fake_now;
  return fake_now;
}

// Fixture for the message handlers. It sets the channel prefixes to "#&", clears registered,
// resets option row 6 and swaps in the fake clock. TearDown frees the ignore list, the recent
// queries and the CTCP throttle, then restores the clock and the prefixes.
class Messages : public ChannelFixture {
 protected:
  char saved_chantypes_[sizeof server_features.chantypes];

  void SetUp() override {
    ChannelFixture::SetUp();
    memcpy(saved_chantypes_, server_features.chantypes, sizeof saved_chantypes_);
    strcpy(server_features.chantypes, "#&");
    server_connection.registered = 0;
    for (int i = 0; i < OPTION_FIELDS_MAX; i++) option_values[6][i] = option_defaults[6][i];
    query_recent_clock = fake_clock;
    active_window = nullptr;
  }
  void TearDown() override {
    line_list_free(ignore_list);
    ignore_list = nullptr;
    query_recent_free();
    ctcp_throttle_free();
    query_recent_clock = time;
    memcpy(server_features.chantypes, saved_chantypes_, sizeof saved_chantypes_);
    ChannelFixture::TearDown();
  }

  // Unlike the option fixture's open, this passes 0 as the last argument and sets no beeping,
  // flashing or joined state.
  HWND open(const char* name, int type) {
    HWND window = window_create(name, type, type == WINDOW_QUERY ? QUERY_PRIVATE : 0, 0);
    EXPECT_NE(window, nullptr);
    return window;
  }
  // Returns -1 when no window has that name, so a missing window can be told from an empty one.
  static int lines(const char* name) {
    window_rec* rec = window_find_by_name(name);
    return rec ? rec->line_count : -1;
  }
  // Sums line_count over every window, so a test can check that a line went nowhere else.
  int total_lines() {
    int count = 0;
    for (window_rec* rec = window_list; rec; rec = rec->next) count += rec->line_count;
    return count;
  }
  // What the client wrote to the peer end of the connection, up to 100 bytes. It is empty when
  // nothing was sent.
  std::string sent() { return pair.peer_read(100); }
};

// A server line, the windows to open first, three option values, and the window and text expected.
struct route_case {
  const char* line;
  std::vector<std::pair<const char*, int>> windows;   // opened first
  int query_open, single, active_channel;
  const char* shown_in;    // window name, or NULL: nothing is shown anywhere
  std::string shown;
};

TEST_F(Messages, PrivmsgGoesToTheRightWindow) {
  // The notice colour code: \x03 followed by colour_notice modulo 16 as two digits. For example,
  // colour_notice 21 gives 21 % 16 = 5, so the prefix is "\x0305".
  const std::string notice = "\x03" + std::string(colour_notice % 16 < 10 ? "0" : "") +
                             std::to_string(colour_notice % 16);
  // Status-prefixed targets such as @#chan and +#chan go to #chan in notice colours, and a $ mask
  // goes to Status. Lines with no text parameter show nothing. An empty text still shows "*nick*
  // ".
  const std::vector<route_case> cases = {
      {":nick!u@h PRIVMSG #chan :hello", {{"#chan", WINDOW_CHANNEL}}, 1, 0, 0, "#chan",
       "<nick> hello"},
      {":nick!u@h PRIVMSG @#chan :ops only", {{"#chan", WINDOW_CHANNEL}}, 1, 0, 0, "#chan",
       notice + "*nick:@#chan*\x0f ops only"},
      {":nick!u@h PRIVMSG +#chan :voiced", {{"#chan", WINDOW_CHANNEL}}, 1, 0, 0, "#chan",
       notice + "*nick:+#chan*\x0f voiced"},
      {":nick!u@h PRIVMSG me :hi", {{"nick", WINDOW_QUERY}}, 0, 0, 0, "nick", "<nick> hi"},
      {":nick!u@h PRIVMSG me :hi", {}, 1, 0, 0, "nick", "<nick> hi"},
      {":nick!u@h PRIVMSG me :hi", {}, 1, 1, 0, MESSAGE_WINDOW_NAME, "<nick> hi"},
      {":nick!u@h PRIVMSG me :hi", {}, 0, 0, 0, STATUS_WINDOW_NAME, "*nick* hi"},
      {":nick!u@h PRIVMSG me :hi", {{"#chan", WINDOW_CHANNEL}}, 0, 0, 1, "#chan", "*nick* hi"},
      {":nick!u@h PRIVMSG $*.example.net :global", {}, 1, 0, 0, STATUS_WINDOW_NAME,
       notice + "(nick\x0f) global"},
      // A sign alone is no channel: a private message as any other.
      {":nick!u@h PRIVMSG @ :x", {}, 0, 0, 0, STATUS_WINDOW_NAME, "*nick* x"},
      {":nick!u@h PRIVMSG #chan", {{"#chan", WINDOW_CHANNEL}}, 1, 0, 0, nullptr, ""},
      {":nick!u@h PRIVMSG", {}, 1, 0, 0, nullptr, ""},
      {":nick!u@h PRIVMSG me :", {}, 0, 0, 0, STATUS_WINDOW_NAME, "*nick* "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    reset_windows();
    option_set(OPT_QUERY_OPEN, c.query_open);
    option_set(OPT_SINGLE_MESSAGE_WINDOW, c.single);
    for (const auto& w : c.windows) open(w.first, w.second);
    // Makes #chan active, so the private message in that row, which has no query window, lands in
    // the channel.
    if (c.active_channel) active_window = window_find_by_name("#chan")->hwnd;
    irc_parse_server_line(c.line);
    if (!c.shown_in) {
      EXPECT_EQ(0, total_lines());
      continue;
    }
    EXPECT_EQ(c.shown, last_line(c.shown_in));
    // Exactly one line, so the message was not printed twice.
    EXPECT_EQ(1, lines(c.shown_in));
  }
}

// A new query's title holds the nick and user@host. The single message window's title holds the
// full nick!user@host.
TEST_F(Messages, NewQueryGetsItsTitle) {
  irc_parse_server_line(":nick!user@host.net PRIVMSG me :hi");
  window_rec* rec = window_find_by_name("nick");
  ASSERT_NE(rec, nullptr);
  char title[TEXT_MAX];
  GetWindowTextA(rec->hwnd, title, sizeof title);
  EXPECT_STREQ("nick (user@host.net)", title);
  reset_windows();
  option_set(OPT_SINGLE_MESSAGE_WINDOW, 1);
  irc_parse_server_line(":nick!user@host.net PRIVMSG me :hi");
  rec = window_find_by_name(MESSAGE_WINDOW_NAME);
  ASSERT_NE(rec, nullptr);
  GetWindowTextA(rec->hwnd, title, sizeof title);
  EXPECT_STREQ("Messages (nick!user@host.net)", title);
}

// A query window opened any way (/query, a double click) opens with the address the address
// list knows in its title, or the nick alone.
TEST_F(Messages, QueryOpensWithTheKnownAddressInItsTitle) {
  // Puts "known" in the address list first, so its query title can show the address.
  ASSERT_NE(ial_set_address("known", "someone@known.example"), nullptr);
  struct {
    const char* nick;
    const char* title;
  } cases[] = {{"known", "known (someone@known.example)"}, {"stranger", "stranger"}};
  for (const auto& c : cases) {
    HWND window = open(c.nick, WINDOW_QUERY);
    char title[TEXT_MAX] = "";
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(title, c.title);
  }
}

// The ignore switches, the line, the windows to open, the lines shown when not ignored, and
// whether a CTCP reply is then sent.
struct ignore_case {
  const char* switches;
  const char* line;
  std::vector<std::pair<const char*, int>> windows;
  int shown;          // lines expected without the ignore entry (with it: none)
  bool reply;         // a reply is sent without the ignore entry
};

// Each type of ignore drops its messages before any display or CTCP handling.
TEST_F(Messages, IgnoreTypesDropMessagesBeforeTheCtcpHandling) {
  // Private messages go to Status, so total_lines counts them without any query window.
  option_set(OPT_QUERY_OPEN, 0);
  const std::vector<ignore_case> cases = {
      {"private", ":nick!u@h PRIVMSG me :hello", {}, 1, false},
      {"private", ":nick!u@h PRIVMSG me :\x01" "ACTION waves\x01", {}, 1, false},
      {"channel", ":nick!u@h PRIVMSG #chan :hello", {{"#chan", WINDOW_CHANNEL}}, 1, false},
      {"channel", ":nick!u@h PRIVMSG #chan :\x01" "ACTION waves\x01", {{"#chan", WINDOW_CHANNEL}}, 1,
       false},
      {"ctcp", ":nick!u@h PRIVMSG me :\x01VERSION\x01", {}, 1, true},
      {"dcc", ":nick!u@h PRIVMSG me :\x01" "DCC SEND\x01", {}, 1, false},
      {"dcc", ":nick!u@h PRIVMSG me :\x01" "DCC RESUME x 1\x01", {}, 1, false},
      {"notice", ":nick!u@h NOTICE me :psst", {}, 1, false},
      {"notice", ":nick!u@h NOTICE #chan :all", {{"#chan", WINDOW_CHANNEL}}, 1, false},
      {"notice", ":nick!u@h NOTICE me :\x01PING 1\x01", {}, 1, false},
  };
  for (const auto& c : cases) {
    for (int ignored = 0; ignored <= 1; ignored++) {
      SCOPED_TRACE(std::string(c.switches) + (ignored ? " ignored: " : " not ignored: ") + c.line);
      reset_windows();
      // Cleared on every pass so CTCP replies from earlier passes cannot change whether this pass
      // sends one.
      ctcp_throttle_free();
      line_list_free(ignore_list);
      ignore_list = nullptr;
      if (ignored) {
        // The mask matches the sender "nick" with any user and host.
        ASSERT_NE(nullptr, ignore_add("nick!*@*", c.switches));
      }
      for (const auto& w : c.windows) open(w.first, w.second);
      irc_parse_server_line(c.line);
      EXPECT_EQ(ignored ? 0 : c.shown, total_lines());
      // Of all the rows, only the VERSION request draws a reply, and only when it is not ignored.
      EXPECT_EQ(!ignored && c.reply, !sent().empty());
    }
  }
  // A private action with a query window open passes the "private" test.
  reset_windows();
  // Without the "private" ignore entry, the action shows in the open query.
  open("nick", WINDOW_QUERY);
  irc_parse_server_line(":nick!u@h PRIVMSG me :\x01" "ACTION waves\x01");
  EXPECT_EQ("* nick waves", last_line("nick"));
}

// Entries last 300 seconds, and fake_now advances cumulatively. "four" comes 299 seconds after
// "three", which renewed the entry, so no WHOIS is sent. "five" comes 301 seconds later, so the
// entry has aged out.
TEST_F(Messages, RecentQueriesKeepTheWhoisFromRepeating) {
  option_set(OPT_QUERY_WHOIS, 1);
  option_set(OPT_CTCP_PROTECTION, 0);
  struct step {
    const char* line;
    time_t advance;
    const char* whois;   // "" for none
  } steps[] = {
      {":nick!u@h PRIVMSG me :one", 0, "WHOIS nick\n"},
      {":nick!u@h PRIVMSG me :two", 100, ""},        // same nick and address within 300 s
      {":nick!other@h PRIVMSG me :three", 10, "WHOIS nick\n"},   // another address
      {":nick!other@h PRIVMSG me :four", 299, ""},
      {":nick!other@h PRIVMSG me :five", 301, "WHOIS nick\n"},   // the entry aged out
      {":else!u@h PRIVMSG me :six", 0, "WHOIS else\n"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.line);
    reset_windows();
    fake_now += s.advance;
    irc_parse_server_line(s.line);
    // s.line[1] is the first letter of the sender, which picks the query window to look for.
    ASSERT_NE(nullptr, window_find_by_name(s.line[1] == 'n' ? "nick" : "else"));
    EXPECT_EQ(s.whois, sent());
  }
  // With CTCP protection the throttle also decides (kind 5, one per 5 seconds for anyone).
  option_set(OPT_CTCP_PROTECTION, 1);
  ctcp_throttle_free();
  reset_windows();
  // b writes right after a, within the same 5 seconds, so only a is queried.
  irc_parse_server_line(":a!a@h PRIVMSG me :x");
  EXPECT_EQ("WHOIS a\n", sent());
  reset_windows();
  irc_parse_server_line(":b!b@h PRIVMSG me :x");
  EXPECT_EQ("", sent());
}

TEST_F(Messages, RecentQueriesList) {
  // Returns 1 for a new or changed entry and 0 when the same nick and address are already listed.
  EXPECT_EQ(1, query_recent_check("nick", "u@h"));
  EXPECT_EQ(0, query_recent_check("NICK", "U@H"));   // case does not matter
  EXPECT_EQ(1, query_recent_check("nick", "v@h"));   // replaces the entry
  EXPECT_EQ(1, line_list_count(query_recent_list));
  // Matching is by whole nick, so "nickname" gets a second entry.
  EXPECT_EQ(1, query_recent_check("nickname", "v@h"));   // another nick beginning alike
  EXPECT_EQ(0, query_recent_check("nick", "v@h"));
  EXPECT_EQ(2, line_list_count(query_recent_list));
  // Both entries are now over 300 seconds old, so the next check drops them.
  fake_now += 301;
  EXPECT_EQ(1, query_recent_check("other", "x@y"));
  EXPECT_EQ(1, line_list_count(query_recent_list));   // the old entries were dropped
}

// Server notices and NOTICE AUTH are shown under the server name irc.example.net, even though the
// AUTH line has no prefix. Text without a colon is still shown. A CTCP inside a notice is shown as
// a reply, with its parameters only when it has any.
TEST_F(Messages, NoticesAndServerNotices) {
  struct notice_case {
    const char* line;
    const char* shown_in;
    const char* shown;
  } cases[] = {
      {":irc.example.net NOTICE me :*** Looking up your host", STATUS_WINDOW_NAME,
       "-irc.example.net- *** Looking up your host"},
      {"NOTICE AUTH :*** Checking ident", STATUS_WINDOW_NAME, "-irc.example.net- *** Checking ident"},
      {":nick!u@h NOTICE me :psst", STATUS_WINDOW_NAME, "-nick- psst"},
      {":nick!u@h NOTICE me psst", STATUS_WINDOW_NAME, "-nick- psst"},
      {":nick!u@h NOTICE #chan :to all", "#chan", "-nick:#chan- to all"},
      {":nick!u@h NOTICE @#chan :to ops", "#chan", "-nick:@#chan- to ops"},
      {":nick!u@h NOTICE me :\x01VERSION Other 1.0\x01", STATUS_WINDOW_NAME,
       "[nick VERSION reply]: Other 1.0"},
      {":nick!u@h NOTICE me :\x01" "FOO\x01", STATUS_WINDOW_NAME, "[nick FOO reply]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    reset_windows();
    open("#chan", WINDOW_CHANNEL);
    irc_parse_server_line(c.line);
    EXPECT_EQ(c.shown, last_line(c.shown_in));
    // One line in total, so nothing else was printed.
    EXPECT_EQ(1, total_lines());
  }
  // A private notice goes to the sender's open query window.
  reset_windows();
  open("nick", WINDOW_QUERY);
  irc_parse_server_line(":nick!u@h NOTICE me :psst");
  EXPECT_EQ("-nick- psst", last_line("nick"));
}

TEST_F(Messages, EmptyNoticeShowsNothing) {
  // The "codes" ignore strips control codes from that sender. A text made only of codes becomes
  // empty and is not shown.
  ASSERT_NE(nullptr, ignore_add("codes!*@*", "codes"));
  for (const char* line : {":nick!u@h NOTICE me :", ":codes!u@h NOTICE me :\x02\x03" "04\x0f\x1f",
                           ":irc.example.net NOTICE me :", ":nick!u@h NOTICE"}) {
    SCOPED_TRACE(line);
    irc_parse_server_line(line);
    EXPECT_EQ(0, total_lines());
  }
  // The same sender's codes are stripped from a text that is not empty.
  irc_parse_server_line(":codes!u@h NOTICE me :\x02" "bold\x02");
  EXPECT_EQ("-codes- bold", last_line(STATUS_WINDOW_NAME));
}

TEST_F(Messages, PingReplyShowsTheRoundTrip) {
  char line[200];
  snprintf(line, sizeof line, ":nick!u@h NOTICE me :\x01PING %lld\x01",
           static_cast<long long>(time(nullptr) - 5));
  irc_parse_server_line(line);
  std::string shown = last_line(STATUS_WINDOW_NAME);
  EXPECT_TRUE(shown == "[nick PING reply]: 5secs" || shown == "[nick PING reply]: 6secs") << shown;
  // A parameter that is no number is shown as it stands.
  irc_parse_server_line(":nick!u@h NOTICE me :\x01PING abc\x01");
  EXPECT_EQ("[nick PING reply]: abc", last_line(STATUS_WINDOW_NAME));
  // With the option and an active conversation window, replies go there.
  HWND channel = open("#chan", WINDOW_CHANNEL);
  active_window = channel;
  irc_parse_server_line(":nick!u@h NOTICE me :\x01TIME now\x01");
  EXPECT_EQ("[nick TIME reply]: now", last_line("#chan"));
}

TEST_F(Messages, WallopsInTheStatusWindow) {
  irc_parse_server_line(":oper!u@h WALLOPS :server going down");
  EXPECT_EQ("server going down", last_line(STATUS_WINDOW_NAME));
  window_rec* rec = window_find_by_name(STATUS_WINDOW_NAME);
  // The line is tagged with the wallops colour index.
  EXPECT_EQ(colour_item_table[COLOUR_ITEM_WALLOPS].index, rec->lines->prev->tag);
  // A WALLOPS with no text adds nothing, so the total stays at 1.
  irc_parse_server_line(":oper!u@h WALLOPS");
  EXPECT_EQ(1, total_lines());
}

TEST_F(Messages, FormatLines) {
  struct format_case {
    int form;
    const char* shown;
  } cases[] = {
      {MESSAGE_FORM_TEXT, "<nick> text"},
      {MESSAGE_FORM_ACTION, "* nick text"},
      {MESSAGE_FORM_SENT_PRIVATE, "-> *nick* text"},
      {MESSAGE_FORM_PRIVATE, "*nick* text"},
      {MESSAGE_FORM_PRIVATE_SPACED, " *nick* text"},
      {MESSAGE_FORM_PRIVATE_ACTION, "* nick text"},
      {MESSAGE_FORM_PRIVATE_ACTION_SPACED, " * nick text"},
  };
  for (const auto& c : cases) {
    char out[TEXT_MAX];
    message_format_line(status, c.form, "nick", "text", out, sizeof out);
    EXPECT_STREQ(c.shown, out);
  }
  // A long text is cut at the buffer.
  std::string big(2000, 'x');
  char small[16];
  // A 16-byte buffer holds at most 15 characters and the terminator.
  message_format_line(status, MESSAGE_FORM_TEXT, "nick", big.c_str(), small, sizeof small);
  EXPECT_EQ(15u, strlen(small));
}

// Lines a peer makes as long or as odd as it likes are shown cut, never overflowing.
TEST_F(Messages, OversizedAndMalformedLinesAreSafe) {
  option_set(OPT_QUERY_OPEN, 0);
  std::string huge = ":nick!u@h PRIVMSG me :" + std::string(3000, 'a');
  irc_parse_server_line(huge.c_str());
  // One line (wrapped into pieces) of at most the parser's 998 bytes.
  window_rec* rec = window_find_by_hwnd(status);
  size_t shown = 0;
  for (line_list* node = rec->lines; node; node = node->next) {
    // Every piece carries the same w2 as the first piece, consistent with all of them belonging to
    // one line.
    EXPECT_EQ(rec->lines->w2, node->w2);
    shown += strlen(node->text);
  }
  // A 3000-byte text arrives as well under 1000 shown bytes, within the parser's limit.
  EXPECT_GT(shown, 900u);
  EXPECT_LT(shown, 1000u);
  // The following lines only have to be parsed without crashing: an unterminated 3000-byte CTCP,
  // 600 parameters, and lines with an empty prefix or a target that is only a sign.
  std::string notice = ":nick!u@h NOTICE me :\x01" + std::string(3000, 'b');
  irc_parse_server_line(notice.c_str());
  std::string words = ":nick!u@h PRIVMSG me";
  for (int i = 0; i < 600; i++) words += " w";
  irc_parse_server_line(words.c_str());
  for (const char* line : {":!@ PRIVMSG me :x", ": PRIVMSG", ":nick!u@h NOTICE @ :x",
                           ":nick!u@h PRIVMSG + :x", ":nick!u@h PRIVMSG #chan :\x01"}) {
    SCOPED_TRACE(line);
    irc_parse_server_line(line);
  }
  SUCCEED();
}

}  // namespace
