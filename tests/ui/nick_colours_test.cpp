// Nick colours: stored rules, matching by mode, address, list and method, the message text of
// a nick, /cnick and $cnick.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../commands/talk_fixture.h"
#include "core/settings.h"
#include "irc/ial.h"
#include "script/autoop.h"
#include "ui/colours.h"
#include "ui/nick_colours.h"
#include "ui/nicklist.h"

namespace {

// Fixture built on TalkFixture. SetUp and TearDown both call cnick_free_all so no case sees rules
// left by another. TearDown also frees autoop_list and sets it to null, because the auto-op test
// adds an entry to it.
class NickColoursTest : public TalkFixture {
 protected:
  void SetUp() override {
    TalkFixture::SetUp();
    cnick_free_all();
  }
  void TearDown() override {
    cnick_free_all();
    line_list_free(autoop_list);
    autoop_list = nullptr;
    TalkFixture::TearDown();
  }
  // The rules loaded from [cnicks], which is emptied again.
  static void rules(const std::vector<const char*>& stored) {
    // Rules are freed first so the loaded set comes only from the entries written below.
    cnick_free_all();
    int n = 0;
    for (const char* text : stored) {
      char key[8];
      // Keys run n0, n1, … in the order given, which is the same form cnick_save writes back.
      // Eight bytes hold "n", up to six digits and the terminator.
      snprintf(key, sizeof key, "n%d", n++);
      WritePrivateProfileStringA("cnicks", key, text, ini_path);
    }
    cnick_load();
    // A null key removes the whole [cnicks] section. Later ini_get checks therefore see only what
    // cnick_save writes; right after rules(), n0 reads "".
    WritePrivateProfileStringA("cnicks", nullptr, nullptr, ini_path);
  }
  // The error a command line printed into the Status window ("" when it printed none).
  std::string error_after(const std::string& line) {
    window_clear(status, 0, 0);
    run(line);
    std::string shown = last_line(status);
    // Only a last line beginning with "* /" counts as an error, since rfind at position 0 is a
    // starts-with test. So "* /cnick: invalid parameters" comes back whole, while any other last
    // line gives "".
    return shown.rfind("* /", 0) == 0 ? shown : "";
  }
};

}  // namespace

