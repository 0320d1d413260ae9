// Channel, nick, user and connection identifiers on a connected client with channel windows,
// evaluated as a script text would be.
#include <winsock2.h>
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../irc/channel_fixture.h"
#include "irc/ignore.h"
#include "irc/mode.h"
#include "script/command.h"
#include "script/text_value.h"
#include "ui/window.h"

namespace {

class IdChannelTest : public ChannelFixture {
 protected:
  window_rec* c = nullptr;
  window_rec* d = nullptr;

  void SetUp() override {
    ChannelFixture::SetUp();
    // Nick list order: the highest symbol first, then by nick.
    c = open_channel("#c", {"@op", "%half", "+voice", "plain", "@+both"});
    d = open_channel("#d", {"op", "me"});
    ASSERT_TRUE(c && d);
  }
  void TearDown() override {
    line_list_free(ignore_list);
    ignore_list = nullptr;
    mode_change_list = nullptr;
    error_text[0] = 0;
    ChannelFixture::TearDown();
  }

  static std::string value(const std::string& text) { return text_value(text); }
  static void check(const std::vector<text_value_row>& rows) { check_text_values(rows); }
};

TEST_F(IdChannelTest, NicksByStatus) {
  check({
      {"$nick(#c,0)", "5"},       {"$nick(#C,1)", "both"},        {"$nick(#c,5)", "plain"},
      {"$nick(#c,6)", ""},        {"$nick(#c,1).pnick", "@both"}, {"$nick(#c,0,@)", "2"},
      {"$nick(#c,0,,@)", "3"},    {"$nick(#c,2,o)", "op"},        {"$nick(#c,0,v)", "2"},
      {"$nick(#c,0,+%)", "3"},    {"$nick(#c,1,+,@)", "voice"},   {"$opnick(#c,0)", "2"},
      {"$nopnick(#c,1)", "half"}, {"$vnick(#c,2)", "voice"},      {"$nvnick(#c,0)", "3"},
      {"$hnick(#c,1)", "half"},   {"$nhnick(#c,0)", "4"},         {"$rnick(#c,0)", "1"},
      {"$rnick(#c,1)", "plain"},  {"$nick(#none,0)", ""},         {"$nick(#c,-1)", "FAILED: * Invalid parameters: $nick"},
  });
  EXPECT_EQ(value("$nick(#c)"), "FAILED: * Invalid parameters: $nick");
  EXPECT_EQ(value("$opnick(#c,1,@)"), "FAILED: * Invalid parameters: $opnick");
}

TEST_F(IdChannelTest, ChannelsAndTheirProperties) {
  channel_topic_set(c, "a topic");
  channel_limit_set(c, 10);
  str_copy(c->channel_text2, "secret", sizeof c->channel_text2);
  channel_mode_text_set(c, "nlk");
  d->joined = CHANNEL_STATE_PARTED;
  check({
      {"$chan(0)", "2"},
      {"$chan(2)", "#d"},
      {"$channel(1)", "#c"},
      {"$chan(3)", ""},
      {"$chan(#C)", "#c"},
      {"$chan(#c).topic", "a topic"},
      {"$chan(#c).mode", "+nlk 10 secret"},
      {"$chan(#c).key", "secret"},
      {"$chan(#c).limit", "10"},
      {"$chan(#d).limit", ""},
      {"$chan(#c).status", "joined"},
      {"$chan(#d).status", "kicked"},
      {"$chan(#none).topic", ""},
      // The line runs in the Status window: no channel.
      {"$len($chan)", "0"},
  });
  // A topic longer than the channel keeps is cut where it is stored, never past a value.
  line(":irc.example.net 332 me #c :" + std::string(900, 't'));
  EXPECT_EQ(value("$len($chan(#c).topic)"), std::to_string(sizeof c->topic - 1));
}

// How complete a channel's ban list and address list are, as the server's replies fill them:
// a ban reply starts the ban list, its end completes it; a WHO of the channel that the user
// asked for is under way until its end. A channel joined again starts with neither.
TEST_F(IdChannelTest, BanAndAddressListsReportHowCompleteTheyAre) {
  struct step {
    const char* server_line;   // fed before the check; "" for none
    const char* command;       // run before the check; "" for none
    const char* ibl;
    const char* banlist;
    const char* ial;
  } steps[] = {
      {"", "", "$false", "$false", "$false"},
      {":irc.example.net 367 me #c *!*@bad.example op 1700000000", "", "$inmode", "$inmode", "$false"},
      {":irc.example.net 367 me #c *!*@worse.example op 1700000001", "", "$inmode", "$inmode", "$false"},
      {":irc.example.net 368 me #c :End of Channel Ban List", "", "$true", "$true", "$false"},
      {"", "who #c", "$true", "$true", "$inwho"},
      {":irc.example.net 352 me #c ~u host.example irc.example.net op H@ :0 Op", "", "$true", "$true", "$inwho"},
      {":irc.example.net 315 me #c :End of /WHO list.", "", "$true", "$true", "$true"},
      // A new listing of the bans starts again.
      {":irc.example.net 367 me #c *!*@third.example op 1700000002", "", "$inmode", "$inmode", "$true"},
      {":irc.example.net 368 me #c :End of Channel Ban List", "", "$true", "$true", "$true"},
  };
  for (const step& s : steps) {
    if (*s.server_line) line(s.server_line);
    if (*s.command) {
      char text[64];
      str_copy(text, s.command, sizeof text);
      command_run_line(c->hwnd, text, nullptr, COMMAND_MODE_COMMAND, nullptr, nullptr);
    }
    std::string at = std::string(s.server_line) + s.command;
    EXPECT_EQ(value("$chan(#c).ibl"), s.ibl) << at;
    EXPECT_EQ(value("$chan(#c).banlist"), s.banlist) << at;
    EXPECT_EQ(value("$chan(#c).ial"), s.ial) << at;
  }
  EXPECT_EQ(value("$ibl(#c,0)"), "3");
  // The other channel saw none of it.
  EXPECT_EQ(value("$chan(#d).ibl $chan(#d).ial"), "$false $false");
  // Parted and joined again, the channel starts with neither list known.
  line(":me!u@h PART #c");
  c = open_channel("#c", {"op"});
  ASSERT_TRUE(c);
  EXPECT_EQ(value("$chan(#c).ibl $chan(#c).ial"), "$false $false");
}

TEST_F(IdChannelTest, CommonChannels) {
  check({
      {"$comchan(op,0)", "2"},
      {"$comchan(op,1)", "#c"},
      {"$comchan(OP,1).op", "$true"},
      {"$comchan(op,2).op", "$false"},
      {"$comchan(voice,1).voice", "$true"},
      {"$comchan(half,1).help", "$true"},
      {"$comchan(voice,1).op", "$false"},
      {"$comchan(nobody,0)", "0"},
  });
  // A channel the client is no longer on does not count.
  d->not_joined = 1;
  EXPECT_EQ(value("$comchan(op,0)"), "1");
}

TEST_F(IdChannelTest, AddressesAndMasks) {
  ASSERT_NE(ial_set_address("op", "~user@host.example.net"), nullptr);
  check({
      {"$address(op,2)", "*!*@host.example.net"},
      {"$address(OP,4)", "*!*@*.example.net"},
      {"$address(op,5)", "op!~user@host.example.net"},
      {"$address(nobody,2)", ""},
      {"$mask(a!b@c.d.e,3)", "*!*b@*.d.e"},
      {"$mask(1.2.3.4,4)", "*!*@1.2.3.*"},
      {"$mask(nick,7)", "nick!*@*"},
      {"$mask(,2)", ""},
  });
  EXPECT_EQ(value("$address(op)"), "FAILED: * Invalid parameters: $address");
}

TEST_F(IdChannelTest, QueriesIgnoresAndModeChanges) {
  HWND query = window_create("Peer", WINDOW_QUERY, QUERY_PRIVATE, 0);
  ASSERT_NE(query, nullptr);
  str_copy(window_find_by_hwnd(query)->query_address, "~p@host", 100);
  ASSERT_NE(ignore_add("*!*@bad.host", "private,ctcp"), nullptr);
  ASSERT_NE(ignore_add("spam!*@*", ""), nullptr);
  line_list* changes = nullptr;
  struct change {
    const char* who;
    int tag;
  } made[] = {{"a", 'o'}, {"b", -'v'}, {"*!*@x", 'b'}};
  for (const change& m : made) changes = line_list_insert(changes, m.who, LINE_APPEND, m.tag);
  mode_change_list = changes;
  check({
      {"$query(0)", "1"},
      {"$query(1)", "Peer"},
      {"$query(peer).addr", "~p@host"},
      {"$query(2)", ""},
      {"$ignore(0)", "2"},
      {"$ignore(1)", "*!*@bad.host"},
      {"$ignore(1).type", "private,ctcp"},
      {"$ignore(x!y@bad.host)", "*!*@bad.host"},
      {"$ignore(spam!a@b).type", ""},
      {"$ignore(a!b@c)", ""},
      {"$mode(0)", "3"},
      {"$mode(1)", "a"},
      {"$mode(0).op", "1"},
      {"$mode(1).devoice", "b"},
      {"$mode(1).ban", "*!*@x"},
      {"$mode(0).unban", "0"},
      {"$mode(0).help", "0"},
  });
  mode_change_list = nullptr;
  line_list_free(changes);
  EXPECT_EQ(value("$mode(0)"), "0");
  // Without parameters: the partner of the query, the channel of the channel window.
  EXPECT_EQ(text_value("$address", query), "~p@host");
  EXPECT_EQ(text_value("$chan $len($address)", c->hwnd), "#c 0");
}

TEST_F(IdChannelTest, SelectedNicks) {
  ASSERT_TRUE(c->listbox);
  SendMessageA(c->listbox, LB_SETSEL, TRUE, 1);  // op
  SendMessageA(c->listbox, LB_SETSEL, TRUE, 3);  // voice
  active_window = c->hwnd;
  check({
      {"$snick(#c,0)", "2"},
      {"$snick(#c,1)", "op"},
      {"$snick(#c)", "op"},
      {"$snick(#c,2)", "voice"},
      {"$snick(#c,3)", ""},
      {"$snicks", "op,voice"},
  });
  // Over the length of a value the joined nicks are an error, never a longer text.
  window_rec* big = open_channel("#big", {});
  for (int i = 0; i < 120; i++) channel_nick_add(big, ("member" + std::to_string(100 + i)).c_str());
  SendMessageA(big->listbox, LB_SETSEL, TRUE, -1);
  active_window = big->hwnd;
  EXPECT_EQ(value("$snick(#big,0)"), "120");
  EXPECT_EQ(value("$snicks"), "FAILED: * String too long: $snicks");
}

// Identifiers read the window and channel records each time: once a window is gone they
// answer as for a window that never was.
TEST_F(IdChannelTest, RecordsThatAreGoneGiveEmptyResults) {
  channel_topic_set(c, "a topic");
  HWND query = window_create("Peer", WINDOW_QUERY, QUERY_PRIVATE, 0);
  ASSERT_EQ(value("$chan(#c).topic $nick(#c,0) $query(1) $comchan(voice,0)"), "a topic 5 Peer 1");
  window_destroy(c->hwnd);
  window_destroy(query);
  c = nullptr;
  check({
      {"$chan(#c).topic", ""},
      {"$chan(0)", "1"},
      {"$nick(#c,0)", ""},
      {"$query(1)", ""},
      {"$comchan(voice,0)", "0"},
      {"$window(#c)", ""},
  });
}

}  // namespace
