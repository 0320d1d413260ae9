// Highlight: stored entries, the matcher (whole words, wildcards, evaluated words, what is
// matched on), saving, the move of the older setting, and $highlight.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../commands/talk_fixture.h"
#include "core/app.h"
#include "core/settings.h"
#include "core/window_fixture.h"
#include "core/window_text.h"
#include "ui/colours.h"
#include "ui/highlight.h"
#include "ui/msgflash.h"

namespace {

// Clears the shared highlight list before and after each test, so entries added in one test never
// reach the next.
class HighlightTest : public IniFixture {
 protected:
  void SetUp() override {
    IniFixture::SetUp();
    highlight_clear();
  }
  void TearDown() override {
    highlight_clear();
    // matched() sets print_highlight and leaves it set; these resets return the three globals to
    // their plain-line values even when an assertion stopped a test part-way.
    line_from_message = 0;
    print_highlight = 0;
    highlight_nick = nullptr;
    IniFixture::TearDown();
  }
  // Flattens an entry's word list into "text/tag" strings in list order, so one vector compares
  // both the words and their tags, e.g. {"bob/0", "b*b/1"}.
  static std::vector<std::string> words(const highlight_entry* entry) {
    std::vector<std::string> out;
    for (const line_list* node = entry->words; node; node = node->next)
      out.push_back(std::string(node->text) + "/" + std::to_string(node->tag));
    return out;
  }
  // The entry a line matches as a message of `nick` (NULL: a plain line), as its number.
  static int matched(const char* line, const char* nick, int sender_word = 0) {
    // A non-null nick makes the line a message of that nick; sender_word picks print_highlight 2
    // instead of 1, which makes the matcher treat the line's first word as the sender.
    line_from_message = nick ? 1 : 0;
    highlight_nick = nick;
    print_highlight = sender_word ? 2 : 1;
    const highlight_entry* hit = highlight_match(nullptr, line, 0);
    line_from_message = 0;
    highlight_nick = nullptr;
    // Turns the returned pointer into its 1-based place in highlight_entries; 0 means no entry
    // matched.
    int n = 1;
    for (const highlight_entry* e = highlight_entries; e; e = e->next, n++)
      if (e == hit) return n;
    return 0;
  }
};

}  // namespace

TEST_F(HighlightTest, StoredLines) {
  // Fields in order: colour, flash, match_on, flash sound count, sound, flash message, then the
  // words.
  highlight_add("4,1,1,5,beep,new mail,bob,b*b");
  // The shorter form without the count field: it loads with count 0 and is saved later with the 0
  // put in.
  highlight_add("4,1,1,beep,msg,bob");
  highlight_add("3,0,0,0,,,");                       // no words: nothing
  highlight_add("2,0,0,0,,");                        // ends before the words: nothing
  // Blanks are trimmed and control codes dropped from words. Colour 17 becomes 0 and the
  // out-of-range match_on 7 becomes HIGHLIGHT_MESSAGE. The count 40000 is capped at
  // HIGHLIGHT_TIMES_MAX, and the sound gets the program folder put in front.
  highlight_add(" 17, 1, 7, 40000, tune.wav, , \x02$me\x02, %v");
  ASSERT_NE(highlight_entries, nullptr);
  const highlight_entry* e = highlight_entries;
  EXPECT_EQ(e->colour, 4);
  EXPECT_EQ(e->flash, 1);
  EXPECT_EQ(e->match_on, HIGHLIGHT_NICK_AND_MESSAGE);
  EXPECT_EQ(e->flash_sound_times, 5);
  EXPECT_EQ(e->sound_kind, 1);
  EXPECT_STREQ(e->sound, "beep");
  EXPECT_STREQ(e->flash_message, "new mail");
  // A plain word has tag 1 with a wildcard and 0 without one; words starting with $ or % get tag
  // 2.
  EXPECT_EQ(words(e), (std::vector<std::string>{"bob/0", "b*b/1"}));
  e = e->next;
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->flash_sound_times, 0);
  EXPECT_EQ(e->sound_kind, 1);
  EXPECT_STREQ(e->flash_message, "msg");
  EXPECT_EQ(words(e), (std::vector<std::string>{"bob/0"}));
  e = e->next;
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->colour, 0);
  EXPECT_EQ(e->match_on, HIGHLIGHT_MESSAGE);
  EXPECT_EQ(e->flash_sound_times, HIGHLIGHT_TIMES_MAX);
  EXPECT_EQ(e->sound_kind, 2);
  EXPECT_EQ(std::string(e->sound), std::string(program_folder) + "tune.wav");
  EXPECT_EQ(words(e), (std::vector<std::string>{"$me/2", "%v/2"}));
  EXPECT_EQ(e->next, nullptr);

  // Saving writes the current form, the sound without the program folder.
  highlight_save();
  EXPECT_EQ(ini_get("highlight", "n0"), "4,1,1,5,beep,new mail,bob,b*b");
  EXPECT_EQ(ini_get("highlight", "n1"), "4,1,1,0,beep,msg,bob");
  EXPECT_EQ(ini_get("highlight", "n2"), "0,1,0,30000,tune.wav,,$me,%v");
  // The two lines without words were never stored, so only n0 to n2 exist.
  EXPECT_EQ(ini_get("highlight", "n3"), "");
  // The count is 3, not 6: loading replaces the list rather than adding to it.
  highlight_load();
  int count = 0;
  for (const highlight_entry* entry = highlight_entries; entry; entry = entry->next) count++;
  EXPECT_EQ(count, 3);
}