TEST(NickColourRules, StoredEntries) {
  struct Case {
    const char* stored;
    int valid;
    const char* mask;
    int colour;
    const char* modes;
    const char* levels;
    int any, none, lists, method;
  };
  const std::string long_mask(120, 'x'), cut_mask(90, 'x');
  const std::string long_entry = long_mask + ",2";
  // Each stored entry is mask,colour,modes,levels,any,none,lists,method. An empty mask is valid
  // only with a nonzero lists value. A colour of 16, or a missing colour, reads back as 99. The
  // mask and modes stop at their first space, but levels keep theirs. A non-number colour reads 0,
  // and method 7 falls back to 0. A 120-character mask keeps 90.
  const std::vector<Case> cases = {
      {"a*,4,,,0,0,0,0", 1, "a*", 4, "", "", 0, 0, 0, 0},
      {",4,,,0,0,0,0", 0, "", 4, "", "", 0, 0, 0, 0},
      {",4,,,0,0,2,0", 1, "", 4, "", "", 0, 0, 2, 0},
      {"a*,16,,,0,0,0,0", 1, "a*", 99, "", "", 0, 0, 0, 0},
      {"bob smith,3,@ +,10 20,1,0,6,2", 1, "bob", 3, "@", "10 20", 1, 0, 6, 2},
      {"*!*@host,x,,,0,1,0,7", 1, "*!*@host", 0, "", "", 0, 1, 0, 0},
      {"bob", 1, "bob", 99, "", "", 0, 0, 0, 0},
      {long_entry.c_str(), 1, cut_mask.c_str(), 2, "", "", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Zeroed so each case starts from empty strings and zero fields, whatever the previous case
    // parsed.
    cnick_rec rule = {};
    EXPECT_EQ(cnick_parse_entry(c.stored, &rule), c.valid) << c.stored;
    EXPECT_STREQ(rule.mask, c.mask) << c.stored;
    EXPECT_EQ(rule.colour, c.colour) << c.stored;
    EXPECT_STREQ(rule.modes, c.modes) << c.stored;
    EXPECT_STREQ(rule.levels, c.levels) << c.stored;
    EXPECT_EQ(rule.any_mode, c.any) << c.stored;
    EXPECT_EQ(rule.no_mode, c.none) << c.stored;
    EXPECT_EQ(rule.lists, c.lists) << c.stored;
    EXPECT_EQ(rule.method, c.method) << c.stored;
  }
}

TEST(NickColourRules, Descriptions) {
  struct Case {
    const char* stored;
    const char* described;
  };
  // An empty mask reads "Any nick". The any and none flags add "(Any mode)" and "(No mode)", and
  // method 1 and 2 add [M] and [L]. Modes and levels follow in brackets, and lists value 31 spells
  // out (Ignore) (Op) (Voice) (Protect).
  const std::vector<Case> cases = {
      {"a*,4,,,0,0,0,0", "a*"},
      {",4,,,1,0,0,1", "Any nick (Any mode) [M]"},
      {"bob,4,,,0,1,0,2", "bob (No mode) [L]"},
      {"bob,4,@%,10 20,0,0,31,0", "bob (@%) (10 20) (Ignore) (Op) (Voice) (Protect)"},
  };
  for (const Case& c : cases) {
    cnick_rec rule = {};
    cnick_parse_entry(c.stored, &rule);
    char out[TEXT_MAX];
    cnick_describe(&rule, out, sizeof out);
    EXPECT_STREQ(out, c.described) << c.stored;
  }
}

// The second entry has an empty mask and no list bit, so loading drops it. Saving then renumbers
// the remaining two as n0 and n1, writes colour 16 back as 99, and leaves n2 empty.
TEST_F(NickColoursTest, LoadSkipsInvalidRulesAndSaveKeepsTheRest) {
  rules({"a*,4,,,0,0,0,0", ",5,,,0,0,0,0", "bob,16,@,,0,0,0,2"});
  EXPECT_EQ(ini_get("cnicks", "n0"), "");
  cnick_save();
  EXPECT_EQ(ini_get("cnicks", "n0"), "a*,4,,,0,0,0,0");
  EXPECT_EQ(ini_get("cnicks", "n1"), "bob,99,@,,0,0,0,2");
  EXPECT_EQ(ini_get("cnicks", "n2"), "");
}

TEST_F(NickColoursTest, MatchingByModeAddressListAndMethod) {
  window_rec* channel = open_channel("#c", {"@op", "+voice", "plain", "bobby"});
  ASSERT_NE(channel, nullptr);
  ial_set_address("plain", "plain!user@home.example");
  ial_set_address("bobby", "bobby!b@work.example");
  struct Case {
    std::vector<const char*> stored;
    const char* nick;
    int message, list;
  };
  // message and list are the colours expected in a message line and in the nick list, and -1 means
  // none. Masks match regardless of case and as a whole, so op does not match opx. An address mask
  // is checked against the addresses set above. Method 1 colours only messages and method 2 only
  // the list. The first matching rule decides, and a matching rule with colour 99 gives -1 rather
  // than passing on to p*.
  const std::vector<Case> cases = {
      {{"op,4,,,0,0,0,0"}, "op", 4, 4},
      {{"OP,4,,,0,0,0,0"}, "op", 4, 4},
      {{"op,4,,,0,0,0,0"}, "opx", -1, -1},
      {{"*!*@home.example,5,,,0,0,0,0"}, "plain", 5, 5},
      {{"*!*@home.example,5,,,0,0,0,0"}, "bobby", -1, -1},
      {{"bob*,6,,,0,0,0,0"}, "bobby", 6, 6},
      {{",7,@,,0,0,0,0"}, "op", 7, 7},
      {{",7,@,,0,0,0,0"}, "voice", -1, -1},
      {{",7,@+,,0,0,0,0"}, "voice", 7, 7},
      {{",8,,,0,1,0,0"}, "plain", 8, 8},
      {{",8,,,0,1,0,0"}, "op", -1, -1},
      {{",9,,,1,0,0,0"}, "voice", 9, 9},
      {{"plain,10,,,0,0,0,1"}, "plain", 10, -1},
      {{"plain,10,,,0,0,0,2"}, "plain", -1, 10},
      {{"plain,10,,,0,0,0,1", "p*,11,,,0,0,0,0"}, "plain", 10, 11},
      {{"p*,3,,,0,0,0,0", "plain,12,,,0,0,0,0"}, "plain", 3, 3},
      {{"plain,99,,,0,0,0,0", "p*,11,,,0,0,0,0"}, "plain", -1, -1},
  };
  for (const Case& c : cases) {
    rules(c.stored);
    // The label names the first stored entry and the nick, so a failure shows which case it was.
    std::string label = std::string(c.stored[0]) + " / " + c.nick;
    EXPECT_EQ(cnick_colour_for(channel->hwnd, c.nick, CNICK_PLACE_MESSAGE), c.message) << label;
    EXPECT_EQ(cnick_colour_for(channel->hwnd, c.nick, CNICK_PLACE_LIST), c.list) << label;
  }
  // The nick list rows take the list colour.
  rules({",7,@,,0,0,0,2"});
  line_list* op = channel_nick_find(channel, "op");
  ASSERT_NE(op, nullptr);
  // cnick_listbox_colour takes a nick list row index rather than a nick, so the row is found
  // through nicklist_index_of.
  EXPECT_EQ(cnick_listbox_colour(channel->hwnd, nicklist_index_of(channel, op)), 7);
  line_list* plain = channel_nick_find(channel, "plain");
  EXPECT_EQ(cnick_listbox_colour(channel->hwnd, nicklist_index_of(channel, plain)), -1);
  // $nick().color reads the same colour; a nick without a rule shows in "Listbox text".
  EXPECT_EQ(eval("$nick(#c,1).color $nick(#c,3).colour"), "7 " + std::to_string(colour_listbox_text));
}

TEST_F(NickColoursTest, AnEmptyMaskWithTheOpBitColoursTheAutoOpList) {
  window_rec* channel = open_channel("#c", {"friend", "stranger"});
  ASSERT_NE(channel, nullptr);
  ial_set_address("friend", "friend!f@trusted.example");
  ial_set_address("stranger", "stranger!s@elsewhere.example");
  // Auto-op is turned on before the entry is added. The entry's address mask then matches friend's
  // address but not stranger's.
  run("/aop on");
  run("/aop *!*@trusted.example #c");
  ASSERT_NE(autoop_list, nullptr);
  // An empty mask is allowed here only because lists is 2. It colours the nicks whose address is
  // on the auto-op list for #c, so friend gets 12 and stranger -1.
  rules({",12,,,0,0,2,0"});
  EXPECT_EQ(cnick_colour_for(channel->hwnd, "friend", CNICK_PLACE_MESSAGE), 12);
  EXPECT_EQ(cnick_colour_for(channel->hwnd, "stranger", CNICK_PLACE_MESSAGE), -1);
}

TEST_F(NickColoursTest, MessageTextOfANick) {
  window_rec* channel = open_channel("#c", {"@op", "plain"});
  ASSERT_NE(channel, nullptr);
  const std::string long_nick(90, 'n');
  EXPECT_STREQ(nick_coloured_text(channel->hwnd, "op"), "op");
  rules({"op,4,,,0,0,0,0", "n*,5,,,0,0,0,0"});
  // A matched nick is wrapped in the IRC colour code \x03, a two-digit colour and the \x0f reset.
  // Colour 4 therefore becomes "04".
  EXPECT_STREQ(nick_coloured_text(channel->hwnd, "op"), "\x03" "04op\x0f");
  EXPECT_STREQ(nick_coloured_text(channel->hwnd, "plain"), "plain");
  // The 90-character nick matches n*, yet it comes back unchanged and uncoloured. EXPECT_EQ
  // compares it as a std::string.
  EXPECT_EQ(nick_coloured_text(channel->hwnd, long_nick.c_str()), long_nick);
  option_set(OPT_SHOW_MODE_PREFIX, 1);
  // With mode prefixes on, the @ goes inside the colour codes. Once the rules are cleared, the
  // prefix stays and only the codes go.
  EXPECT_STREQ(nick_coloured_text(channel->hwnd, "op"), "\x03" "04@op\x0f");
  rules({});
  EXPECT_STREQ(nick_coloured_text(channel->hwnd, "op"), "@op");
  // Status is not a channel, so op gets neither a prefix nor a colour.
  EXPECT_STREQ(nick_coloured_text(status, "op"), "op");
}

TEST_F(NickColoursTest, CommandAndIdentifier) {
  open_channel("#c", {"@op", "plain"});
  active_window = window_find_by_name("#c")->hwnd;
  EXPECT_EQ(error_after("/cnick a* 4"), "");
  // -a sets the any-mode flag and m2 sets method 2. The words after the colour are the modes, then
  // the levels, which may hold spaces, as "10 friends" shows.
  EXPECT_EQ(error_after("/cnick -am2 op 5 @ 10 friends"), "");
  EXPECT_EQ(ini_get("cnicks", "n0"), "a*,4,,,0,0,0,0");
  EXPECT_EQ(ini_get("cnicks", "n1"), "op,5,@,10 friends,1,0,0,2");
  // $cnick(0) is the number of rules, and $cnick(N) is the mask of rule N counted from 1.
  // Properties such as .levels, .method and .anymode read its fields.
  EXPECT_EQ(eval("$cnick(0) $cnick(1) $cnick(2).levels $cnick(2).method $cnick(2).anymode"),
            "2 a* 10 friends 2 $true");
  // op lacks the levels of rule 2 (its level is the default one); prefixes are skipped.
  EXPECT_EQ(eval("$cnick(@op) $cnick(plain) $cnick(@alice) $cnick(2).colour $cnick(1).op"),
            "0 0 1 5 $false");
  // Changing by position, then removing by mask.
  EXPECT_EQ(error_after("/cnick -o 1 7"), "");
  // -o on rule 1 sets colour 7 and turns on list value 2, the bit the auto-op test uses.
  EXPECT_EQ(ini_get("cnicks", "n0"), "a*,7,,,0,0,2,0");
  EXPECT_EQ(error_after("/cnick -r op"), "");
  // Removing op by its mask leaves one rule, and the saved section loses n1.
  EXPECT_EQ(eval("$cnick(0)"), "1");
  EXPECT_EQ(ini_get("cnicks", "n1"), "");
  struct Case {
    const char* line;
    const char* error;
  };
  // Colours 16 and -1 are out of range, "nobody" matches no rule, 9 is beyond the rule count, and
  // "*" is refused as a mask.
  const std::vector<Case> errors = {
      {"/cnick", "* /cnick: insufficient parameters"},
      {"/cnick bob 16", "* /cnick: invalid parameters"},
      {"/cnick bob -1", "* /cnick: invalid parameters"},
      {"/cnick -r nobody", "* /cnick: invalid parameters"},
      {"/cnick 9 4", "* /cnick: invalid parameters"},
      {"/cnick * 4", "* /cnick: invalid parameters"},
  };
  // Only the start of each error is compared, so any text after the message does not matter.
  for (const Case& c : errors) EXPECT_EQ(error_after(c.line).substr(0, strlen(c.error)), c.error) << c.line;
  // None of the failing lines added or removed a rule.
  EXPECT_EQ(eval("$cnick(0)"), "1");
}
