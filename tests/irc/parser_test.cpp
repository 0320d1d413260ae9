// The server line parser: tokenising, prefixes, the lines without a prefix and dispatch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../core/window_fixture.h"
#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "irc/extended.h"
#include "irc/handlers.h"
#include "irc/messages.h"
#include "irc/mode.h"
#include "irc/parser.h"
#include "irc/server.h"
#include "irc/server_features.h"

namespace {

// A message with its own word array, sized from the counting pass as the parser does.
struct parsed_line {
  irc_message message{};
  std::vector<char*> tokens;
  explicit parsed_line(const std::string& line) {
    // Calling with a null message only counts the words. The array gets ten spare entries beyond
    // the count, enough for the three NULLs the parser writes after the last word. Every entry
    // starts as the marker (char*)1, so an entry that is never written can still be told apart
    // from a NULL.
    int count = irc_message_tokenize(nullptr, line.c_str());
    tokens.assign((size_t)count + 10, reinterpret_cast<char*>(1));
    // message.tokens points into the vector's storage, so the vector must not be resized after
    // this line.
    message.tokens = tokens.data();
    message.capacity = (int)tokens.size();
    // The storing pass must report the same count as the counting pass, or the array was sized
    // from a wrong number.
    EXPECT_EQ(count, irc_message_tokenize(&message, line.c_str()));
  }
  std::vector<std::string> words() const {
    std::vector<std::string> out;
    // last is the index of the final word. Blank lines give -1, so the loop adds nothing.
    for (int i = 0; i <= message.last; i++) out.push_back(message.tokens[i]);
    return out;
  }
};

struct tokenize_case {
  const char* line;
  std::vector<std::string> words;
  // The index of the word that came from a ':' trailing part. It is 0 when the line has none,
  // since index 0 is never a trailing word in these cases.
  int trailing;
};

TEST(ParserTokenize, SplitsWordsPrefixAndTrailing) {
  // The prefix colon is dropped, and the trailing part keeps its inner spaces ("hello  there"). A
  // bare ':' at the end gives an empty word. Only the first " :" starts the trailing part, so "c :
  // d" stays one word. Blanks before and after the prefix colon are skipped.
  const std::vector<tokenize_case> cases = {
      {":nick!user@host PRIVMSG #chan :hello  there", {"nick!user@host", "PRIVMSG", "#chan",
                                                       "hello  there"}, 3},
      {":irc.example.net 001 me :Welcome to the net", {"irc.example.net", "001", "me",
                                                       "Welcome to the net"}, 3},
      {"PING :irc.example.net", {"PING", "irc.example.net"}, 1},
      {":server 005 me CHANTYPES=# PREFIX=(ov)@+", {"server", "005", "me", "CHANTYPES=#",
                                                    "PREFIX=(ov)@+"}, 0},
      {":nick!u@h PRIVMSG #c :", {"nick!u@h", "PRIVMSG", "#c", ""}, 3},
      {"  :  a   b    c  ", {"a", "b", "c"}, 0},
      {":a b :c : d", {"a", "b", "c : d"}, 2},
      {":n!u@h QUIT", {"n!u@h", "QUIT"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    parsed_line p(c.line);
    EXPECT_EQ(c.words, p.words());
    EXPECT_EQ(c.trailing, p.message.trailing);
    // Three NULL entries follow the last word.
    for (int i = 1; i <= 3; i++) EXPECT_EQ(nullptr, p.message.tokens[p.message.last + i]);
  }
}

TEST(ParserTokenize, EmptyAndBlankLinesHaveNoWords) {
  for (const char* line : {"", "   ", ":", " :  "}) {
    SCOPED_TRACE(line);
    parsed_line p(line);
    // A lone ':' with no name after it yields no prefix word at all.
    EXPECT_EQ(-1, p.message.last);
    EXPECT_EQ(nullptr, p.message.tokens[0]);
  }
}

// A long line of one-letter words holds more words than a fixed array of 384 entries.
TEST(ParserTokenize, ManyWordsAreCountedAndStoredWithoutOverflow) {
  std::string line = ":server 005 me";
  while (line.size() < 950) line += " x";
  parsed_line p(line);
  // The prefix ":server 005 me" is 14 bytes, and the loop stops at exactly 950 bytes. That adds
  // (950-14)/2 = 468 words of "x", so 3 + 468 = 471 words, and last is 470.
  int expected = 3 + (int)(line.size() - 14) / 2;
  EXPECT_GT(expected, 384);
  EXPECT_EQ(expected - 1, p.message.last);
  EXPECT_STREQ("x", p.message.tokens[p.message.last]);
  // The array has count+10 entries, of which count+3 are written, so the final entry must still
  // hold the marker.
  EXPECT_EQ(reinterpret_cast<char*>(1), p.tokens.back());  // nothing written past the end
}

TEST(ParserTokenize, TooSmallArrayStoresOnlyWhatFits) {
  irc_message m{};
  char* tokens[6];
  for (auto& t : tokens) t = reinterpret_cast<char*>(1);
  m.tokens = tokens;
  // The array has six entries but the parser is told five, so tokens[5] acts as a guard that must
  // stay untouched.
  m.capacity = 5;  // room for two words and the three NULLs
  // The return value is the full word count (five), not the number of words stored.
  EXPECT_EQ(5, irc_message_tokenize(&m, "a b c d e"));
  EXPECT_EQ(1, m.last);
  EXPECT_STREQ("b", m.tokens[1]);
  // With capacity 5, words go in entries 0 and 1 and the NULLs in entries 2 to 4.
  EXPECT_EQ(nullptr, m.tokens[4]);
  EXPECT_EQ(reinterpret_cast<char*>(1), tokens[5]);
}

TEST(ParserTokenize, LineLongerThanTheWorkBufferIsCut) {
  std::string line = ":s 372 me :" + std::string(1500, 'a');
  parsed_line p(line);
  // The cut happens before splitting, so the line still splits into four words and only the
  // trailing word is shortened.
  EXPECT_EQ(3, p.message.last);
  // 998 bytes are kept: "s 372 me :" and 988 of the letters.
  EXPECT_EQ(988u, strlen(p.message.tokens[3]));
}

// Lines without a prefix get the server host.
struct prefix_case {
  const char* line;
  // The value irc_message_add_prefix returns. PING and ERROR return 0 and are left without a
  // prefix.
  int goes_on;
  std::vector<std::string> words;
  int trailing;
};

TEST(ParserPrefix, LinesWithoutPrefixAreRewritten) {
  char saved_host[sizeof server_connection.server_name];
  char saved_nick[sizeof server_connection.nick[0]];
  memcpy(saved_host, server_connection.server_name, sizeof saved_host);
  memcpy(saved_nick, server_connection.nick[0], sizeof saved_nick);
  // The test overwrites the host, nick[0] and nick_index, which are shared connection state, and
  // restores all three at the end.
  int saved_index = server_connection.nick_index;
  strcpy(server_connection.server_name, "irc.example.net");
  strcpy(server_connection.nick[0], "me");
  server_connection.nick_index = 0;

  // NOTICE AUTH gets the host as prefix and AUTH replaced by the current nick, plus an empty
  // trailing word when none was sent. PONG without a colon also gains an empty fourth word, but
  // trailing stays 0.
  const std::vector<prefix_case> cases = {
      {"NOTICE AUTH :*** Looking up your hostname", 1,
       {"irc.example.net", "NOTICE", "me", "*** Looking up your hostname"}, 3},
      {"NOTICE AUTH", 1, {"irc.example.net", "NOTICE", "me", ""}, 3},
      {"PONG server", 1, {"irc.example.net", "PONG", "server", ""}, 0},
      {"PONG server :lag", 1, {"irc.example.net", "PONG", "server", "lag"}, 3},
      {"PING :irc.example.net", 0, {"PING", "irc.example.net"}, 1},
      {"ERROR :Closing link", 0, {"ERROR", "Closing link"}, 1},
      {"MODE me +i", 1, {"irc.example.net", "MODE", "me", "+i"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    parsed_line p(c.line);
    EXPECT_EQ(c.goes_on, irc_message_add_prefix(&p.message));
    EXPECT_EQ(c.words, p.words());
    EXPECT_EQ(c.trailing, p.message.trailing);
    // After the rewrite, the entry after the last word must still be NULL, like after tokenising.
    EXPECT_EQ(nullptr, p.message.tokens[p.message.last + 1]);
  }

  // On an extended-protocol server CREATE becomes the client's own JOIN.
  uint32_t saved_bits = server_features.feature_bits;
  server_features.feature_bits |= SERVER_FEATURE_EXTENDED;
  {
    parsed_line p("CREATE #room 0");
    EXPECT_EQ(1, irc_message_add_prefix(&p.message));
    ASSERT_GE(p.message.last, 2);
    // Only the nick part and the host part of the built prefix are checked; the middle is not.
    EXPECT_EQ(0, strncmp(p.message.tokens[0], "me!", 3));
    EXPECT_NE(nullptr, strstr(p.message.tokens[0], "@irc.example.net"));
    EXPECT_STREQ("JOIN", p.message.tokens[1]);
    EXPECT_STREQ("#room", p.message.tokens[2]);
    // The built prefix is held in message.extra, which parsed_line does not own, so the test frees
    // it here.
    EXPECT_EQ(p.message.extra, p.message.tokens[0]);
    free(p.message.extra);
  }
  // With the extended bit cleared, CREATE is treated like any other command and only gains the
  // host prefix.
  server_features.feature_bits = saved_bits & ~(uint32_t)SERVER_FEATURE_EXTENDED;
  {
    parsed_line p("CREATE #room 0");
    EXPECT_EQ(1, irc_message_add_prefix(&p.message));
    EXPECT_EQ((std::vector<std::string>{"irc.example.net", "CREATE", "#room", "0"}), p.words());
  }
  server_features.feature_bits = saved_bits;

  // Without a known host the words stay where they are.
  server_connection.server_name[0] = 0;
  parsed_line p("MODE me +i");
  EXPECT_EQ(1, irc_message_add_prefix(&p.message));
  // An empty server_name means no host is known, so no prefix is added, yet the call still returns
  // 1.
  EXPECT_EQ((std::vector<std::string>{"MODE", "me", "+i"}), p.words());

  memcpy(server_connection.server_name, saved_host, sizeof saved_host);
  memcpy(server_connection.nick[0], saved_nick, sizeof saved_nick);
  server_connection.nick_index = saved_index;
}

struct handler_case {
  const char* command;
  // Nonzero asks for the extended-protocol commands. KNOCK only finds a handler with this set.
  int extended;
  irc_handler handler;
};

TEST(ParserDispatch, CommandWordsFindTheirHandlers) {
  // Lookup ignores case ("join", "Nick") but needs the whole word, so "JOINX" finds nothing. CAP,
  // DATA and the empty word have no handler.
  const std::vector<handler_case> cases = {
      {"INVITE", 0, irc_on_invite},   {"join", 0, irc_on_join},       {"KICK", 0, irc_on_kick},
      {"KILL", 0, irc_on_kill},       {"MODE", 0, irc_on_mode},       {"NOTICE", 0, irc_on_notice},
      {"Nick", 0, irc_on_nick},       {"PRIVMSG", 0, irc_on_privmsg}, {"PART", 0, irc_on_part},
      {"PONG", 0, irc_on_pong},       {"QUIT", 0, irc_on_quit},       {"TOPIC", 0, irc_on_topic},
      {"WALLOPS", 0, irc_on_wallops}, {"PING", 0, irc_on_ping},           {"CAP", 0, nullptr},
      {"JOINX", 0, nullptr},          {"KNOCK", 0, nullptr},          {"KNOCK", 1, irc_on_knock},
      {"EVENT", 1, irc_on_event},     {"PROP", 1, irc_on_prop},
      {"WHISPER", 1, irc_on_whisper},
      {"DATA", 1, nullptr},           {"", 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(c.handler, irc_handler_for(c.command, c.extended));
  }
}

TEST(ParserIgnore, ServerPrefixIsNeverIgnored) {
  parsed_line p(":irc.example.net NOTICE me :hi");
  // The prefix has no '!', and the call returns 0 even though the command is given in lower case.
  EXPECT_EQ(0, irc_is_ignored(&p.message, "notice"));
}

// Whole lines through the parser: nothing may crash or overrun, whatever the shape.
TEST(ParserLine, OddAndLongLinesAreParsedSafely) {
  std::string many = ":server 005 me";
  while (many.size() < 950) many += " x";
  // 11 + 2·494 = 999 bytes, giving a CAP line of 496 words. CAP has no handler, so this line goes
  // through the raw fallback.
  std::string many_raw = ":server CAP";
  while (many_raw.size() < 999) many_raw += " y";
  // Four blanks before each word. The loop stops at 17 + 5·177 = 902 bytes.
  std::string blanks = ":n!u@h PRIVMSG #c";
  while (blanks.size() < 900) blanks += "    z";
  const std::vector<std::string> lines = {
      "", " ", ":", ":only-prefix", "PING", many, many_raw, blanks,
      std::string(2000, 'a'), ":n!u@h!x PRIVMSG #c :" + std::string(1200, 'b'), "ERROR",
      ":s 001 me :Welcome", ":s CAP * LS :multi-prefix",
  };
  // The lines change the connection's state: it is given back afterwards. With the local
  // address known, the welcome among them asks the server nothing (an unanswered request
  // for the own address would hide the next test's USERHOST reply).
  const server_connection_rec saved_connection = server_connection;
  const server_features_rec saved_features = server_features;
  char saved_address[sizeof local_address_setting];
  str_copy(saved_address, local_address_setting, sizeof saved_address);
  const unsigned long saved_number = local_address_number;
  const int saved_by_server = option_get(OPT_LOCAL_BY_SERVER);
  // The address text and its number are set together with server lookup switched off, so the local
  // address counts as known.
  str_copy(local_address_setting, "10.0.0.1", sizeof local_address_setting);
  local_address_number = 0x0a000001;
  option_set(OPT_LOCAL_BY_SERVER, 0);
  for (const auto& line : lines) {
    SCOPED_TRACE(line.substr(0, 40));
    irc_parse_server_line(line.c_str());
  }
  // A null line must be accepted as well as the empty one.
  irc_parse_server_line(nullptr);
  // If the saved state had no send queue, any queue the lines built would be lost when the copy
  // below overwrites the pointer, so it is freed first.
  if (!saved_connection.send_queue) line_list_free(server_connection.send_queue);
  server_connection = saved_connection;
  server_features = saved_features;
  str_copy(local_address_setting, saved_address, sizeof local_address_setting);
  local_address_number = saved_number;
  option_set(OPT_LOCAL_BY_SERVER, saved_by_server);
  // The test passes by getting this far without a crash.
  SUCCEED();
}

// Unknown commands are shown in full in the Status window (the raw fallback).
class ParserRawFallback : public MdiFixture {
 protected:
  char saved_separator_[TEXT_MAX];
  char saved_host_[sizeof server_connection.server_name];
  void SetUp() override {
    MdiFixture::SetUp();
    str_copy(saved_separator_, line_separator, sizeof saved_separator_);
    memcpy(saved_host_, server_connection.server_name, sizeof saved_host_);
    // Emptied for every test and restored in TearDown from the copy taken above.
    line_separator[0] = 0;
    strcpy(server_connection.server_name, "irc.example.net");
  }
  void TearDown() override {
    str_copy(line_separator, saved_separator_, sizeof line_separator);
    memcpy(server_connection.server_name, saved_host_, sizeof saved_host_);
    MdiFixture::TearDown();
  }
};

TEST_F(ParserRawFallback, UnknownLinesAreShownInTheStatusWindow) {
  HWND status = window_create(STATUS_WINDOW_NAME, WINDOW_STATUS, 0, 0);
  ASSERT_NE(status, nullptr);
  // Made the Status window so that the raw fallback writes into this window's line list.
  status_window = status;
  window_rec* rec = window_find_by_hwnd(status);
  ASSERT_NE(rec, nullptr);
  // The leading ':' and the ':' before the trailing part are dropped, and runs of spaces collapse
  // to one. A line without a prefix gains the host. A n!u@h prefix is shown as its nick only.
  struct { const char* line; const char* shown; } cases[] = {
      {":irc.example.net CAP * LS :multi-prefix sasl",
       "irc.example.net CAP * LS multi-prefix sasl"},
      {":other.server CAPAB :me", "other.server CAPAB me"},
      {"FOO  bar   baz", "irc.example.net FOO bar baz"},
      {":n!u@h WHATEVER", "n WHATEVER"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    irc_parse_server_line(c.line);
    ASSERT_NE(rec->lines, nullptr);
    // lines->prev is read as the most recently added line.
    EXPECT_STREQ(c.shown, rec->lines->prev->text);
  }
  // A line of more words than the parser's own array holds gets a message of its own, with
  // every word.
  std::string many = ":irc.example.net MANY";
  std::string shown = "irc.example.net MANY";
  // 400 digit words plus the prefix and MANY make 402 words, more than the 384 entries of the
  // parser's own array.
  for (int i = 0; i < 400; i++) {
    many += " " + std::to_string(i % 10);
    shown += " " + std::to_string(i % 10);
  }
  irc_parse_server_line(many.c_str());
  line_list* first = rec->lines->prev;
  while (window_line_continues(first)) first = first->prev;
  char text[TEXT_MAX];
  window_logical_line(first, text, sizeof text);
  EXPECT_EQ(shown, text);
  // A prefix alone, an empty line and PING without a prefix show nothing here.
  int count = rec->line_count;
  for (const char* line : {":only", "PING :x", ""})
    irc_parse_server_line(line);
  // The line count is unchanged, so none of the three lines added output to this window.
  EXPECT_EQ(count, rec->line_count);
}

}  // namespace
