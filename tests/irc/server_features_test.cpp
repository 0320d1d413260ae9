// Server features: the 005 tokens, the version flags, the tables and their queries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/window_rec.h"
#include "irc/channel.h"
#include "irc/parser.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "ui/window.h"

namespace {

// The token parser writes into process-wide globals: server_features, network_name and the
// connection's server name. All three are saved and restored around each test, and the server name
// is cleared so every test starts without one.
class ServerFeatures : public ::testing::Test {
 protected:
  server_features_rec saved_;
  char saved_network_[sizeof network_name];
  char saved_host_[sizeof server_connection.server_name];
  void SetUp() override {
    saved_ = server_features;
    memcpy(saved_network_, network_name, sizeof saved_network_);
    memcpy(saved_host_, server_connection.server_name, sizeof saved_host_);
    server_connection.server_name[0] = 0;
    server_features_reset();
  }
  void TearDown() override {
    server_features = saved_;
    memcpy(network_name, saved_network_, sizeof saved_network_);
    memcpy(server_connection.server_name, saved_host_, sizeof saved_host_);
  }
  // Feeds the words as 005 parameters, then builds the prefix tables once. Tests that change
  // feature_bits afterwards call prefix_table_build again to see the effect.
  static void tokens(const std::vector<std::string>& words) {
    for (const auto& w : words) irc_parse_isupport_token(w.c_str());
    prefix_table_build();
  }
};

// Ranks are one bit per position, highest first: "@%+" gives @ = 4, % = 2 and + = 1.
TEST_F(ServerFeatures, ResetGivesTheDefaultTables) {
  EXPECT_STREQ("@%+", server_features.prefix_symbols);
  EXPECT_STREQ("ohv", server_features.prefix_letters);
  EXPECT_EQ(4u, server_features.prefix_rank[0]);
  EXPECT_EQ(1u, server_features.prefix_rank[2]);
  EXPECT_STREQ("#&", server_features.chantypes);
  EXPECT_STREQ("bIe,k,l", server_features.chanmodes);
  EXPECT_EQ(3, server_features.modes_per_line);
  EXPECT_EQ(0u, server_features.feature_bits);
}

struct token_case {
  std::vector<std::string> words;
  const char* symbols;
  const char* letters;
  const char* chantypes;
  const char* chanmodes;
};

// In "PREFIX=(ov$)@+$", the '$' is dropped from both the letters and the symbols. With
// "(ohvabc)@+", only as many letters as there are symbols survive, giving "oh". Any malformed or
// empty parenthesis part leaves the defaults whole.
TEST_F(ServerFeatures, PrefixChantypesAndChanmodesTokens) {
  const std::vector<token_case> cases = {
      {{"PREFIX=(ohv)@%+"}, "@%+", "ohv", "#&", "bIe,k,l"},
      {{"PREFIX=(qaohv)~&@%+", "CHANTYPES=#", "CHANMODES=beI,k,l,imnpst"}, "~&@%+", "qaohv",
       "#", "beI,k,l,imnpst"},
      {{"PREFIX=(ov)@+"}, "@+", "ov", "#&", "bIe,k,l"},
      {{"CHANTYPES=#&$"}, "@%+", "ohv", "#&", "bIe,k,l"},
      {{"CHANTYPES=@$"}, "@%+", "ohv", "#&", "bIe,k,l"},  // nothing left: defaults
      {{"PREFIX=(ov$)@+$"}, "@+", "ov", "#&", "bIe,k,l"},
      // Empty values keep the defaults.
      {{"PREFIX=", "CHANTYPES=", "CHANMODES="}, "@%+", "ohv", "#&", "bIe,k,l"},
      {{"PREFIX", "CHANTYPES", "CHANMODES"}, "@%+", "ohv", "#&", "bIe,k,l"},
      // Mismatched lengths: extra letters are dropped, extra symbols have no letter.
      {{"PREFIX=(ohvabc)@+"}, "@+", "oh", "#&", "bIe,k,l"},
      {{"PREFIX=(o)@%+"}, "@%+", "o", "#&", "bIe,k,l"},
      // Missing parenthesis parts.
      {{"PREFIX=(ov"}, "@%+", "ohv", "#&", "bIe,k,l"},
      {{"PREFIX=)@+"}, "@%+", "ohv", "#&", "bIe,k,l"},
      {{"PREFIX=@+"}, "@%+", "ohv", "#&", "bIe,k,l"},
      {{"PREFIX=(ov)"}, "@%+", "ohv", "#&", "bIe,k,l"},
      {{"PREFIX=()"}, "@%+", "ohv", "#&", "bIe,k,l"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[0]);
    // Each case resets first, so a table changed by one case does not leak into the next.
    server_features_reset();
    tokens(c.words);
    EXPECT_STREQ(c.symbols, server_features.prefix_symbols);
    EXPECT_STREQ(c.letters, server_features.prefix_letters);
    EXPECT_STREQ(c.chantypes, server_features.chantypes);
    EXPECT_STREQ(c.chanmodes, server_features.chanmodes);
  }
}

// A server repeating 005 with longer and longer values: the tables stay within their bounds.
TEST_F(ServerFeatures, LongAndRepeatedTokensStayBounded) {
  // Both strings are 100 characters. The symbols run from '!' over 90 characters, so they include
  // '#', '&' and letters.
  std::string letters, symbols;
  for (int i = 0; i < 100; i++) {
    letters += (char)('a' + i % 26);
    symbols += (char)('!' + i % 90);
  }
  // Each round sends a short PREFIX before the long one, so both growing and shrinking are
  // repeated three times.
  for (int round = 0; round < 3; round++) {
    tokens({"PREFIX=(ov)@+", "PREFIX=(" + letters + ")" + symbols,
            "CHANTYPES=" + symbols, "CHANMODES=" + letters + "," + letters,
            "NETWORK=" + letters});
  }
  // The long values are cut: at most 32 symbols, no more letters than symbols, and at most 40
  // channel types. The channel modes are cut to exactly 40.
  EXPECT_LE(strlen(server_features.prefix_symbols), 32u);
  EXPECT_LE(strlen(server_features.prefix_letters), strlen(server_features.prefix_symbols));
  EXPECT_LE(strlen(server_features.chantypes), 40u);
  EXPECT_EQ(40u, strlen(server_features.chanmodes));
  EXPECT_EQ(0, server_features.network_given);  // longer than 50 characters
  // Ranks: one bit per position, highest first; nothing beyond the symbols.
  size_t n = strlen(server_features.prefix_symbols);
  EXPECT_EQ(1u << (n - 1), server_features.prefix_rank[0]);
  EXPECT_EQ(1u, server_features.prefix_rank[n - 1]);
  EXPECT_EQ(0u, server_features.prefix_rank[n]);
  // A shorter PREFIX afterwards replaces the long one entirely.
  tokens({"PREFIX=(ov)@+"});
  EXPECT_STREQ("@+", server_features.prefix_symbols);
  EXPECT_STREQ("ov", server_features.prefix_letters);
  EXPECT_EQ(0u, server_features.prefix_rank[2]);
}

// MODES=1 counts as given but leaves 3 per line, MODES=20 is capped at 15, and a bare MODES after
// MODES=6 gives 3. A negative WATCH reads as 0. Unknown and nameless tokens must leave all of
// these untouched.
TEST_F(ServerFeatures, NumberAndFlagTokens) {
  tokens({"MODES=1", "WATCH=128", "SAFELIST", "WALLCHOPS", "SPLIT", "UNKNOWN=1", "=x", "="});
  EXPECT_EQ(3, server_features.modes_per_line);
  EXPECT_EQ(1, server_features.modes_given);
  EXPECT_EQ(128, server_features.watch_limit);
  EXPECT_EQ(1, server_features.safelist);
  EXPECT_EQ(1, server_features.wallchops);
  tokens({"MODES=20", "WATCH=0"});
  EXPECT_EQ(15, server_features.modes_per_line);
  EXPECT_EQ(0, server_features.watch_limit);
  tokens({"MODES=6", "WATCH=-5", "MODES"});
  EXPECT_EQ(3, server_features.modes_per_line);
  EXPECT_EQ(0, server_features.watch_limit);
}

TEST_F(ServerFeatures, NetworkNameIsCheckedBeforeUse) {
  struct { const char* value; int given; } cases[] = {
      {"ExampleNet", 1}, {"Example-Net_2.org", 1}, {"..\\..\\evil", 0}, {"a/b", 0},
      {".hidden", 0}, {"two words", 0}, {"", 0}, {"x\x03" "4red", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    server_features_reset();
    network_name[0] = 0;
    // An accepted name is copied both into server_features.network_name and into the global
    // network_name. A rejected one leaves both empty and network_given at 0.
    tokens({std::string("NETWORK=") + c.value});
    EXPECT_EQ(c.given, server_features.network_given);
    EXPECT_STREQ(c.given ? c.value : "", server_features.network_name);
    EXPECT_STREQ(c.given ? c.value : "", network_name);
  }
}

TEST_F(ServerFeatures, IrcxTokenGivesTheExtendedDefaults) {
  tokens({"IRCX"});
  EXPECT_TRUE(server_features.feature_bits & SERVER_FEATURE_EXTENDED);
  EXPECT_STREQ(".@+", server_features.prefix_symbols);
  EXPECT_STREQ("qov", server_features.prefix_letters);
  EXPECT_STREQ("#&%", server_features.chantypes);
}

struct version_case {
  const char* name;
  const char* version;
  uint32_t bits;
  const char* chantypes;
};

// Each 004 line carries the server name, the version, user modes and channel modes. The flags
// follow version thresholds: dal4.4.10 gives 0x1, dal4.4.11 adds 0x2 and dal4.6.7 adds 0x8. "5.5"
// sets 0x20, but "5.05" does not.
TEST_F(ServerFeatures, VersionSetsTheFeatureFlags) {
  const std::vector<version_case> cases = {
      {"irc.undernet.org", "u2.10.11", 0x4 | 0x10, "#&+"},
      {"s", "u2.9.32", 0x4, "#&+"},
      {"s", "bahamut-1.4", 0x1 | 0x2 | 0x8, "#&"},
      {"s", "dal4.6.7", 0x1 | 0x2 | 0x8, "#&"},
      {"s", "dal4.4.11", 0x1 | 0x2, "#&"},
      {"s", "dal4.4.10", 0x1, "#&"},
      {"s", "2.10.3", 0x40, "#&+!"},
      {"s", "2.8/hybrid-6.3", 0x80, "#&"},
      {"VirginChat1", "2.8", 0x400, "#&"},
      {"s", "5.5", 0x20, "#&%"},
      {"s", "5.05", 0, "#&"},
      {"s", "CR1.8", 0x100, "#&"},
      {"s", "glx1", 0x200, "#&"},
      {"s", "", 0, "#&"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    server_features_reset();
    std::string line = std::string(":server 004 me ") + c.name + " " + c.version + " iow bov";
    // Twenty token slots give the tokenizer room for every word of the line.
    std::vector<char*> words(20, nullptr);
    irc_message m{};
    m.tokens = words.data();
    m.capacity = 20;
    irc_message_tokenize(&m, line.c_str());
    irc_detect_server_software(&m);
    prefix_table_build();
    EXPECT_EQ(c.bits, server_features.feature_bits);
    EXPECT_STREQ(c.chantypes, server_features.chantypes);
  }
  // A 004 without the version words clears the flags and does nothing more.
  irc_message m{};
  char* words[8] = {};
  m.tokens = words;
  m.capacity = 8;
  irc_message_tokenize(&m, ":server 004 me");
  server_features.feature_bits = 0x20;
  irc_detect_server_software(&m);
  EXPECT_EQ(0u, server_features.feature_bits);
  // The CR flag adds "-" with "u" and drops the "e" list mode.
  tokens({});
  server_features.feature_bits = SERVER_FEATURE_CR;
  prefix_table_build();
  EXPECT_STREQ("@%+-", server_features.prefix_symbols);
  EXPECT_STREQ("bI,k,l", server_features.chanmodes);
}

// is_channel_name returns the leading type character, so '&' fails once CHANTYPES is "#!". A
// chanmode_in_class class is a comma group numbered 0 to 3. With five prefixes, q ranks 1 << 4 =
// 16 and '@' sits at index 2.
TEST_F(ServerFeatures, QueriesOnTheTables) {
  tokens({"PREFIX=(qaohv)~&@%+", "CHANTYPES=#!", "CHANMODES=beI,k,l,imnpst"});
  EXPECT_EQ('#', is_channel_name("#chan"));
  EXPECT_EQ('!', is_channel_name("!ABCDEchan"));
  EXPECT_EQ(0, is_channel_name("&local"));
  EXPECT_EQ(0, is_channel_name("nick"));
  EXPECT_EQ(0, is_channel_name(""));
  EXPECT_EQ(0, is_channel_name(nullptr));
  EXPECT_EQ('@', is_prefix_symbol("@op"));
  EXPECT_EQ(0, is_prefix_symbol("nick"));
  EXPECT_EQ('b', chanmode_in_class('b', 0));
  EXPECT_EQ('k', chanmode_in_class('k', 1));
  EXPECT_EQ('l', chanmode_in_class('l', 2));
  EXPECT_EQ('t', chanmode_in_class('t', 3));
  EXPECT_EQ(0, chanmode_in_class('t', 0));
  EXPECT_EQ(0, chanmode_in_class('b', 4));
  EXPECT_EQ(0, chanmode_in_class(',', 0));
  EXPECT_EQ(16u, rank_of_letter('q'));
  EXPECT_EQ(1u, rank_of_symbol('+'));
  EXPECT_EQ(0u, rank_of_letter('z'));
  EXPECT_EQ('o', letter_of_symbol('@'));
  EXPECT_EQ(2, index_of_symbol('@'));
  EXPECT_EQ(-1, index_of_letter('z'));
  // Unknown letters and symbols ('z', '?') add nothing, so both calls give @ | + = 4 | 1.
  uint32_t mask = status_of_letters("ovz");
  EXPECT_EQ(4u | 1u, mask);
  EXPECT_EQ(mask, status_of_symbols("@+?"));
  EXPECT_EQ('@', top_symbol(mask));
  EXPECT_EQ(0, top_symbol(0));
  char out[8] = "x";
  // The symbols are appended after the existing "x", highest rank first.
  symbols_of_status(out, sizeof out, mask | 16u);
  EXPECT_STREQ("x~@+", out);
  char small[3] = "";
  // A buffer of 3 holds two letters and the NUL, so only the two highest, q and a, fit.
  letters_of_status(small, sizeof small, 0xFF);
  EXPECT_STREQ("qa", small);
}

// STATUSMSG replaces the prefix symbols as the set of status signs, and a bare STATUSMSG leaves
// none. A value of 60 '@' then '+' is cut before the '+' is reached. NUL is never a sign.
TEST_F(ServerFeatures, StatusSignsComeFromStatusmsgElseFromThePrefixes) {
  struct row {
    std::vector<std::string> words;
    const char* signs;      // signs that may stand before a channel name
    const char* not_signs;
  };
  const row rows[] = {
      {{}, "@%+", "!~&#"},
      {{"PREFIX=(yqaohv)!~&@%+"}, "!~&@%+", "#$"},
      {{"PREFIX=(yqaohv)!~&@%+", "STATUSMSG=@+"}, "@+", "!~&%"},
      {{"STATUSMSG=!~&@%+"}, "!~&@%+", "#"},
      {{"STATUSMSG"}, "", "@+%"},
      {{"STATUSMSG=" + std::string(60, '@') + "+"}, "@", "+"},
  };
  for (const row& r : rows) {
    server_features_reset();
    tokens(r.words);
    std::string what = r.words.empty() ? "defaults" : r.words.back();
    for (const char* c = r.signs; *c; c++) EXPECT_EQ(*c, is_status_sign(*c)) << what << " " << *c;
    for (const char* c = r.not_signs; *c; c++) EXPECT_EQ(0, is_status_sign(*c)) << what << " " << *c;
    EXPECT_EQ(0, is_status_sign(0)) << what;
  }
}

// Collects every line whois_batch_next produces from one cursor. The 1000-line cap ends the test
// even if the function never returns false.
std::vector<std::string> whois_lines(const std::string& nicks, int one_per_line,
                                     size_t size = 999) {
  std::vector<std::string> lines;
  std::vector<char> out(size);
  const char* cursor = nicks.c_str();
  while (whois_batch_next(&cursor, out.data(), size, one_per_line)) {
    lines.push_back(out.data());
    EXPECT_LT(lines.size(), 1000u);
    if (lines.size() >= 1000) break;
  }
  return lines;
}

TEST(WhoisBatch, NicksAreJoinedIntoLinesOfAtMost450) {
  EXPECT_EQ(whois_lines("a b,c", 0), (std::vector<std::string>{"WHOIS a,b,c\n"}));
  EXPECT_EQ(whois_lines("a b,c", 1),
            (std::vector<std::string>{"WHOIS a\n", "WHOIS b\n", "WHOIS c\n"}));
  EXPECT_TRUE(whois_lines("", 0).empty());
  EXPECT_TRUE(whois_lines(" , ,", 0).empty());
  // 100 nicks of 9 characters: every line within 450 characters, all nicks sent once.
  std::string nicks;
  // The nicks "nick10000" to "nick10099" are 9 characters each. Joined with commas they make 100 *
  // 9 + 99 = 999 characters.
  for (int i = 0; i < 100; i++) nicks += "nick" + std::to_string(10000 + i) + " ";
  auto lines = whois_lines(nicks, 0);
  ASSERT_GT(lines.size(), 1u);
  std::string joined;
  for (const auto& line : lines) {
    // The line's size minus its newline must stay within 450. substr(6, size - 7) strips "WHOIS "
    // and the newline before rejoining.
    EXPECT_LE(line.size() - 1, 450u);
    EXPECT_EQ(0u, line.find("WHOIS "));
    joined += (joined.empty() ? "" : ",") + line.substr(6, line.size() - 7);
  }
  EXPECT_EQ(std::string::npos, joined.find(",,"));
  EXPECT_EQ(100u * 9 + 99, joined.size());
  // A nick too long for any line is skipped; a small buffer bounds the line.
  EXPECT_EQ(whois_lines(std::string(600, 'x') + " b", 0), (std::vector<std::string>{"WHOIS b\n"}));
  // "WHOIS abc\n" plus its NUL needs 11 bytes, while "WHOIS abc,de\n" would need 14, so a 12-byte
  // buffer splits the nicks. A 4-byte buffer cannot hold even "WHOIS ", so nothing is produced.
  EXPECT_EQ(whois_lines("abc de", 0, 12), (std::vector<std::string>{"WHOIS abc\n", "WHOIS de\n"}));
  EXPECT_TRUE(whois_lines("abc", 0, 4).empty());
}

TEST_F(ServerFeatures, MembersStatusBySymbolOrLetter) {
  tokens({"PREFIX=(qaohv)~&@%+"});
  window_rec* channel = window_rec_new(0);
  channel->type = WINDOW_CHANNEL;
  for (const char* member : {"~owner", "@+op", "%half", "+voice", "plain"})
    ASSERT_NE(nullptr, channel_nick_add(channel, member)) << member;
  struct status_case {
    const char* nick;
    const char* symbols;
    const char* letters;
    int has;
  } cases[] = {
      {"op", "@", "o", 1},     {"op", "+", "v", 1},      {"op", "%~", "hq", 0},
      {"owner", "~&", "qa", 1}, {"half", "@%", "oh", 1}, {"voice", "@", "o", 0},
      {"plain", "@%+", "ohv", 0}, {"nobody", "@", "o", 0}, {"op", "", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.nick) + " " + c.symbols);
    // Any one of the listed signs is enough: "owner" matches "~&" through '~' alone. An empty list
    // or an unknown nick gives 0.
    EXPECT_EQ(c.has, nick_has_status(channel, c.nick, c.symbols));
    EXPECT_EQ(c.has, nick_has_mode(channel, c.nick, c.letters));
  }
  // Operator status: "@" or above; on a server with flag 0x8 the own modes a and A too.
  char saved_nick[sizeof server_connection.nick[0]];
  char saved_modes[sizeof server_connection.user_modes];
  strcpy(saved_nick, server_connection.nick[0]);
  strcpy(saved_modes, server_connection.user_modes);
  // own_operator_status uses the nick at nick_index, so the index is set to 0 and restored with
  // the nick and user modes afterwards.
  int saved_index = server_connection.nick_index;
  server_connection.nick_index = 0;
  struct operator_case {
    const char* own;
    uint32_t bits;
    const char* modes;
    int is_operator;
  } operators[] = {
      {"owner", 0, "[+]", 1},   {"op", 0, "[+]", 1},   {"half", 0, "[+]", 0},
      {"plain", SERVER_FEATURE_LIST_MASK, "[+a]", 1}, {"plain", SERVER_FEATURE_LIST_MASK, "[+A]", 1},
      {"plain", 0, "[+a]", 0},
  };
  for (const auto& c : operators) {
    SCOPED_TRACE(std::string(c.own) + " " + c.modes);
    strcpy(server_connection.nick[0], c.own);
    // Without the flag, mode a gives no operator status to a plain member. user_modes is stored in
    // the bracketed "[+...]" form.
    server_features.feature_bits = c.bits;
    strcpy(server_connection.user_modes, c.modes);
    EXPECT_EQ(c.is_operator, own_operator_status(channel));
  }
  strcpy(server_connection.nick[0], saved_nick);
  strcpy(server_connection.user_modes, saved_modes);
  server_connection.nick_index = saved_index;
  window_rec_free(channel);
}

}  // namespace
