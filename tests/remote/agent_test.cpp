// The agent's text handling: speech tags removed from other users' text with every other
// backslash made plain, the normalising of a text before it is spoken, the lexicon, the speech
// tag, the sentences of IRC events, and the splitting of voice-command phrases.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/speech_hooks.h"
#include "remote/agent.h"
#include "remote/agent_speech.h"
#include "remote/voice.h"

namespace {

// Sets the speech values the expected tags depend on (speed 150, pitch 60, volume 100, fast speed
// 180 from 10 pending) and starts with no lexicon; TearDown frees the test's lexicon and puts the
// record back.
class AgentText : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = agent_settings;
    agent_settings.lexicon = nullptr;
    static const int speech[13] = {150, 60, 100, 1, 180, 10, 50, 1, 1, 1, 0, 50, 1};
    memcpy(agent_settings.speech, speech, sizeof speech);
  }
  void TearDown() override {
    line_list_free(agent_settings.lexicon);
    agent_settings = saved_;
  }
  agent_settings_rec saved_;
};

// The buffer always holds 999 bytes, but the function may be told a smaller size to test its
// limit; the text must fit in 999.
std::string escaped(const char* text, size_t size = 999) {
  char buffer[999];
  strcpy(buffer, text);
  agent_text_escape(buffer, size);
  return buffer;
}

// The named tags (speed, pitch, volume, pause, character, context, emphasis, reset) are removed in
// any case, and any other backslash is doubled. In "\sp\pit=1\d=9\", removing "\pit=1\" joins
// "\sp" and "d=9\" into "\spd=9\", which is not removed again but doubled like plain text.
TEST_F(AgentText, OtherUsersTagsAreRemovedAndBackslashesMadePlain) {
  struct row {
    const char* in;
    const char* out;
  } rows[] = {
      {"plain words", "plain words"},
      {"a \\spd=50\\b", "a b"},
      {"a \\SPD=50\\b \\Pit=9\\c", "a b c"},
      {"\\vol=1\\\\pau=2\\\\chr=\"whisper\"\\\\ctx=\"email\"\\x", "x"},
      {"\\emp\\loud \\RST\\quiet", "loud quiet"},
      // Another escape stays as text: its backslash is doubled.
      {"\\map=\"a\"=\"b\"\\", "\\\\map=\"a\"=\"b\"\\\\"},
      // Removing one tag cannot leave another one behind.
      {"\\sp\\pit=1\\d=9\\", "\\\\spd=9\\\\"},
      {"C:\\path", "C:\\\\path"},
      {"\\spd=50 never closed", "\\\\spd=50 never closed"},
      {"", ""},
  };
  for (const row& r : rows) EXPECT_EQ(escaped(r.in), r.out) << r.in;
}

TEST_F(AgentText, EscapingStaysWithinTheBuffer) {
  // Room for one more character only: the second backslash cannot be doubled and goes.
  EXPECT_EQ(escaped("a\\b\\", 6), "a\\\\b");
  // The backslash at index 997 would need two bytes with only one free before the terminator.
  std::string text(997, 'x');
  text += "\\";
  char buffer[999];
  strcpy(buffer, text.c_str());
  agent_text_escape(buffer, sizeof buffer);
  EXPECT_LT(strlen(buffer), sizeof buffer);
}

// Normalising trims both ends, cuts a run of dots to three, keeps only the first mark of a run of
// ? and !, and drops a comma after a colon. A lone backslash is doubled, and three backslashes in
// a row become a blank and two backslashes.
TEST_F(AgentText, NormalisingBeforeSpeaking) {
  struct row {
    const char* in;
    const char* out;
  } rows[] = {
      {"   hello there  ", "hello there"},
      {"wait.......", "wait..."},
      {"what?!?! now", "what? now"},
      {"hey!!! you", "hey! you"},
      {"a:, b", "a: b"},
      {"x\\\\\\y", "x \\\\y"},
      {"\\ start", "\\\\ start"},
      {"mid \\ dle", "mid \\\\ dle"},
      {"", ""},
  };
  for (const row& r : rows) {
    char buffer[999];
    strcpy(buffer, r.in);
    agent_text_normalise(buffer);
    EXPECT_STREQ(buffer, r.out) << r.in;
  }
}

