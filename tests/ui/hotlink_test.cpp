// Hotlinks: the word under the pointer, what it links to (a channel, a web or mail address,
// a nick form), and the activity marking of windows.
#include <gtest/gtest.h>

#include <string>

#include "core/settings.h"
#include "core/window_rec.h"
#include "core/window_fixture.h"
#include "core/window_text.h"
#include "ui/hotlink.h"

namespace {

struct word_case {
  const char* text;
  int index;
  const char* word;   // "" when there is none
};

struct channel_case {
  const char* word;
  const char* own;
  const char* channel;   // "" when it names none
};

struct address_case {
  const char* word;
  int shift;
  int kind;
  const char* address;
};

}  // namespace

TEST(HotlinkWord, WordAroundTheCharacterWithoutCodes) {
  const word_case cases[] = {
      {"join #chan, now", 6, "#chan,"},
      {"join #chan, now", 5, "#chan,"},
      {"join #chan, now", 4, ""},              // a blank
      {"a\tb", 1, ""},                         // a tab
      {"see \x02www.example.com\x02 x", 8, "www.example.com"},
      {"\x03" "4,2http://a.b/c", 3, "http://a.b/c"},
      {"\x02\x02 x", 0, ""},                   // nothing left once the codes go
      {"end", 3, ""},                          // past the end
      {"end", -1, ""},
  };
  for (const word_case& c : cases) {
    char out[64];
    int found = hotlink_word_in(c.text, c.index, out, sizeof out);
    EXPECT_EQ(found, c.word[0] != 0) << c.text << " @" << c.index;
    EXPECT_STREQ(out, c.word) << c.text << " @" << c.index;
  }
  // A long word is cut to the buffer.
  std::string long_word(300, 'x');
  char small[16];
  EXPECT_EQ(hotlink_word_in(long_word.c_str(), 150, small, sizeof small), 1);
  EXPECT_EQ(strlen(small), 15u);
}

TEST(HotlinkChannel, ChannelNamesTheWordCarries) {
  const channel_case cases[] = {
      {"#chan", "#other", "#chan"},
      {"#chan,", "#other", "#chan"},
      {"#chan,#two", "Status Window", "#chan"},
      {"@#chan", "#other", "#chan"},
      {"@+#chan", "#other", "#chan"},
      {"(#chan)", "#other", ""},          // an opening bracket is no prefix symbol
      {"#chan)", "#other", "#chan"},
      {"#chan.", "#other", "#chan"},
      {"#chan:", "#other", "#chan"},
      {"#chan\"", "#other", "#chan"},
      {"#", "#other", ""},                // the channel-type character alone
      {"#,", "#other", ""},
      {"#x.", "#other", "#x"},
      {"#a)", "#other", "#a"},
      {"#chan", "#CHAN", ""},             // the window's own channel
      {"#$me", "#other", "#$me"},         // taken as it stands, never evaluated
      {"#%var", "#other", "#%var"},
      {"chan", "#other", ""},
  };
  for (const channel_case& c : cases) {
    char out[64];
    int found = hotlink_channel_of(c.word, c.own, out, sizeof out);
    EXPECT_EQ(found, c.channel[0] != 0) << c.word;
    EXPECT_STREQ(out, c.channel) << c.word;
  }
}

TEST(HotlinkAddress, WebAndMailAddresses) {
  const address_case cases[] = {
      {"http://a.bc", 0, HOTLINK_WEB, "http://a.bc"},
      {"http://a.b", 0, HOTLINK_NO_ADDRESS, ""},             // 10 characters
      {"https://a.bc", 0, HOTLINK_WEB, "https://a.bc"},
      {"https://a.b", 0, HOTLINK_NO_ADDRESS, ""},
      {"ftp://a.bc", 0, HOTLINK_WEB, "ftp://a.bc"},
      {"HTTP://EXAMPLE.COM", 0, HOTLINK_WEB, "HTTP://EXAMPLE.COM"},
      {"(http://example.com/x)", 0, HOTLINK_WEB, "http://example.com/x"},
      {"<http://example.com>.", 0, HOTLINK_WEB, "http://example.com>"},  // one mark a side
      {"\"http://example.com\"", 0, HOTLINK_WEB, "http://example.com"},
      {"http://example.com.", 0, HOTLINK_WEB, "http://example.com"},
      {"mailto:x@y.z", 1, HOTLINK_NO_ADDRESS, ""},           // ":" and another beginning
      {"www.a.b", 0, HOTLINK_NO_ADDRESS, ""},                // 7 characters
      {"www.ab.c", 0, HOTLINK_WEB, "www.ab.c"},              // 8 characters, a second period
      {"www.example", 0, HOTLINK_NO_ADDRESS, ""},            // no second period
      {"ftp.example.org", 0, HOTLINK_WEB, "ftp.example.org"},
      {"someone@example.com", 0, HOTLINK_NO_ADDRESS, ""},    // mail only with Shift down
      {"someone@example.com", 1, HOTLINK_MAIL, "someone@example.com"},
      {"<a@b.c>", 1, HOTLINK_NO_ADDRESS, ""},                // 5 characters once trimmed
      {"ab@c.de", 1, HOTLINK_MAIL, "ab@c.de"},
      {"example.com", 0, HOTLINK_NO_ADDRESS, ""},
      {"a.", 0, HOTLINK_NO_ADDRESS, ""},
  };
  for (const address_case& c : cases) {
    char out[64];
    EXPECT_EQ(hotlink_address_of(c.word, c.shift, out, sizeof out), c.kind) << c.word;
    EXPECT_STREQ(out, c.address) << c.word;
  }
}

