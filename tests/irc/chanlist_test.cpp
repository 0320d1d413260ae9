// The Channels List: request forms, the filters of one reply, list file names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "irc/chanlist.h"
#include "irc/server_features.h"

namespace {

// SetUp saves the global server feature record and TearDown restores it, so one test's feature
// changes never reach the next.
class ChanlistTest : public ::testing::Test {
 protected:
  server_features_rec saved_;
  void SetUp() override {
    saved_ = server_features;
    server_features_reset();
  }
  void TearDown() override { server_features = saved_; }
};

// Flags 0 give a bare "LIST". With SERVER_FEATURE_UNDERNET the user bounds become exclusive
// conditions: a minimum of 5 gives ">4" and a maximum of 20 gives "<21". SERVER_FEATURE_LIST_MASK
// adds the first word of the match text between stars ("linux stuff" gives "*linux*"), but not
// once topics are matched. SERVER_FEATURE_EXTENDED changes the command to LISTX, and a mask passed
// as the first argument replaces every condition.
TEST_F(ChanlistTest, RequestForms) {
  chanlist_criteria c;
  c.min_users = 5;
  c.max_users = 20;
  EXPECT_EQ(chanlist_request_line(nullptr, c, 0), "LIST\n");
  EXPECT_EQ(chanlist_request_line(nullptr, c, SERVER_FEATURE_UNDERNET), "LIST >4,<21\n");
  c.match_text = "linux stuff";
  EXPECT_EQ(chanlist_request_line(nullptr, c, SERVER_FEATURE_UNDERNET | SERVER_FEATURE_LIST_MASK),
            "LIST >4,<21,*linux*\n");
  c.match_topics = 1;
  EXPECT_EQ(chanlist_request_line(nullptr, c, SERVER_FEATURE_UNDERNET | SERVER_FEATURE_LIST_MASK),
            "LIST >4,<21\n");
  EXPECT_EQ(chanlist_request_line(nullptr, c, SERVER_FEATURE_EXTENDED), "LISTX >4,<21\n");
  EXPECT_EQ(chanlist_request_line("#a*", c, SERVER_FEATURE_UNDERNET), "LIST #a*\n");
  // A maximum below the minimum is raised to it.
  c.max_users = 2;
  // The maximum of 2 is raised to the minimum of 5, which gives "<6".
  EXPECT_EQ(chanlist_request_line(nullptr, c, SERVER_FEATURE_UNDERNET), "LIST >4,<6\n");
}

TEST_F(ChanlistTest, Filters) {
  struct row {
    const char* what;
    const char* channel;
    int users;
    const char* topic;
    int valid, keep, save;
  };
  chanlist_criteria c;
  c.min_users = 2;
  c.max_users = 10;
  c.match_text = "*find*";
  c.match_topics = 1;
  c.hide_enabled = 1;
  c.hide_text = "*hidden*";
  c.hide_nonalnum = 1;
  // The last topic is written as two literals so that the hex escape "\x03" cannot swallow the
  // "4f" after it. With the colour code, its digit 4 and the bold code removed, the topic reads
  // "find" and matches.
  const std::vector<row> rows = {
      {"topic matches", "#a", 5, "find me", 1, 1, 1},
      {"no match: saved, not shown", "#b", 5, "other", 1, 0, 1},
      {"too few users", "#c", 1, "find", 1, 0, 1},
      {"too many users", "#d", 11, "find", 1, 0, 1},
      {"hidden: neither", "#hidden", 5, "find", 1, 0, 0},
      {"non-alphanumeric: neither", "#-x", 5, "find", 1, 0, 0},
      {"one character", "#", 5, "find", 0, 0, 0},
      {"51 characters", ("#" + std::string(50, 'a')).c_str(), 5, "find", 0, 0, 0},
      {"no channel prefix", "abc", 5, "find", 0, 0, 0},
      {"a blank", "#a b", 5, "find", 0, 0, 0},
      {"a tab", "#a\tb", 5, "find", 0, 0, 0},
      {"colour codes stripped", "#e", 5, "\x03" "4fi\x02nd", 1, 1, 1},
  };
  // The rows show that valid fails for names under two or over 50 characters, for names without a
  // "#" in front, and for names with a blank or tab. A valid name that is out of the user range,
  // or that does not match, is still saved but not kept. A name with the hidden text, or one that
  // is not alphanumeric after the "#", is neither kept nor saved.
  for (const row& r : rows) {
    chanlist_verdict v = chanlist_filter(r.channel, r.users, r.topic, c);
    EXPECT_EQ(v.valid, r.valid) << r.what;
    EXPECT_EQ(v.keep, r.keep) << r.what;
    EXPECT_EQ(v.save, r.save) << r.what;
  }
  // Without topics the match is on the name alone.
  c.match_topics = 0;
  EXPECT_EQ(chanlist_filter("#a", 5, "find me", c).keep, 0);
  EXPECT_EQ(chanlist_filter("#finder", 5, "", c).keep, 1);
  // A "#" and 49 letters make 50 characters, the longest name still valid.
  EXPECT_EQ(chanlist_filter(("#" + std::string(49, 'a')).c_str(), 5, "", c).valid, 1);
}

// A name found in the welcome text becomes "<name>.txt", and the two host rows map to short names.
// Generic welcome texts, names with path separators, a drive colon or a dot, empty text and null
// all fall back to "channels.txt".
TEST(ChanlistFiles, NetworkFileNames) {
  struct row {
    const char* text;
    const char* file;
  };
  const std::vector<row> rows = {
      {"Welcome to the Internet Relay Network nick", "channels.txt"},
      {"Welcome to the IRC network", "channels.txt"},
      {"Welcome to the TestNet IRC Network nick!u@h", "TestNet.txt"},
      {"WELCOME TO THE foo-bar_1 network", "foo-bar_1.txt"},
      {"Welcome to irc.eu.undernet.org", "undernet.txt"},
      {"Welcome to the x.dal.net network", "dalnet.txt"},
      {"TestNet", "TestNet.txt"},
      {"Welcome to the ..\\..\\evil IRC Network", "channels.txt"},
      {"Welcome to the ../../evil IRC Network", "channels.txt"},
      {"../../evil", "channels.txt"},
      {"C:", "channels.txt"},
      {"a.b", "channels.txt"},
      {"", "channels.txt"},
      {nullptr, "channels.txt"},
  };
  for (const row& r : rows)
    EXPECT_EQ(chanlist_network_file(r.text), r.file) << (r.text ? r.text : "(null)");
  // Fifty characters is the longest name accepted; one more falls back to "channels.txt".
  std::string longest(50, 'n');
  EXPECT_EQ(chanlist_network_file(longest.c_str()), longest + ".txt");
  EXPECT_EQ(chanlist_network_file((longest + "n").c_str()), "channels.txt");
}

// The accepted names use letters, digits, "-" and "_" and end in ".txt" in either case. The
// refused ones cover an empty stem, parent paths, a drive, another ending, a blank, a double
// ending and null.
TEST(ChanlistFiles, ListFileNameCheck) {
  EXPECT_EQ(chanlist_file_name_valid("channels.txt"), 1);
  EXPECT_EQ(chanlist_file_name_valid("My-Net_2.TXT"), 1);
  for (const char* bad : std::initializer_list<const char*>{"", ".txt", "..\\x.txt", "../x.txt", "c:x.txt", "x.ini", "a b.txt",
                          "x.txt.exe", nullptr})
    EXPECT_EQ(chanlist_file_name_valid(bad), 0) << (bad ? bad : "(null)");
}

// The window's columns: a name of any length up to 50 ends before the users column, with
// room left for letters wider than the average.
TEST(ChanlistLines, ColumnsMakeRoomForTheLongestName) {
  // Lengths below, at and above the 50-character cap; a length of 80 is measured as 50 shown
  // characters.
  for (size_t length : {1u, 6u, 7u, 20u, 50u, 80u}) {
    int stops[8];
    chanlist_tab_stops(length, stops, 8);
    size_t shown = length > 50 ? 50 : length;
    // The leading blank, the name a quarter wider, and a gap.
    EXPECT_GE(static_cast<size_t>(stops[0]) * 4, (shown + 1) * 5 + 4) << length;
    EXPECT_GE(stops[1] - stops[0], 6) << length;
    for (int i = 2; i < 8; i++) EXPECT_EQ(stops[i] - stops[i - 1], 8) << length;
  }
}

// The examples show the channel taken from the start of the line up to the tab, with a leading
// blank dropped and "$" kept.
TEST(ChanlistLines, ChannelOfALine) {
  EXPECT_EQ(chanlist_line_channel(" #chan\t5\ttopic"), "#chan");
  EXPECT_EQ(chanlist_line_channel("#$me\t5"), "#$me");
  EXPECT_EQ(chanlist_line_channel(""), "");
}

}  // namespace
