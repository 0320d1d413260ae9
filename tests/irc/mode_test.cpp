// The MODE handler: member prefixes by the server's PREFIX table, parameters by its
// CHANMODES classes, bans, key, limit, mode text, user modes, the events raised and the
// line shown.
#include "channel_fixture.h"

#include <string>
#include <utility>
#include <vector>

#include "core/script_events.h"
#include "irc/mode.h"
#include "ui/window.h"

namespace {

// One call to the mode event trigger. The copy of mode_change_list is taken during the call, so a
// test can check the list the handler held while raising the event, even though the list is gone
// afterwards.
struct raised_event {
  std::string name;
  int code, pass;
  std::vector<std::pair<std::string, int>> changes;   // the mode-change list at the time
};
// Points at the running Mode test's events while that test runs, and is null otherwise, so
// record_event drops any call made outside a Mode test.
std::vector<raised_event>* raised = nullptr;

// Replaces the real trigger during these tests. It copies each node's text and tag in list order
// into a new raised_event and appends it to raised, then returns 1.
int record_event(irc_message*, const char* name, int code, int pass) {
  raised_event event{name, code, pass, {}};
  for (line_list* node = mode_change_list; node; node = node->next)
    event.changes.push_back({node->text, static_cast<int>(node->tag)});
  if (raised) raised->push_back(event);
  return 1;
}

// The fixture reroutes mode_event_trigger to record_event. TearDown puts event_trigger back and
// nulls raised before the base teardown, so nothing later writes into this fixture's destroyed
// vector.
class Mode : public ChannelFixture {
 protected:
  std::vector<raised_event> events;
  void SetUp() override {
    ChannelFixture::SetUp();
    // This must be set before any line is handled, or the first events of a test are dropped.
    raised = &events;
    mode_event_trigger = record_event;
  }
  void TearDown() override {
    mode_event_trigger = event_trigger;
    raised = nullptr;
    ChannelFixture::TearDown();
  }
  // The server's 005 tokens, applied as the numeric handler applies them.
  static void features(const char* prefix, const char* chanmodes) {
    // The reset comes first so one case's tokens never carry into the next; a null token leaves
    // the reset default in place.
    server_features_reset();
    if (prefix) irc_parse_isupport_token(prefix);
    if (chanmodes) irc_parse_isupport_token(chanmodes);
    // The table is built only after both tokens are parsed, so member prefixes and parameter
    // classes come from the same 005 state.
    prefix_table_build();
  }
};

// One MODE line and the channel state expected after it. The channel always starts with the
// members a, +b and c.
struct mode_case {
  const char* label;
  const char* prefix;      // PREFIX token, NULL for the default table
  const char* chanmodes;   // CHANMODES token, NULL for the default classes
  const char* line;
  // A "?" is what a case expects symbols() to give for a nick that is not in the channel.
  std::vector<std::pair<const char*, const char*>> members;   // nick, symbols afterwards
  const char* mode_text;   // channel_text1 afterwards
  const char* key;
  int limit;
  std::vector<const char*> bans;
};

// Worked example: "+o-v+v c b a" pairs the letters with c, b and a in order, so c gets @, b loses
// its + and a gains +. In "+oooookbl a" only the first o finds a parameter, so k, b and l change
// nothing. In "+l-l+v 5 c", -l takes no parameter, so c belongs to +v.
TEST_F(Mode, ChangesFollowThePrefixAndChanmodesTables) {
  const std::vector<mode_case> cases = {
      {"+ov gives two nicks two symbols", nullptr, nullptr, ":op!u@h MODE #c +ov a b",
       {{"a", "@"}, {"b", "+"}, {"c", ""}}, "", "", 0, {}},
      {"signs switch within the word", nullptr, nullptr, ":op!u@h MODE #c +o-v+v c b a",
       {{"a", "+"}, {"b", ""}, {"c", "@"}}, "", "", 0, {}},
      {"owner and admin of a longer PREFIX", "PREFIX=(qaohv)~&@%+", nullptr,
       ":op!u@h MODE #c +qa a a", {{"a", "~&"}, {"b", "+"}}, "", "", 0, {}},
      {"a letter the table lacks is a plain mode", "PREFIX=(ov)@+", nullptr,
       ":op!u@h MODE #c +h a", {{"a", ""}}, "+h", "", 0, {}},
      {"list letters take a parameter, plain letters none", nullptr, "CHANMODES=beI,k,l,imnt",
       ":op!u@h MODE #c +eImn x!*@* y!*@* ", {{"a", ""}}, "+mn", "", 0, {}},
      {"a when-set letter takes none when removed", nullptr, nullptr,
       ":op!u@h MODE #c +l 10", {}, "+l 10", "", 10, {}},
      {"+l then -l leaves no limit", nullptr, nullptr, ":op!u@h MODE #c +l-l+v 5 c",
       {{"c", "+"}}, "", "", 0, {}},
      {"+k stores the key", nullptr, nullptr, ":op!u@h MODE #c +k secret", {}, "+k secret",
       "secret", 0, {}},
      {"key and limit follow their letters", nullptr, nullptr,
       ":op!u@h MODE #c +ntkl sekrit 50", {}, "+ntkl sekrit 50", "sekrit", 50, {}},
      {"limit before key when its letter comes first", nullptr, nullptr,
       ":op!u@h MODE #c +lk 50 sekrit", {}, "+lk 50 sekrit", "sekrit", 50, {}},
      {"+k then -k leaves no key", nullptr, nullptr, ":op!u@h MODE #c +k-k secret secret", {},
       "", "", 0, {}},
      {"+b adds a ban, -b of another mask leaves it", nullptr, nullptr,
       ":op!u@h MODE #c +bb-b x!*@* y!*@* y!*@*", {}, "", "", 0, {"x!*@*"}},
      {"the whole change as one trailing parameter", nullptr, nullptr,
       ":op!u@h MODE #c :+ov a b", {{"a", "@"}, {"b", "+"}}, "", "", 0, {}},
      {"more changes than parameters", nullptr, nullptr, ":op!u@h MODE #c +oooookbl a",
       {{"a", "@"}, {"b", "+"}, {"c", ""}}, "", "", 0, {}},
      {"a nick not in the channel changes nothing", nullptr, nullptr,
       ":op!u@h MODE #c +o ghost", {{"ghost", "?"}, {"a", ""}}, "", "", 0, {}},
  };
  // Each case starts from its own features and a freshly opened channel, so the cases do not
  // depend on their order.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    features(c.prefix, c.chanmodes);
    // The "+b" entry makes b a voiced member, which the -v and plain-mode cases rely on.
    window_rec* channel = open_channel("#c", {"a", "+b", "c"});
    ASSERT_NE(channel, nullptr);
    line(c.line);
    for (const auto& member : c.members) EXPECT_EQ(member.second, symbols(channel, member.first));
    EXPECT_STREQ(c.mode_text, channel->channel_text1);
    EXPECT_STREQ(c.key, channel->channel_text2);
    EXPECT_EQ(c.limit, channel->channel_limit);
    // Finding each expected mask and then comparing the count with the list's length also catches
    // masks that should not be there.
    int bans = 0;
    for (const char* mask : c.bans) {
      EXPECT_NE(ibl_find(channel, mask), nullptr) << mask;
      bans++;
    }
    EXPECT_EQ(bans, line_list_count(channel->ban_list));
    // The window is destroyed so the next open_channel creates #c anew, with an empty ban list,
    // key and limit.
    window_destroy(channel->hwnd);
  }
}