// The third entry shows an evaluated word: $upper(kim) matches "kim" in any case.
TEST_F(HighlightTest, WholeWordsAndWildcards) {
  highlight_add("1,0,0,0,,,bob");
  highlight_add("2,0,0,0,,,x*z");
  highlight_add("3,0,0,0,,,$upper(kim)");
  struct Case {
    const char* line;
    int entry;
  };
  // A letter before "bob" blocks the match but a digit or control code does not. "*" may match
  // nothing ("xz"). In "hi bobby and bob" the later whole word still gives no match.
  const std::vector<Case> cases = {
      {"hi bob!", 1},         {"bob, hi", 1},        {"BOB", 1},
      {"bobby", 0},           {"hi bobby and bob", 0}, {"\x02" "bob\x02 there", 1},
      {"abob", 0},            {"4bob", 1},           {"say xyz now", 2},
      {"xyz", 2},             {"xz", 2},             {"axyz", 0},
      {"hello kim", 3},       {"kimberly", 0},       {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(matched(c.line, nullptr), c.entry) << c.line;
}

TEST_F(HighlightTest, WhatIsMatchedOn) {
  struct Case {
    int match_on;
    const char* line;
    const char* nick;
    int sender_word;
    bool hit;
  };
  // Cases with a nick test whether the "<nick>" sender is looked at; cases with sender_word 2 and
  // no nick treat the first word ("bob says") as the sender.
  const std::vector<Case> cases = {
      {HIGHLIGHT_MESSAGE, "<bob> hello", "bob", 0, false},
      {HIGHLIGHT_MESSAGE, "<alice> hi bob", "alice", 0, true},
      {HIGHLIGHT_NICK_AND_MESSAGE, "<bob> hello", "bob", 0, true},
      {HIGHLIGHT_NICK_AND_MESSAGE, "<alice> hi bob", "alice", 0, true},
      {HIGHLIGHT_NICK, "<bob> hello", "bob", 0, true},
      {HIGHLIGHT_NICK, "<alice> hi bob", "alice", 0, false},
      {HIGHLIGHT_MESSAGE, "bob says hello", nullptr, 2, false},
      {HIGHLIGHT_NICK, "bob says hello", nullptr, 2, true},
      {HIGHLIGHT_NICK, "alice says bob", nullptr, 2, false},
      {HIGHLIGHT_MESSAGE, "bob says hello", nullptr, 0, true},
  };
  for (const Case& c : cases) {
    highlight_clear();
    // The entry is colour 5, no flash, the case's match_on, count 0, no sound or message, and the
    // word "bob".
    highlight_add((std::to_string(5) + ",0," + std::to_string(c.match_on) + ",0,,,bob").c_str());
    EXPECT_EQ(matched(c.line, c.nick, c.sender_word), c.hit ? 1 : 0)
        << c.match_on << " " << c.line;
  }
}

// The older single [text] highlight setting becomes entry n0 on load and its key is emptied, so it
// moves only once.
TEST_F(HighlightTest, TheOlderSettingMovesIntoTheList) {
  ini_set("text", "highlight", "alpha,beta");
  highlight_load();
  EXPECT_EQ(ini_get("text", "highlight"), "");
  std::string moved = ini_get("highlight", "n0");
  // The moved entry takes the highlight colour item's index plus 1, no flash, match_on 0 and a
  // count of 30.
  EXPECT_EQ(moved, std::to_string(colour_item_table[COLOUR_ITEM_HIGHLIGHT].index + 1) +
                       ",0,0,30,,,alpha,beta");
  EXPECT_EQ(ini_get("highlight", "n1"), "");
  ASSERT_NE(highlight_entries, nullptr);
  EXPECT_EQ(highlight_entries->flash_sound_times, 30);
  EXPECT_STREQ(highlight_entries->flash_message, "");
  EXPECT_EQ(matched("the beta test", nullptr), 1);
}

namespace {

class HighlightFlashTest : public TalkFixture {
 protected:
  void TearDown() override {
    msgflash_remove_all();
    highlight_clear();
    TalkFixture::TearDown();
  }
};

}  // namespace

// A match in a window the user is not looking at starts its flash with the entry's message
// and flash sound count; an entry without a count flashes silently.
TEST_F(HighlightFlashTest, TheFlashTakesTheEntrysMessageAndSoundCount) {
  window_rec* channel = open_channel("#c", {"bob"});
  ASSERT_NE(channel, nullptr);
  // With status active the channel is not the window being looked at, which the flash needs.
  active_window = status;
  highlight_add("0,1,0,3,,Alarm \x02in\x02 #c,alarm");
  highlight_add("0,1,0,0,,,quiet");
  highlight_entry* loud = highlight_match(channel->hwnd, "the alarm rings", 1);
  ASSERT_NE(loud, nullptr);
  highlight_flash(channel->hwnd, loud);
  msgflash_rec* rec = msgflash_find(channel->hwnd);
  ASSERT_NE(rec, nullptr);
  EXPECT_STREQ(rec->title, "Alarm in #c");
  // A flash sound count of 3 gives a repeat of 4, and control codes leave the title.
  EXPECT_EQ(rec->repeat, 4);
  EXPECT_NE(rec->sound_mode, 0);
  msgflash_remove_all();
  highlight_flash(channel->hwnd, highlight_match(channel->hwnd, "quiet now", 1));
  rec = msgflash_find(channel->hwnd);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->sound_mode, 0);
}

// What the Add/Edit Highlight dialog gives back for its fields.
TEST(HighlightItemBuild, FieldsToTheItemText) {
  struct Case {
    highlight_fields fields;
    const char* expected;
  };
  // Item text is the lowered words, a tab, then the fields. "--" and "-3" counts become 0 and
  // 40000 is capped at 30000. "No Sound" gives an empty sound, and other sounds are lowered and
  // joined to the folder. A comma cuts the message ("a, b" to "a") and the sound name
  // ("odd,name.wav" to "odd").
  const std::vector<Case> cases = {
      {{"Bob,B*B", 5, 1, 1, "5", "Beep", "c:\\sounds\\", "new mail"},
       "bob,b*b\t5,1,1,5,beep,new mail"},
      {{"alarm", 0, 0, 0, "--", "No Sound", "", "a, b"}, "alarm\t0,0,0,0,,a"},
      {{"alarm", 17, 0, 3, "40000", "ding.wav", "c:\\sounds\\", ""},
       "alarm\t0,0,0,30000,c:\\sounds\\ding.wav,"},
      {{"alarm", 16, 1, 2, "-3", "odd,name.wav", "d:\\", "x"}, "alarm\t16,1,2,0,d:\\odd,x"},
  };
  for (const Case& c : cases) {
    char out[1000];
    highlight_item_build(&c.fields, out, sizeof out);
    EXPECT_STREQ(out, c.expected) << c.expected;
  }
}

// The dialog's item text becomes the stored line the list keeps: the entry it makes has the
// dialog's fields and words.
TEST_F(HighlightTest, ItemTextBecomesTheStoredLine) {
  struct Case {
    const char* item;
    const char* line;
  };
  // The words move after the fields. Without a tab, or with only blanks and commas before it, the
  // line comes out empty.
  const std::vector<Case> cases = {
      {"bob,b*b\t4,1,1,5,beep,new mail", "4,1,1,5,beep,new mail,bob,b*b"},
      {"carol\t0,0,0,0,,", "0,0,0,0,,,carol"},
      {"no tab here", ""},
      {"\t1,0,0,0,,", ""},   // no words
      {" , \t1,0,0,0,,", ""},
  };
  for (const Case& c : cases) {
    char line[1000];
    highlight_line_from_item(c.item, line, sizeof line);
    EXPECT_STREQ(line, c.line) << c.item;
  }
  // Round trip: "Bob, b*b" reaches the list as the words bob and b*b, with the dialog's other
  // fields unchanged.
  highlight_fields fields = {"Bob, b*b", 4, 1, 1, "5", "Beep", "", "new mail"};
  char item[1000], line[1000];
  highlight_item_build(&fields, item, sizeof item);
  highlight_line_from_item(item, line, sizeof line);
  highlight_add(line);
  ASSERT_NE(highlight_entries, nullptr);
  EXPECT_EQ(highlight_entries->colour, 4);
  EXPECT_EQ(highlight_entries->flash, 1);
  EXPECT_EQ(highlight_entries->match_on, 1);
  EXPECT_EQ(highlight_entries->flash_sound_times, 5);
  EXPECT_EQ(highlight_entries->sound_kind, 1);
  EXPECT_STREQ(highlight_entries->flash_message, "new mail");
  EXPECT_EQ(words(highlight_entries), (std::vector<std::string>{"bob/0", "b*b/1"}));
}