TEST(HotlinkNickForms, FormsInOrderLowerCasedWithoutRepeats) {
  struct forms_case {
    const char* word;
    const char* forms[4];
  };
  const forms_case cases[] = {
      {"Nick", {"nick", "", "", ""}},
      {"@Nick", {"nick", "", "", ""}},
      {"<Nick>", {"<nick>", "nick", "", ""}},
      {"<@Nick>", {"<@nick>", "nick", "", ""}},
      {"Nick:", {"nick", "", "", ""}},                   // cut at the colon
      {"Nick,", {"nick,", "", "", "nick"}},
      {"[Nick]", {"[nick]", "nick", "", ""}},
      {"*Nick*", {"*nick*", "nick", "", ""}},
      {"(Nick", {"(nick", "nick", "", ""}},
      {"(@Nick", {"(@nick", "@nick", "nick", ""}},
      {"Nick!!!", {"nick!!!", "", "", "nick!"}},         // at most two trailing marks go
      {":Nick", {"", "", "", ""}},                        // a word that begins with ":"
      {"", {"", "", "", ""}},
  };
  for (const forms_case& c : cases) {
    char forms[4][100];
    hotlink_nick_forms_of(c.word, forms);
    for (int i = 0; i < 4; i++) EXPECT_STREQ(forms[i], c.forms[i]) << c.word << " form " << i + 1;
  }
  // Forms are cut at 90 characters.
  std::string long_word(200, 'n');
  char forms[4][100];
  hotlink_nick_forms_of(long_word.c_str(), forms);
  EXPECT_EQ(strlen(forms[0]), 90u);
}

// The levels take the Display page's colours (message, highlight, event), defaults 5, 4, 2.
TEST(HotlinkActivity, FrameColourOfEachLevel) {
  const int fields[3] = {OPT_SWITCHBAR_MESSAGE_COLOUR, OPT_SWITCHBAR_HIGHLIGHT_COLOUR,
                         OPT_SWITCHBAR_EVENT_COLOUR};
  int saved[3];
  for (int i = 0; i < 3; i++) saved[i] = option_get(fields[i]);
  for (int i = 0; i < 3; i++) option_set(fields[i], option_defaults[fields[i] / 100][fields[i] % 100]);
  EXPECT_EQ(activity_frame_colour(0), -1);
  EXPECT_EQ(activity_frame_colour(1), 4);
  EXPECT_EQ(activity_frame_colour(2), 3);
  EXPECT_EQ(activity_frame_colour(3), 1);
  EXPECT_EQ(activity_frame_colour(4), -1);
  // A setting of 0 or past 16 draws no frame.
  option_set(OPT_SWITCHBAR_EVENT_COLOUR, 0);
  option_set(OPT_SWITCHBAR_MESSAGE_COLOUR, 17);
  EXPECT_EQ(activity_frame_colour(3), -1);
  EXPECT_EQ(activity_frame_colour(1), -1);
  for (int i = 0; i < 3; i++) option_set(fields[i], saved[i]);
}

class HotlinkActivityWindow : public MdiFixture {};

TEST_F(HotlinkActivityWindow, MarkingKeepsAHigherLevelAndSkipsTheActiveWindow) {
  HWND first = window_create("#one", WINDOW_CHANNEL, 0, 0);
  HWND second = window_create("#two", WINDOW_CHANNEL, 0, 0);
  ASSERT_TRUE(first && second);
  window_rec* one = window_find_by_hwnd(first);
  window_rec* two = window_find_by_hwnd(second);
  active_window = second;
  one->activity = ACTIVITY_NONE;
  two->activity = ACTIVITY_NONE;
  switchbar_mark_activity(first);
  switchbar_mark_activity(second);
  EXPECT_EQ(one->activity, ACTIVITY_MESSAGE);
  EXPECT_EQ(two->activity, ACTIVITY_NONE);   // the active window
  one->activity = ACTIVITY_HIGHLIGHT;
  switchbar_mark_activity(first);
  EXPECT_EQ(one->activity, ACTIVITY_HIGHLIGHT);
  // A minimised window gets its frame drawn; nothing fails without a device context.
  ShowWindow(first, SW_MINIMIZE);
  switchbar_mark_activity(first);
  window_frame_draw();
  switchbar_mark_activity(nullptr);
}
