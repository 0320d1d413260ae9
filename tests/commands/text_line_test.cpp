// Plain text lines: what each kind of window does with a line typed without the command
// character.
#include "talk_fixture.h"
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "commands/text_line.h"
#include "core/settings.h"
#include "core/window_rec.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "script/command.h"

namespace {

// Beside #c, where me is an operator and bob a member, the fixture opens a private query to bob,
// the message window and a chat window, so that each kind of window can be checked.
class TextLine : public TalkFixture {
 protected:
  // Scratch buffers that say passes to text_line_send.
  char a[COMMAND_BUFFER_SIZE] = "", b[COMMAND_BUFFER_SIZE] = "";

  void SetUp() override {
    TalkFixture::SetUp();
    option_set(OPT_OWN_NICK, 1);
    ASSERT_NE(open_channel("#c", {"@me", "bob"}), nullptr);
    ASSERT_NE(window_create("bob", WINDOW_QUERY, QUERY_PRIVATE, 0), nullptr);
    ASSERT_NE(window_create(MESSAGE_WINDOW_NAME, WINDOW_QUERY, QUERY_PRIVATE, 0), nullptr);
    ASSERT_NE(window_create("Chat bob", WINDOW_QUERY, QUERY_CHAT, 0), nullptr);
  }
  // A window name that is not found passes a null handle.
  int say(const char* window, const char* text) {
    window_rec* rec = window_find_by_name(window);
    return text_line_send(rec ? rec->hwnd : nullptr, a, b, text, 0);
  }
};

struct text_case {
  const char* window;
  const char* text;
  const char* sent;
  const char* last_line;   // of the window
};

// sent() is read after each case, so every case checks only its own output; the windows that
// refuse the text send nothing and give the reason as their last line.
TEST_F(TextLine, EachWindowKindHandlesTheLineItsWay) {
  const text_case cases[] = {
      {"#c", "hello channel", "PRIVMSG #c :hello channel\n", "<me> hello channel"},
      {"bob", "hello bob", "PRIVMSG bob :hello bob\n", "<me> hello bob"},
      {STATUS_WINDOW_NAME, "hello", "", "*** You're not on a channel"},
      {MESSAGE_WINDOW_NAME, "hello", "", "*** Use /msg in this window"},
      // A chat that is not connected takes nothing and shows nothing.
      {"Chat bob", "hello", "", ""},
      // Without the private sound option a "!nick file" line is channel text.
      {"#c", "!bob tune.mp3", "PRIVMSG #c :!bob tune.mp3\n", "<me> !bob tune.mp3"},
  };
  for (const text_case& c : cases) {
    EXPECT_EQ(1, say(c.window, c.text)) << c.window;
    EXPECT_EQ(c.sent, sent()) << c.window;
    EXPECT_EQ(c.last_line, last_line(c.window)) << c.window;
  }
  // An empty line returns 0 and nothing reaches the server.
  EXPECT_EQ(0, say("#c", ""));
  EXPECT_EQ("", sent(50));
}

TEST_F(TextLine, StatusWindowOfflineSaysNotConnected) {
  // With the connection down, the Status window reports that instead of saying it is not on a
  // channel.
  server_connection.connected = 0;
  EXPECT_EQ(1, say(STATUS_WINDOW_NAME, "hello"));
  EXPECT_EQ("*** Not connected to server", last_line(STATUS_WINDOW_NAME));
  EXPECT_EQ("", sent(50));
}

// With the option on, a "!nick file" line in a channel goes privately to the nick when the file
// has a sound extension, in any case. The words after the file are dropped, a path is cut to its
// file name, and the echo takes the "-> *nick*" form. notes.txt, and carol, who is not on #c, stay
// channel text, and in bob's own query the line is plain text.
TEST_F(TextLine, PrivateSoundRequestsGoToTheNickForSoundFilesOnly) {
  option_set(OPT_SOUND_PRIVATE, 1);
  const text_case cases[] = {
      {"#c", "!bob tune.mp3 extra", "PRIVMSG bob :!bob tune.mp3\n", "-> *bob* !bob tune.mp3"},
      {"#c", "!bob c:\\sounds\\Bell.WAV", "PRIVMSG bob :!bob Bell.WAV\n",
       "-> *bob* !bob Bell.WAV"},
      {"#c", "!bob notes.txt", "PRIVMSG #c :!bob notes.txt\n", "<me> !bob notes.txt"},
      {"#c", "!carol tune.mp3", "PRIVMSG #c :!carol tune.mp3\n", "<me> !carol tune.mp3"},
      {"bob", "!bob tune.mp3", "PRIVMSG bob :!bob tune.mp3\n", "<me> !bob tune.mp3"},
  };
  for (const text_case& c : cases) {
    EXPECT_EQ(1, say(c.window, c.text)) << c.text;
    EXPECT_EQ(c.sent, sent()) << c.text;
    EXPECT_EQ(c.last_line, last_line(c.window)) << c.text;
  }
}

// The away flag is set first; without OPT_AUTO_UNAWAY the message goes alone, and with it an AWAY
// line without a reason follows the message, in that order.
TEST_F(TextLine, AutoUnawayFollowsTheMessage) {
  server_connection.away = 1;
  EXPECT_EQ(1, say("#c", "back"));
  EXPECT_EQ("PRIVMSG #c :back\n", sent());
  option_set(OPT_AUTO_UNAWAY, 1);
  EXPECT_EQ(1, say("#c", "back"));
  EXPECT_EQ("PRIVMSG #c :back\nAWAY\n", sent());
}

}  // namespace