// "LOL" and "lol" are both replaced, so words match without regard to case.
TEST_F(AgentText, LexiconReplacesWordsWithoutRegardToCase) {
  agent_settings.lexicon = line_list_insert(nullptr, "lol,laughing", LINE_APPEND, 0);
  agent_settings.lexicon = line_list_insert(agent_settings.lexicon, "brb,be right back",
                                            LINE_APPEND, 0);
  char text[999] = "LOL brb and lol";
  agent_lexicon_apply(text, sizeof text, agent_settings.lexicon);
  EXPECT_STREQ(text, "laughing be right back and laughing");
  // A replacement that would take the text past 949 characters is not made.
  std::string long_text(942, 'a');
  long_text += " lol";
  char buffer[999];
  strcpy(buffer, long_text.c_str());
  agent_lexicon_apply(buffer, sizeof buffer, agent_settings.lexicon);
  EXPECT_EQ(std::string(buffer), long_text);
  // 940 'a's and " lol" are 944 characters, and the replacement reaches exactly 949, which is
  // allowed.
  long_text = std::string(940, 'a') + " lol";
  strcpy(buffer, long_text.c_str());
  agent_lexicon_apply(buffer, sizeof buffer, agent_settings.lexicon);
  EXPECT_EQ(strlen(buffer), 949u);
}

// From 10 pending, the fast-speed threshold, the speed is 180 instead of 150, while 9 keeps 150.
// Volume is scaled from percent to 0 to 65535, so 100 gives 65535 and 50 gives 32767.
TEST_F(AgentText, SpeechTagUsesTheIncreasedSpeedWhenManyArePending) {
  char tag[64];
  agent_speech_tag(tag, sizeof tag, 0);
  EXPECT_STREQ(tag, "\\spd=150\\\\pit=60\\\\vol=65535\\");
  agent_speech_tag(tag, sizeof tag, 10);
  EXPECT_STREQ(tag, "\\spd=180\\\\pit=60\\\\vol=65535\\");
  agent_settings.speech[AGENT_VOLUME] = 50;
  agent_speech_tag(tag, sizeof tag, 9);
  EXPECT_STREQ(tag, "\\spd=150\\\\pit=60\\\\vol=32767\\");
}

// With the lowering settings on, nicks, channels and messages are lower-cased, and "|" becomes a
// blank. A with_channel of 0 drops "on #chan", and code 19 with an empty network name falls back
// to the server's name.
TEST_F(AgentText, EventSentences) {
  struct row {
    int code;
    const char *a, *b, *c;
    int with_channel;
    const char* out;
  } rows[] = {
      {1, "Peer", "#Chan", "Hi There", 1, "peer on #chan says: hi there"},
      {1, "Peer", "#Chan", "again", 0, "peer says: again"},
      {2, "Peer", "#Chan", "waves", 1, "peer on #chan: waves"},
      {2, "Peer", "#Chan", "waves", 0, "peer: waves"},
      {3, "Peer", "hello | you", nullptr, 1, "peer says: hello   you"},
      {5, "Peer", "#Chan", "note", 1, "peer on #chan notice: note"},
      {7, "server text", nullptr, nullptr, 1, "server notice: server text"},
      {11, "Peer", "#Chan", nullptr, 1, "peer has joined channel #chan"},
      {15, "Op", "Peer", "Bye \\spd=9\\now", 1, "op has kicked peer off: bye now "},
      {17, "Old", "New", nullptr, 1, "old has changed nickname to new"},
      {17, "Mine", nullptr, nullptr, 1, "Your nickname is now mine"},
      {19, "TestNet", "irc.test", "Me", 1, "You've connected to TestNet network as me"},
      {19, "", "irc.test", "Me", 1, "You've connected to server irc.test as me"},
      {41, "Peer", "#Chan", "", 1, "peer on #chan has removed topic"},
      {44, nullptr, nullptr, nullptr, 1, "No one in your notify list is on IRC"},
  };
  for (const row& r : rows) {
    char out[999];
    ASSERT_EQ(agent_event_sentence(r.code, r.a, r.b, r.c, r.with_channel, out, sizeof out), 1)
        << r.code;
    EXPECT_STREQ(out, r.out) << r.code;
  }
  char out[999];
  // Codes 0 and 16 have no sentence and return 0.
  EXPECT_EQ(agent_event_sentence(0, "a", "b", "c", 1, out, sizeof out), 0);
  EXPECT_EQ(agent_event_sentence(16, "a", "b", "c", 1, out, sizeof out), 0);
}

