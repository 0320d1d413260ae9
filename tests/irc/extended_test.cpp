// The extended server commands: EVENT, KNOCK, PROP (with its MODE and TOPIC rewrites) and
// WHISPER, and the same words as plain unknown commands on other servers.
#include "channel_fixture.h"
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../core/window_fixture.h"
#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "irc/parser.h"
#include "irc/server.h"
#include "irc/server_features.h"

namespace {

// Channel fixture set up as a server speaking the extended protocol, so these words take their
// extended handling instead of the raw unknown-command display.
class Extended : public ChannelFixture {
 protected:
  void SetUp() override {
    ChannelFixture::SetUp();
    // With % among the channel prefixes, %chan is read as a channel name.
    strcpy(server_features.chantypes, "#&%");
    server_features.feature_bits |= SERVER_FEATURE_EXTENDED;
  }
  // What the lines leave in the Status window and a channel window "%chan".
  std::vector<std::string> shown_after(const std::vector<const char*>& lines) {
    // Windows are reset on each call, so two calls in one test compare only what their own lines
    // left.
    reset_windows();
    window_create("%chan", WINDOW_CHANNEL, 0, 0);
    for (const char* line : lines) irc_parse_server_line(line);
    std::vector<std::string> out = lines_of(STATUS_WINDOW_NAME);
    // The prefix keeps channel lines apart from Status lines in one list.
    for (const std::string& line : lines_of("%chan")) out.push_back("%chan: " + line);
    return out;
  }
};

// Each PROP MEMBERKEY line must display exactly as its MODE key line: blanks and one extra colon
// before the value are dropped, and an empty or missing value, or one starting with a control
// byte, clears the key.
TEST_F(Extended, MemberkeyIsTheChannelKeyMode) {
  struct key_case {
    const char* prop;
    const char* mode;
  } cases[] = {
      {":nick!u@h PROP %chan MEMBERKEY :secret", ":nick!u@h MODE %chan +k secret"},
      {":nick!u@h PROP %chan MEMBERKEY :  secret", ":nick!u@h MODE %chan +k secret"},
      {":nick!u@h PROP %chan MEMBERKEY ::secret", ":nick!u@h MODE %chan +k secret"},
      {":nick!u@h PROP %chan MEMBERKEY :", ":nick!u@h MODE %chan -k"},
      {":nick!u@h PROP %chan MEMBERKEY", ":nick!u@h MODE %chan -k"},
      {":nick!u@h PROP %chan MEMBERKEY :\x01x", ":nick!u@h MODE %chan -k"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prop);
    // Comparing two displays rather than fixed text keeps the case independent of how MODE lines
    // are worded.
    EXPECT_EQ(shown_after({c.mode}), shown_after({c.prop}));
  }
}

TEST_F(Extended, PropTopicIsATopicChange) {
  EXPECT_EQ(shown_after({":nick!u@h TOPIC %chan :new topic here"}),
            shown_after({":nick!u@h PROP %chan TOPIC :new topic here"}));
}

// KNOCK adds a reason only for the numeric codes it knows and goes to Status when the channel has
// no window; WHISPER needs both a window and text, and the DATA word or a line without parameters
// shows nothing.
TEST_F(Extended, OtherLinesAndTheirDisplay) {
  struct show_case {
    const char* line;
    std::vector<std::string> shown;
  } cases[] = {
      {":nick!u@h PROP %chan ONJOIN :welcome", {"nick PROP %chan ONJOIN welcome"}},
      {":nick!u@h KNOCK %chan 473", {"%chan: * Knock: nick!u@h (invite only)"}},
      {":nick!u@h KNOCK %chan 471", {"%chan: * Knock: nick!u@h (channel is full)"}},
      {":nick!u@h KNOCK %chan 474", {"%chan: * Knock: nick!u@h (address is banned)"}},
      {":nick!u@h KNOCK %chan 475", {"%chan: * Knock: nick!u@h (need correct key)"}},
      {":nick!u@h KNOCK %chan 556", {"%chan: * Knock: nick!u@h (not authenticated user)"}},
      {":nick!u@h KNOCK %chan 999", {"%chan: * Knock: nick!u@h"}},
      {":nick!u@h KNOCK %gone 473", {"* Knock: nick!u@h (invite only)"}},
      {":nick!u@h WHISPER %chan me :psst there", {"%chan: *nick* whispers: psst there"}},
      {":nick!u@h WHISPER %gone me :psst", {}},   // no window: dropped
      {":nick!u@h WHISPER %chan me", {}},
      {":nick!u@h DATA %chan me :x", {}},
      {":nick!u@h PROP", {}},
      {":nick!u@h KNOCK", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.shown, shown_after({c.line}));
  }
  // Only the start of the EVENT line is fixed; what follows the open parenthesis is not checked.
  std::vector<std::string> event = shown_after({":srv EVENT 0 USER LOGON nick!u@h"});
  ASSERT_EQ(1u, event.size());
  EXPECT_EQ(0u, event[0].find("USER LOGON nick!u@h ("));
}

TEST_F(Extended, WithoutTheExtendedProtocolTheyAreUnknownCommands) {
  // With the bit cleared each word falls back to the raw display: sender nick, command and
  // parameters, the trailing colon removed.
  server_features.feature_bits &= ~static_cast<uint32_t>(SERVER_FEATURE_EXTENDED);
  struct raw_case {
    const char* line;
    const char* shown;
  } cases[] = {
      {":nick!u@h KNOCK %chan 473", "nick KNOCK %chan 473"},
      {":nick!u@h WHISPER %chan me :psst", "nick WHISPER %chan me psst"},
      {":nick!u@h PROP %chan MEMBERKEY :secret", "nick PROP %chan MEMBERKEY secret"},
      {":nick!u@h EVENT 0 USER", "nick EVENT 0 USER"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(std::vector<std::string>{c.shown}, shown_after({c.line}));
  }
}

}  // namespace
