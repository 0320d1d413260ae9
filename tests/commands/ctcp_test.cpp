// Incoming CTCP requests: the throttle, the automatic replies and what they echo, actions,
// the DCC hand-offs and the display of other requests.
#include "../irc/channel_fixture.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../core/window_fixture.h"
#include "commands/ctcp.h"
#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "dcc/chat.h"
#include "dcc/dcc_common.h"
#include "dcc/get.h"
#include "irc/ignore.h"
#include "irc/messages.h"
#include "irc/parser.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "remote/editbox_input.h"
#include "ui/colours.h"

namespace {

// Each check with an address and a kind whose count is open returns 1 and records an entry: the
// first one gets CTCP_THROTTLE_COUNT in w2, CTCP_THROTTLE_LIFETIME in tag and the kind in w3.
// Freeing the list first makes it start empty, whatever an earlier test left in it.
TEST(CtcpThrottle, OneReplyOfAKindPerFiveSecondsAndPerSenderPerTen) {
  ctcp_throttle_free();
  EXPECT_EQ(1, ctcp_throttle_check("a@host", CTCP_KIND_VERSION));
  ASSERT_NE(ctcp_throttle_list, nullptr);
  EXPECT_EQ(CTCP_THROTTLE_COUNT, ctcp_throttle_list->w2);
  EXPECT_EQ(CTCP_THROTTLE_LIFETIME, ctcp_throttle_list->tag);
  EXPECT_EQ(CTCP_KIND_VERSION, ctcp_throttle_list->w3);
  EXPECT_EQ(0, ctcp_throttle_check("b@host", CTCP_KIND_VERSION));   // anyone, within 5 s
  EXPECT_EQ(1, ctcp_throttle_check("b@host", CTCP_KIND_PING));      // another kind
  EXPECT_EQ(1, ctcp_throttle_check("", CTCP_KIND_VERSION));         // no address: always
  EXPECT_EQ(1, ctcp_throttle_check(nullptr, CTCP_KIND_VERSION));
  // Only two entries exist, a's VERSION and b's PING: the empty and null addresses are answered
  // without being recorded, and the refused VERSION from b@host adds nothing.
  EXPECT_EQ(2, line_list_count(ctcp_throttle_list));
  // Five seconds later the count is out, the entries still live.
  for (line_list* node = ctcp_throttle_list; node; node = node->next) node->w2 = 0;
  // With every w2 at zero the kind no longer blocks, yet a's entry is still in the list, so the
  // same sender in upper case is refused; b holds only a PING entry, so its VERSION is taken.
  EXPECT_EQ(0, ctcp_throttle_check("A@HOST", CTCP_KIND_VERSION));   // same sender, any case
  EXPECT_EQ(1, ctcp_throttle_check("b@host", CTCP_KIND_VERSION));
  ctcp_throttle_free();
  EXPECT_EQ(nullptr, ctcp_throttle_list);
}

// Puts the shared parser, option and throttle state into a known shape before each test, and
// afterwards gives back the channel-type string and the ignored-files list it replaced.
class Ctcp : public ChannelFixture {
 protected:
  char saved_chantypes_[sizeof server_features.chantypes];
  line_list* saved_ignored_files_ = nullptr;

  void SetUp() override {
    ChannelFixture::SetUp();
    memcpy(saved_chantypes_, server_features.chantypes, sizeof saved_chantypes_);
    saved_ignored_files_ = ignored_files;
    ignored_files = nullptr;
    // With "#&" as channel types, targets such as "#chan" and "@#chan" are read as channels rather
    // than as nicks.
    strcpy(server_features.chantypes, "#&");
    server_connection.registered = 0;
    // Every field of row 6 of option_values is copied back from option_defaults before the single
    // options below are set.
    for (int i = 0; i < OPTION_FIELDS_MAX; i++) option_values[6][i] = option_defaults[6][i];
    option_set(OPT_QUERY_OPEN, 0);
    // Starting with no throttle entries keeps one test's replies from holding back the next test's
    // replies.
    ctcp_throttle_free();
    active_window = nullptr;
  }
  // Frees what the tests added (ignore entries, the test's ignored-files list, throttle entries,
  // recent queries) before putting back the saved list and channel types, and only then lets the
  // base fixture finish.
  void TearDown() override {
    line_list_free(ignore_list);
    ignore_list = nullptr;
    line_list_free(ignored_files);
    ignored_files = saved_ignored_files_;
    ctcp_throttle_free();
    query_recent_free();
    memcpy(server_features.chantypes, saved_chantypes_, sizeof saved_chantypes_);
    ChannelFixture::TearDown();
  }