// Nicks are lower-cased while file names keep their case.
TEST_F(AgentText, DccSentences) {
  struct row {
    int code;
    const char *a, *b;
    const char* out;
  } rows[] = {
      {AGENT_EVENT_CHAT_OFFER, "Peer", nullptr, "peer wants to DCC Chat with you"},
      {AGENT_EVENT_CHAT_OPEN, "Peer", nullptr, "DCC Chat with peer connected"},
      {AGENT_EVENT_CHAT_FAILED, "Peer", nullptr, "DCC Chat with peer failed"},
      {AGENT_EVENT_CHAT_CLOSED, "Peer", nullptr, "DCC Chat with peer closed"},
      {AGENT_EVENT_GET_OFFER, "Peer", "Song.MP3", "peer wants to DCC Send you file Song.MP3"},
      {AGENT_EVENT_GET_START, "Song.MP3", "Peer", "Getting file Song.MP3 from peer"},
      {AGENT_EVENT_SEND_START, "notes.txt", "Peer", "Sending file notes.txt to peer"},
      // Chat text is the peer's own: codes and tags go, "|" becomes a blank.
      {AGENT_EVENT_CHAT_TEXT, "Peer", "Hi \\vol=9\\ \x02There\x02|x", "peer says: hi  there x"},
      {AGENT_EVENT_CHAT_ACTION, "Peer", "Waves \\pit=1\\", "peer: waves "},
  };
  // Each DCC sentence is built with no third text.
  for (const row& r : rows) {
    char out[999];
    ASSERT_EQ(agent_event_sentence(r.code, r.a, r.b, nullptr, 1, out, sizeof out), 1)
        << r.code;
    EXPECT_STREQ(out, r.out) << r.code;
  }
}

// Targets of the same change are grouped: one gives "for nick", two or more give a count of
// addresses, and a ban mask is always "an address". Parameters of k and l are passed over, a
// change without a target falls back to "changes modes", and a user mode names the mode string.
TEST_F(AgentText, ModeChangesAreGroupedByKind) {
  struct row {
    int user_mode;
    const char* modes;
    std::vector<const char*> params;
    const char* out;
  } rows[] = {
      {0, "+o", {"Alice"}, "peer on #chan ops for alice"},
      {0, "+oo-v", {"Alice", "Bob", "Carl"}, "peer on #chan ops 2 addresses, de-voices for carl"},
      {0, "+b", {"*!*@bad.example"}, "peer on #chan bans an address"},
      {0, "-bb+q", {"a!*@*", "b!*@*", "Own"}, "peer on #chan un-bans 2 addresses, owners for own"},
      // Parameters of other modes are passed over; a change without a nick or mask.
      {0, "+kl-h+h", {"key", "10", "Ann", "Ben"}, "peer on #chan de-helps for ann, helps for ben"},
      {0, "+nt", {}, "peer changes modes on #chan"},
      {0, "+o", {}, "peer changes modes on #chan"},
      {1, "+iw", {}, "peer sets user mode +iw"},
  };
  for (const row& r : rows) {
    char out[999];
    agent_mode_sentence("Peer", "#Chan", r.user_mode, r.modes, r.params.data(),
                        static_cast<int>(r.params.size()), out, sizeof out);
    EXPECT_STREQ(out, r.out) << r.modes;
  }
}

TEST_F(AgentText, MessagesKeepTheirCaseWhenTheSettingIsOff) {
  // With both lowering settings at 0, the nick and the message keep their case, while the \x02
  // codes are still removed.
  agent_settings.speech[AGENT_LOWER_MESSAGES] = 0;
  agent_settings.speech[AGENT_LOWER_NICKS] = 0;
  char out[999];
  agent_event_sentence(3, "Peer", "Hello \x02World\x02", nullptr, 1, out, sizeof out);
  EXPECT_STREQ(out, "Peer says: Hello World");
}

// The splitter calls this once for each phrase; it records the phrase in the vector passed as data
// and returns 1.
int collect(const char* phrase, void* data) {
  static_cast<std::vector<std::string>*>(data)->push_back(phrase);
  return 1;
}

// Commas and blanks both split phrases, empty pieces are skipped, and the result is 1 even when no
// phrase is found.
TEST(VoicePhrases, SplitAtCommasAndBlanks) {
  struct row {
    const char* in;
    std::vector<std::string> out;
  } rows[] = {
      {"hello", {"hello"}},
      {"hello,hello", {"hello", "hello"}},
      {"open sesame,bye", {"open", "sesame", "bye"}},
      {" , a,,b  c ,", {"a", "b", "c"}},
      {"", {}},
  };
  for (const row& r : rows) {
    std::vector<std::string> got;
    EXPECT_EQ(vcmd_phrases_split(r.in, collect, &got), 1) << r.in;
    EXPECT_EQ(got, r.out) << r.in;
  }
}

}  // namespace
