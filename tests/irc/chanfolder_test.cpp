// The Channels Folder: entry fields, the move from the old section, saving, and the JOIN lines
// of the auto-join on connect.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../core/window_fixture.h"
#include "core/settings.h"
#include "core/util.h"
#include "irc/chanfolder.h"
#include "irc/server_features.h"

namespace {

// Wraps the settings fixture and also saves the global server feature record and resets it for
// each test, so feature changes made while a test runs never reach the next one; TearDown writes
// the saved copy back before the settings fixture tears down.
class ChanfolderTest : public IniFixture {
 protected:
  server_features_rec saved_;
  void SetUp() override {
    IniFixture::SetUp();
    saved_ = server_features;
    server_features_reset();
  }
  void TearDown() override {
    server_features = saved_;
    IniFixture::TearDown();
  }
};

// Returns field `position` of a folder entry, counting from 1, as parsed by chanfolder_parse_entry
// into a TEXT_MAX buffer; the rows below show that a field beyond the last one comes back as an
// empty string.
std::string field(const char* entry, int position) {
  char out[TEXT_MAX];
  chanfolder_parse_entry(entry, position, out, sizeof out);
  return out;
}

// Commas split the fields except inside double quotes, which are removed. Blanks around a field
// are trimmed, an unclosed quote runs to the end of the text, and empty fields keep their place,
// so "All" in "#chan,,,All" is field 4.
TEST(ChanfolderEntry, Fields) {
  struct row {
    const char* entry;
    int position;
    const char* expected;
  };
  const std::vector<row> rows = {
      {"#chan,\"a, quoted description\",key,Net,1,1", 1, "#chan"},
      {"#chan,\"a, quoted description\",key,Net,1,1", 2, "a, quoted description"},
      {"#chan,\"a, quoted description\",key,Net,1,1", 3, "key"},
      {"#chan,\"a, quoted description\",key,Net,1,1", 4, "Net"},
      {"#chan,\"a, quoted description\",key,Net,1,1", 6, "1"},
      {"#chan,\"a, quoted description\",key,Net,1,1", 7, ""},
      {"  #chan  ,  \"desc\"  ,  k  ", 1, "#chan"},
      {"  #chan  ,  \"desc\"  ,  k  ", 2, "desc"},
      {"  #chan  ,  \"desc\"  ,  k  ", 3, "k"},
      {"#chan", 2, ""},
      {"#chan,\"unclosed", 2, "unclosed"},
      {"#chan,,,All", 4, "All"},
      {"", 1, ""},
  };
  for (const row& r : rows)
    EXPECT_EQ(field(r.entry, r.position), r.expected) << r.entry << " field " << r.position;
}

// Double quotes inside the description turn into single quotes, and the key's "$" and "%" are kept
// as they are. The zero minimise flag after auto_join is left off the text. Reading the text back
// gives the key and flags again.
TEST(ChanfolderEntry, TextKeepsEveryFieldAndDropsTrailingEmptyOnes) {
  chanfolder_entry entry;
  entry.channel = "#a";
  entry.description = "say \"hi\"";
  entry.key = "k$1%x";
  entry.network = "Net";
  entry.auto_join = 1;
  EXPECT_EQ(chanfolder_entry_text(entry), "#a,\"say 'hi'\",k$1%x,Net,1");
  chanfolder_entry back = chanfolder_entry_from(chanfolder_entry_text(entry).c_str());
  EXPECT_EQ(back.key, "k$1%x");
  EXPECT_EQ(back.auto_join, 1);
  EXPECT_EQ(back.minimise, 0);
}

// In the old section a blank separates the channel from its description: "#one \"first one\""
// becomes "#one,\"first one\"". The order n0, n1, n2 is kept, and the old keys read empty after
// the move.
TEST_F(ChanfolderTest, OldSectionMovesOverOnceInOrder) {
  ini_set("channels", "n0", "#one \"first one\"");
  ini_set("channels", "n1", "#two,\"second\"");
  ini_set("channels", "n2", "#three");
  std::vector<std::string> list = chanfolder_read();
  EXPECT_EQ(list, (std::vector<std::string>{"#one,\"first one\"", "#two,\"second\"", "#three"}));
  EXPECT_EQ(ini_get("channels", "n0"), "");
  // A folder that holds entries is never overwritten by the old section.
  ini_set("channels", "n0", "#old");
  // With a fresh "#old" in the old section, the folder still holds exactly the three moved
  // entries.
  EXPECT_EQ(chanfolder_read().size(), 3u);
}

// The first save writes n0 to n2. After saving one entry, n1 and n2 must read empty rather than
// still hold "#b" and "#c".
TEST_F(ChanfolderTest, SaveRemovesKeysBeyondTheList) {
  chanfolder_save({"#a", "#b", "#c"});
  chanfolder_save({"#x"});
  EXPECT_EQ(ini_get("chanfolder", "n0"), "#x");
  EXPECT_EQ(ini_get("chanfolder", "n1"), "");
  EXPECT_EQ(ini_get("chanfolder", "n2"), "");
}

// Open-channel callback passed to chanfolder_join_lines: it reports only "#open" as already open
// (1) and every other name as not open (0).
int open_channel(const char* channel) { return !strcmp(channel, "#open") ? 1 : 0; }

// The network is "TestNet" and the group is "Grp". A keyed channel gets a JOIN line of its own
// that ends with its key. The others are comma-joined on one line: "plain" gains a "#", and "#net"
// and "#group" match the network and group. Entries for another network, entries without
// auto-join, open channels and entries with blanks are left out. "#net" is also reported as
// minimised because its sixth field is 1.
TEST_F(ChanfolderTest, JoinLinesOnConnect) {
  const std::vector<std::string> entries = {
      "#keyed,\"d\",k$1%x,All,1",      // a key: joined alone with it
      "plain,,,,1",                    // "#" in front, comma join
      "#net,,,TestNet,1,1",            // this network, minimised
      "#group,,,Grp,1",                // the server's group
      "#other,,,OtherNet,1",           // another network
      "#manual,,,All",                 // not auto-joined
      "#open,,,,1",                    // already open
      "#bad name,,,,1",                // a blank would add a parameter
      "#badkey,,a b,,1",               // so would a key with a blank
  };
  std::vector<std::string> minimised;
  std::vector<std::string> lines =
      chanfolder_join_lines(entries, "TestNet", "Grp", open_channel, &minimised);
  EXPECT_EQ(lines, (std::vector<std::string>{"JOIN #keyed k$1%x\n", "JOIN #plain,#net,#group\n"}));
  EXPECT_EQ(minimised, (std::vector<std::string>{"#net"}));
}

// Sixty keyless entries with no network, no group, no callback and no minimised list. The
// collected names must spread over several JOIN lines, each at most 406 characters including "JOIN
// " and the newline.
TEST_F(ChanfolderTest, LongCollectedJoinLinesAreSplit) {
  std::vector<std::string> entries;
  for (int i = 0; i < 60; i++) entries.push_back("#channel" + std::to_string(i) + ",,,,1");
  std::vector<std::string> lines = chanfolder_join_lines(entries, "", "", nullptr, nullptr);
  ASSERT_GT(lines.size(), 1u);
  std::string joined;
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 406u);
    ASSERT_EQ(line.compare(0, 5, "JOIN "), 0);
    // Drops the five characters of "JOIN " and the trailing newline, which together account for
    // the "- 6". It then rejoins the pieces with commas, so the checks below can see that the
    // names from #channel0 to #channel59 keep their order across the split.
    joined += (joined.empty() ? "" : ",") + line.substr(5, line.size() - 6);
  }
  EXPECT_EQ(joined.find("#channel0,#channel1,"), 0u);
  EXPECT_NE(joined.find("#channel59"), std::string::npos);
}

}  // namespace
