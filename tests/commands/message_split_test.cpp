// Long messages: the room one line leaves for text, the cuts at blanks, hard cuts that never
// split a character, and a long message that reaches the server whole and in order.
#include "../irc/channel_fixture.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/message_split.h"
#include "irc/server.h"

namespace {

struct split_case {
  const char* text;
  size_t room;
  std::vector<std::string> pieces;
};

TEST(MessageSplit, CutsAtTheLastBlankNearTheEndElseHardOnACharacterStart) {
  const split_case cases[] = {
      {"", 10, {}},
      {"hello world", 20, {"hello world"}},
      {"hello world", 11, {"hello world"}},
      {"aaa bbb ccc", 7, {"aaa bbb", "ccc"}},
      {"aaa bbb ccc", 8, {"aaa bbb", "ccc"}},
      {"ab cdefghij", 4, {"ab", "cdef", "ghij"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"a  bc", 3, {"a ", "bc"}},                       // only the cutting blank goes
      // A blank in the first half of the room would leave a scrap: the cut is hard.
      {"ab cdefghijkl", 8, {"ab cdefg", "hijkl"}},
      {"abcd efghijkl", 8, {"abcd", "efghijkl"}},
      // UTF-8: "é" is two bytes; a cut inside it moves back to its start.
      {"\xc3\xa9\xc3\xa9\xc3\xa9", 3, {"\xc3\xa9", "\xc3\xa9", "\xc3\xa9"}},
      {"x\xe2\x82\xac\xe2\x82\xac", 3, {"x", "\xe2\x82\xac", "\xe2\x82\xac"}},
      // A character wider than the room still goes whole.
      {"\xe2\x82\xac", 2, {"\xe2\x82", "\xac"}},
  };
  for (const split_case& c : cases)
    EXPECT_EQ(c.pieces, message_split(c.text, c.room)) << c.text << " / " << c.room;
}

TEST(MessageSplit, TheRoomLeavesSpaceForTheRelayPrefixAndTheLineEnd) {
  // ":nick!user@host " of 30 bytes, "PRIVMSG #c :" of 12, CR LF: 512 - 44.
  EXPECT_EQ(468u, message_text_room_for(30, "PRIVMSG #c :", ""));
  EXPECT_EQ(467u, message_text_room_for(30, "PRIVMSG #c :", "\x01"));
  // A head that leaves (almost) nothing still carries some text.
  EXPECT_EQ(MESSAGE_ROOM_MIN, message_text_room_for(30, std::string(500, 'h').c_str(), ""));
}

class MessageSplitSend : public ChannelFixture {};

// The lines the peer received, without their line feeds.
std::vector<std::string> lines_in(const std::string& received) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t end; (end = received.find('\n', start)) != std::string::npos; start = end + 1)
    out.push_back(received.substr(start, end - start));
  return out;
}

TEST_F(MessageSplitSend, ALongMessageReachesTheServerWholeInOrderAndWithinTheLineLimit) {
  // The own address is not known yet: the full reserve is kept for it.
  server_own_address_set("");
  std::string words;
  for (int i = 0; words.size() < 2000; i++) words += (words.empty() ? "" : " ") + std::to_string(i);
  std::string solid(2000, 'z');
  for (const std::string& text : {words, solid}) {
    std::vector<std::string> echoed;
    ASSERT_EQ(1, message_send_split("PRIVMSG bob :", "", text.c_str(), 0,
                                    [&](const char* piece) { echoed.push_back(piece); }));
    std::vector<std::string> lines = lines_in(sent_lines(echoed.size()));
    ASSERT_GE(lines.size(), 4u);
    ASSERT_EQ(lines.size(), echoed.size());
    std::string joined;
    // The server relays ":nick!user@host " before each line and CR LF after it.
    size_t relay = 1 + strlen("me") + 1 + MESSAGE_ADDRESS_RESERVE + 1;
    for (size_t i = 0; i < lines.size(); i++) {
      ASSERT_EQ(0u, lines[i].find("PRIVMSG bob :")) << lines[i];
      std::string piece = lines[i].substr(strlen("PRIVMSG bob :"));
      EXPECT_EQ(echoed[i], piece);
      EXPECT_LE(relay + lines[i].size() + 2, IRC_LINE_MAX) << i;
      if (text == words) joined += (i ? " " : "") + piece;
      else joined += piece;
    }
    EXPECT_EQ(text, joined);
  }
}

TEST_F(MessageSplitSend, TargetListsStayWithinTheLineLimit) {
  std::vector<std::string> names;
  for (int i = 0; i < 60; i++) names.push_back("#channel-number-" + std::to_string(i));
  size_t fixed = strlen("PART ") + 2;
  auto groups = message_target_groups(names, fixed);
  ASSERT_GE(groups.size(), 3u);
  std::vector<std::string> all;
  for (const auto& group : groups) {
    EXPECT_LE(fixed + message_targets_joined(group).size(), IRC_LINE_MAX);
    all.insert(all.end(), group.begin(), group.end());
  }
  EXPECT_EQ(names, all);
  EXPECT_EQ("#a,#b", message_targets_joined({"#a", "#b"}));
}

}  // namespace

TEST_F(MessageSplitSend, ANewConnectionForgetsTheOwnAddressOfTheLastServer) {
  server_own_address_set("someone@a.host.of.the.last.server.example");
  server_reset_state();
  EXPECT_STREQ("", server_own_address());
}