  int status_lines() { return window_find_by_hwnd(status)->line_count; }
  static int last_colour(const char* name) {
    window_rec* rec = window_find_by_name(name);
    // The newest line is read as lines->prev, and its tag as the colour; -1 when the window is
    // missing or has no lines.
    return rec && rec->lines ? static_cast<int>(rec->lines->prev->tag) : -1;
  }
  // The closing \x01 is not appended, so each caller adds it or leaves it out on purpose to try a
  // request without one; the line goes through the server-line parser, so the whole incoming path
  // runs.
  void request(const std::string& from, const std::string& text, const char* target = "me") {
    std::string line = ":" + from + " PRIVMSG " + target + " :\x01" + text;
    irc_parse_server_line(line.c_str());
  }
};

TEST_F(Ctcp, VersionIsAnsweredOncePerFiveSeconds) {
  request("a!a@one", "VERSION\x01");
  EXPECT_EQ(std::string("NOTICE a :\x01VERSION Varn32 ") + version_text + "\x01\n", sent());
  EXPECT_EQ("[a VERSION]", last_line(STATUS_WINDOW_NAME));
  // A different sender inside the same five seconds gets no reply, and the Status line count stays
  // at 1, so the refused request is not shown either.
  request("b!b@two", "VERSION\x01");
  EXPECT_EQ("", sent());
  EXPECT_EQ(1, status_lines());
  // "VERSION" with more after it is another request.
  ctcp_throttle_free();
  request("c!c@three", "VERSION please\x01");
  EXPECT_EQ("", sent());
  // The longer request is not answered but shown, with its remaining words after the bracket.
  EXPECT_EQ("[c VERSION] please", last_line(STATUS_WINDOW_NAME));
}

TEST_F(Ctcp, PingProtectionAndTheThrottle) {
  request("a!a@one", "PING 123\x01");
  EXPECT_EQ("NOTICE a :\x01PING 123\x01\n", sent());
  EXPECT_EQ("[a PING]", last_line(STATUS_WINDOW_NAME));
  // A second PING from the same sender inside the throttle gets no reply; once OPT_CTCP_PROTECTION
  // is off, two in a row are both answered, in order.
  request("a!a@one", "PING 124\x01");
  EXPECT_EQ("", sent());
  option_set(OPT_CTCP_PROTECTION, 0);
  request("a!a@one", "PING 125\x01");
  request("a!a@one", "PING 126\x01");
  EXPECT_EQ("NOTICE a :\x01PING 125\x01\nNOTICE a :\x01PING 126\x01\n", sent());
}

TEST_F(Ctcp, PingEchoesOnlyASafeParameter) {
  option_set(OPT_CTCP_PROTECTION, 0);
  // Only digits and blanks are echoed: 24 digits pass, while 25 digits or any other character give
  // a bare PING; inner \x01 bytes are removed and a carriage return is dropped, so the reply stays
  // one line.
  struct echo_case {
    std::string argument;
    std::string reply;
  } cases[] = {
      {"123\x01", "NOTICE a :\x01PING 123\x01\n"},
      {"123", "NOTICE a :\x01PING 123\x01\n"},   // no closing byte
      {"12+++3\x01", "NOTICE a :\x01PING\x01\n"},
      {"abc\x01", "NOTICE a :\x01PING\x01\n"},
      {std::string(24, '9') + "\x01", "NOTICE a :\x01PING " + std::string(24, '9') + "\x01\n"},
      {std::string(25, '9') + "\x01", "NOTICE a :\x01PING\x01\n"},
      {"1\x01\x01\x01", "NOTICE a :\x01PING 1\x01\n"},   // inner byte 1 removed
      {"1 2\x01" "3\x01", "NOTICE a :\x01PING 1 23\x01\n"},
      {"12\rQUIT :x\x01", "NOTICE a :\x01PING 12QUIT :x\x01\n"},   // one line only
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    request("a!a@one", "PING " + c.argument);
    EXPECT_EQ(c.reply, sent());
  }
}

TEST_F(Ctcp, BarePingGetsABareReplyThroughTheThrottle) {
  // Lower case and a missing closing byte get the same bare reply; the throttle is cleared for
  // each spelling, so its first request is answered and the repeat is not.
  for (const char* bare : {"PING\x01", "PING", "ping\x01"}) {
    SCOPED_TRACE(bare);
    ctcp_throttle_free();
    request("a!a@one", bare);
    EXPECT_EQ("NOTICE a :\x01PING\x01\n", sent());
    EXPECT_EQ("[a PING]", last_line(STATUS_WINDOW_NAME));
    request("a!a@one", bare);   // the throttle holds a second one back
    EXPECT_EQ("", sent());
  }
}

TEST_F(Ctcp, TimeAndFingerReplies) {
  request("a!a@one", "TIME\x01");
  std::string reply = sent();
  // The time text is not fixed, so only its frame is checked: the prefix at 0, "\x01\n" at the end
  // and no newline before the last byte.
  EXPECT_EQ(0u, reply.find("NOTICE a :\x01TIME "));
  EXPECT_EQ(reply.size() - 2, reply.find("\x01\n"));
  EXPECT_EQ(reply.find('\n'), reply.size() - 1);   // one line
  EXPECT_EQ("[a TIME]", last_line(STATUS_WINDOW_NAME));
  // The identity and finger texts are globals: they are saved, set to known values and written
  // back at the end.
  char saved_name[TEXT_MAX], saved_mail[TEXT_MAX], saved_finger[TEXT_MAX];
  str_copy(saved_name, identity_full_name, sizeof saved_name);
  str_copy(saved_mail, identity_email, sizeof saved_mail);
  str_copy(saved_finger, finger_reply_text, sizeof saved_finger);
  str_copy(identity_full_name, "Full Name", sizeof identity_full_name);
  str_copy(identity_email, "me@mail", sizeof identity_email);
  str_copy(finger_reply_text, "more", sizeof finger_reply_text);
  // The idle time is the one the reply was made with: read before and after the request.
  input_idle_set(0);
  long idle_before = input_idle_seconds();
  request("a!a@one", "FINGER\x01");
  std::string finger = sent();
  long idle_after = input_idle_seconds();
  bool matched = false;
  // The idle count may tick between the two reads, so any value from idle_before to idle_after is
  // accepted, e.g. 0 or 1 when a second passes.
  for (long idle = idle_before; idle <= idle_after; idle++)
    matched = matched || finger == "NOTICE a :\x01" "FINGER Full Name (me@mail) Idle " +
                                       std::to_string(idle) + " seconds (more)\x01\n";
  EXPECT_TRUE(matched) << finger;
  str_copy(identity_full_name, saved_name, sizeof identity_full_name);
  str_copy(identity_email, saved_mail, sizeof identity_email);
  str_copy(finger_reply_text, saved_finger, sizeof finger_reply_text);
}

TEST_F(Ctcp, OtherRequestsAreShown) {
  struct show_case {
    std::string text;
    const char* target;
    std::string shown;
  } cases[] = {
      {"FOO bar baz\x01", "me", "[a FOO] bar baz"},
      {"FOO\x01", "me", "[a FOO]"},
      {"CLIENTINFO\x01", "#chan", "[a:#chan CLIENTINFO]"},
      {"CLIENTINFO\x01", "#other", "[a CLIENTINFO]"},   // no window for that channel
  };
  // #chan has a window, so a request sent to it shows as "a:#chan"; #other has none and is shown
  // like a private request.
  window_create("#chan", WINDOW_CHANNEL, 0, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    request("a!a@one", c.text, c.target);
    EXPECT_EQ(c.shown, last_line(STATUS_WINDOW_NAME));
  }
  // None of these kinds get an automatic reply.
  EXPECT_EQ("", sent());
  // With the option, requests show in the active channel or query window.
  option_set(OPT_CTCP_IN_ACTIVE, 1);
  // The option sends the line to active_window, set here to #chan's handle.
  active_window = window_find_by_name("#chan")->hwnd;
  request("a!a@one", "FOO\x01");
  EXPECT_EQ("[a FOO]", last_line("#chan"));
}

TEST_F(Ctcp, Actions) {
  HWND channel = window_create("#chan", WINDOW_CHANNEL, 0, 0);
  // The query window "a" receives private actions from nick a; "@#chan" shows in #chan with an
  // "a:@" prefix.
  HWND query = window_create("a", WINDOW_QUERY, QUERY_PRIVATE, 0);
  ASSERT_NE(channel, nullptr);
  ASSERT_NE(query, nullptr);
  struct action_case {
    std::string text;
    const char* target;
    const char* shown_in;
    const char* shown;
  } cases[] = {
      {"ACTION waves\x01", "#chan", "#chan", "* a waves"},
      {"ACTION waves\x01", "@#chan", "#chan", "* a:@ waves"},
      {"ACTION waves", "me", "a", "* a waves"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    request("a!a@one", c.text, c.target);
    EXPECT_EQ(c.shown, last_line(c.shown_in));
  }
  // Nothing after the word, or nothing but the closing byte: not shown, neither as an action
  // nor as a request.
  int before = window_find_by_hwnd(channel)->line_count;
  for (const char* empty : {"ACTION", "ACTION\x01", "action\x01", "ACTION \x01", "ACTION   \x01"}) {
    request("a!a@one", empty, "#chan");
    request("a!a@one", empty);
  }
  // Equal line counts prove that none of the ten empty requests added a line to #chan or Status.
  EXPECT_EQ(before, window_find_by_hwnd(channel)->line_count);
  EXPECT_EQ(0, status_lines());
  // Without a query window: the Status window, or a new query with the option.
  request("b!b@two", "ACTION jumps\x01");
  EXPECT_EQ("*b* jumps", last_line(STATUS_WINDOW_NAME));
  option_set(OPT_QUERY_OPEN, 1);
  request("c!c@three", "ACTION jumps\x01");
  EXPECT_EQ("* c jumps", last_line("c"));
}

TEST_F(Ctcp, DccHandOffs) {
  // The one pattern, "*.exe", is matched against the name left after the path is cut off.
  ignored_files = line_list_insert(nullptr, "*.exe", LINE_APPEND, 0);
  dcc_settings.ignore_on = 1;     // /dcc ignore on: only the listed types are refused
  dcc_settings.ignore_mode = 2;
  // RESUME and ACCEPT are rejected because no send waits for them; SEND and CHAT need all their
  // numbers, and a chat port of 99999999999 is refused; the "..\\" path is cut to evil.exe before
  // the pattern refuses it.
  struct dcc_case {
    std::string text;
    const char* target;
    std::string shown;   // last Status line ("" for none)
  } cases[] = {
      {"DCC RESUME file.txt 5000 1024\x01", "me", "DCC Resume from a rejected (invalid parameters)"},
      {"DCC RESUME file.txt\x01", "me", "DCC Resume from a rejected (invalid parameters)"},
      {"DCC RESUME file.txt 99999 1\x01", "me", "DCC Resume from a rejected (invalid parameters)"},
      {"DCC ACCEPT file.txt 5000 1024\x01", "me", "DCC Accept from a rejected (invalid parameters)"},
      {"DCC SEND file.txt 3232235777 5000 100\x01", "#chan", ""},   // to a channel: ignored
      {"DCC SEND file.txt 3232235777\x01", "me", "DCC Send from a rejected (invalid parameters)"},
      {"DCC SEND \"my file.txt\" 3232235777 x 100\x01", "me",
       "DCC Send from a rejected (invalid parameters)"},
      {"DCC SEND \"unclosed 1 2 3\x01", "me", "DCC Send from a rejected (invalid parameters)"},
      {"DCC SEND ..\\..\\evil.exe 3232235777 5000 100\x01", "me",
       "DCC Send from a rejected (evil.exe, file type ignored)"},
      {"DCC SEND ok.txt 3232235777 5000 100\x01", "me", ""},   // waits for its turn
      {"DCC CHAT chat 3232235777\x01", "me", "DCC Chat from a rejected (invalid parameters)"},
      {"DCC CHAT chat 99999999999 5000\x01", "me", "DCC Chat from a rejected (invalid parameters)"},
      {"DCC CHAT chat 3232235777 5000\x01", "me", ""},   // waits for its turn
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Status is cleared before each case, so "" means the case printed nothing.
    window_clear(status, 0, 0);
    request("a!a@one", c.text, c.target);
    EXPECT_EQ(c.shown, last_line(STATUS_WINDOW_NAME));
    EXPECT_EQ("", sent());   // no ACCEPT without a waiting send
  }
  // The two offers that passed wait as records of their own.
  ASSERT_NE(nullptr, dcc_get_list);
  EXPECT_STREQ("ok.txt", dcc_get_list->file);
  ASSERT_NE(nullptr, dcc_chat_list);
  EXPECT_STREQ("a", dcc_chat_list->nick);
  while (dcc_get_list) dcc_get_free(dcc_get_list, 0);
  while (dcc_chat_list) dcc_chat_free(dcc_chat_list);
  dcc_settings.ignore_on = 0;
  // The ignore list (dcc) as the DCC code checks it itself.
  ASSERT_NE(nullptr, ignore_add("a!*@*", "dcc"));
  window_clear(status, 0, 0);
  // A null message returns without output.
  ctcp_incoming(nullptr, nullptr);   // no message: nothing
  SUCCEED();
}

// Requests of any size or shape stay within their buffers.
TEST_F(Ctcp, HugeAndMalformedRequests) {
  // With protection off the throttle cannot hide a reply; of all ten shapes only the long PING is
  // answered, and bare, because 2000 digits exceed the echo limit.
  option_set(OPT_CTCP_PROTECTION, 0);
  for (const std::string& text :
       {std::string(2000, 'X'), "PING " + std::string(2000, '1'), "DCC SEND " + std::string(2000, 'f'),
        "DCC SEND \"" + std::string(2000, 'f') + "\" 1 2 3", "SOUND " + std::string(2000, 's'),
        "SOUND \"" + std::string(2000, 's'), std::string("\x01\x01\x01"), std::string(""),
        "ACTION " + std::string(2000, 'a'), "DCC RESUME " + std::string(2000, '9') + " 1 2"}) {
    SCOPED_TRACE(text.substr(0, 20));
    request("a!a@one", text);
  }
  std::string replies = sent();
  EXPECT_EQ("NOTICE a :\x01PING\x01\n", replies);
}

TEST_F(Ctcp, SoundRequestsAreShown) {
  request("a!a@one", "SOUND ding.wav\x01");
  EXPECT_EQ("[a SOUND]", last_line(STATUS_WINDOW_NAME));
  EXPECT_EQ(colour_misc_a, last_colour(STATUS_WINDOW_NAME));
  // A quoted file name with text after it shows that text as an action line, in the same
  // colour_misc_a as the plain form.
  request("a!a@one", "SOUND \"big bell.wav\" rings the bell\x01");
  EXPECT_EQ("* a rings the bell", last_line(STATUS_WINDOW_NAME));
  EXPECT_EQ(colour_misc_a, last_colour(STATUS_WINDOW_NAME));
  int before = status_lines();
  // "SOUND " with nothing after it adds no line.
  request("a!a@one", "SOUND \x01");
  EXPECT_EQ(before, status_lines());
}

}  // namespace