// The 120-character key is longer than CHANNEL_KEY_MAX, so the stored key and the mode text both
// hold only the first CHANNEL_KEY_MAX characters.
TEST_F(Mode, KeyIsCutAt90Characters) {
  window_rec* channel = open_channel("#c", {});
  ASSERT_NE(channel, nullptr);
  line(":op!u@h MODE #c +k " + std::string(120, 'k'));
  EXPECT_EQ(std::string(CHANNEL_KEY_MAX, 'k'), channel->channel_text2);
  EXPECT_EQ("+k " + std::string(CHANNEL_KEY_MAX, 'k'), channel->channel_text1);
  // Removing the key with "*" as the parameter still clears both the key and the mode text.
  line(":op!u@h MODE #c -k *");
  EXPECT_STREQ("", channel->channel_text2);
  EXPECT_STREQ("", channel->channel_text1);
}

TEST_F(Mode, BanThenUnbanRestoresTheListAndCancelsTheTimedUnban) {
  window_rec* channel = open_channel("#c", {});
  ASSERT_NE(channel, nullptr);
  // A second, unrelated ban shows that -b removes only its own mask.
  ibl_add_entry(channel, "old", nullptr, "old!*@*", 1, 1000);
  ASSERT_EQ(1, unban_timer_add("#c", "bad!*@*", 60));
  line(":op!u@h MODE #c +b bad!*@*");
  ASSERT_NE(ibl_find(channel, "bad!*@*"), nullptr);
  // The extra byte is room for the terminator.
  char setter[IBL_SETTER_MAX + 1];
  ASSERT_EQ(1, ibl_entry_parts(ibl_find(channel, "bad!*@*"), nullptr, 0, setter, sizeof setter,
                               nullptr));
  // Only the nick part of "op!u@h" is kept as the setter here, while a 367 reply keeps the whole
  // address.
  EXPECT_STREQ("op", setter);
  line(":op!u@h MODE #c -b bad!*@*");
  EXPECT_EQ(nullptr, ibl_find(channel, "bad!*@*"));
  // A zero here shows the -b also cancelled the timed unban set up before.
  EXPECT_EQ(0, unban_timer_get("#c", "bad!*@*"));
  EXPECT_EQ(1, line_list_count(channel->ban_list));
  EXPECT_NE(nullptr, ibl_find(channel, "old!*@*"));
}

// Event codes by source: a user on a channel raises MODE (37), a server name without "!" raises
// SERVERMODE (54), and the own nick as target raises USERMODE (70). Change tags are the mode
// letter, negated when the letter is removed.
TEST_F(Mode, EventsAndTheModeChangeList) {
  // Remote events must be on for any event to be raised.
  option_set(OPT_REMOTE_ENABLED, 1);
  window_rec* channel = open_channel("#c", {"a", "b"});
  ASSERT_NE(channel, nullptr);
  struct event_case {
    const char* line;
    const char* name;
    int code;
    std::vector<std::pair<std::string, int>> changes;
  };
  const std::vector<event_case> cases = {
      {":op!u@h MODE #c +ov a b", "MODE", 37, {{"a", 'o'}, {"b", 'v'}}},
      {":op!u@h MODE #c -o+b a m!*@*", "MODE", 37, {{"a", -'o'}, {"m!*@*", 'b'}}},
      {":irc.example.net MODE #c +m", "SERVERMODE", 54, {}},
      {":me!u@h MODE me +i", "USERMODE", 70, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    events.clear();
    line(c.line);
    // Each line raises the event twice: first with pass 1 and the filled change list, then with
    // pass 0.
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(c.name, events[0].name);
    EXPECT_EQ(c.code, events[0].code);
    EXPECT_EQ(1, events[0].pass);
    EXPECT_EQ(0, events[1].pass);
    EXPECT_EQ(c.changes, events[0].changes);
    // The change list is freed once both passes are done.
    EXPECT_EQ(nullptr, mode_change_list);
  }
  // With remote events off nothing is raised.
  option_set(OPT_REMOTE_ENABLED, 0);
  events.clear();
  // With remote events off the change is still applied, as the voice on a shows.
  line(":op!u@h MODE #c +v a");
  EXPECT_TRUE(events.empty());
  EXPECT_EQ("+", symbols(channel, "a"));
}

// Display settings: 0 and 1 show the line in the channel window, 2 shows it in Status with the
// channel named, and 3 shows it nowhere.
TEST_F(Mode, TheLineFollowsTheDisplaySetting) {
  window_rec* channel = open_channel("#c", {});
  ASSERT_NE(channel, nullptr);
  HWND window = channel->hwnd;
  struct display_case {
    int setting;
    HWND where;
    const char* shown;
  };
  const std::vector<display_case> cases = {
      {0, window, "*** op sets mode: +m"},
      {1, window, "*** op sets mode: +m"},
      {2, status, "*** op sets #c mode: +m"},
      {3, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    window_clear(window, 0, 0);
    window_clear(status, 0, 0);
    // Slot 4 of event_display holds the mode setting for this channel.
    channel->event_display[4] = c.setting;
    line(":op!u@h MODE #c +m");
    if (c.where) {
      EXPECT_EQ(c.shown, last_line(c.where));
    }
    // Both counts must match, so the line lands in exactly one place, or in none for setting 3.
    EXPECT_EQ(c.where == window ? 1 : 0, channel->line_count);
    EXPECT_EQ(c.where == status ? 1 : 0, window_find_by_hwnd(status)->line_count);
  }
  // A channel without a window and the user modes are shown in the Status window.
  window_clear(status, 0, 0);
  // No window is open for #elsewhere, so the line goes to Status with the channel named.
  line(":op!u@h MODE #elsewhere +n");
  EXPECT_EQ("*** op sets #elsewhere mode: +n", last_line(status));
  line(":me!u@h MODE me :+i");
  EXPECT_EQ("*** me sets mode: +i", last_line(status));
}

// Worked example: after "+iw", the change "-i+s" drops i and appends s, giving "[+ws]". An empty
// set shows "[+]". The target "ME" still counts as the own nick, and a MODE on another nick leaves
// the text alone.
TEST_F(Mode, UserModesKeepTheStatusModeText) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {":me!u@h MODE me +iw", "[+iw]"},
      {":me!u@h MODE me :-i+s", "[+ws]"},
      {":me!u@h MODE me +w", "[+ws]"},
      {":me!u@h MODE ME -ws", "[+]"},
      {":other!u@h MODE other +i", "[+]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    line(c.first);
    // The cases run in order and each one builds on the modes left by the one before.
    EXPECT_STREQ(c.second, server_connection.user_modes);
  }
}

TEST_F(Mode, OpWhileTheKeyIsUnknownAsksForTheModes) {
  window_rec* channel = open_channel("#c", {"me"});
  ASSERT_NE(channel, nullptr);
  // A "*" as the key parameter leaves the key unknown, so the mode text keeps "+k" without a key.
  line(":irc.example.net 324 me #c +k *");   // the server hides the key
  EXPECT_STREQ("+k", channel->channel_text1);
  // This drains the output sent so far, so the next check sees only what the op change sends.
  sent();
  int requests = channel->mode_requests;
  // Being opped while the key is unknown sends "MODE #c" and counts one more mode request. The
  // later 324 reply then uses that count to decide whether to show itself.
  line(":op!u@h MODE #c +o me");
  EXPECT_EQ("MODE #c\n", sent());
  EXPECT_EQ(requests + 1, channel->mode_requests);
  EXPECT_EQ("@", symbols(channel, "me"));
  // With the key known nothing is asked.
  line(":op!u@h MODE #c -o+k me secret");
  line(":op!u@h MODE #c +o me");
  EXPECT_EQ("", sent());
}

// Each line lacks a target, a mode word or a parameter, or holds only signs or a control character
// as a nick. The membership must be the same after each one.
TEST_F(Mode, MalformedLinesChangeNothing) {
  window_rec* channel = open_channel("#c", {"@a", "b"});
  ASSERT_NE(channel, nullptr);
  for (const char* text : {":op!u@h MODE", ":op!u@h MODE #c", ":op!u@h MODE #c :",
                           ":op!u@h MODE #c :   ", ":op!u@h MODE #c +", ":op!u@h MODE #c -o",
                           ":op!u@h MODE #c :+o \x01 b", ":op!u@h MODE #c +-+-"}) {
    SCOPED_TRACE(text);
    line(text);
    EXPECT_EQ("@", symbols(channel, "a"));
    EXPECT_EQ("", symbols(channel, "b"));
    EXPECT_EQ(2, channel->nick_count);
  }
  // A change with hundreds of letters and a few parameters stays bounded.
  line(":op!u@h MODE #c +" + std::string(400, 'o') + " b");
  EXPECT_EQ("@", symbols(channel, "b"));
  line(":op!u@h MODE #c +acdfgijmnpqrstuwxyzABCDEFGHJKLMNOPQRSTUVWXYZ0123456789");
  // However many plain letters arrive, the mode text stays shorter than its buffer, with room for
  // the terminator.
  EXPECT_LT(strlen(channel->channel_text1), sizeof channel->channel_text1);
}

}  // namespace
