// A key typed into an editbox ends the away state when the option says so: "AWAY" goes to
// the server once, however many keys follow before its answer.
#include <winsock2.h>
#include <gtest/gtest.h>

#include <string>

#include "../irc/channel_fixture.h"
#include "core/options_irc.h"
#include "core/settings.h"
#include "irc/server.h"
#include "remote/editbox_input.h"

namespace {

class AwayKeyTest : public ChannelFixture {};

TEST_F(AwayKeyTest, AKeyEndsTheAwayStateOnceWithTheOption) {
  struct away_case {
    int option, away;
    const char* sent;
  };
  const away_case cases[] = {
      {1, 1, "AWAY\n"},
      {1, 0, ""},
      {0, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.option) + std::to_string(c.away));
    option_set(OPT_CANCEL_AWAY_ON_KEY, c.option);
    server_connection.away = c.away;
    editbox_away_cancel();
    editbox_away_cancel();
    EXPECT_EQ(c.sent, sent());
    EXPECT_EQ(c.option ? 0 : c.away, server_connection.away);
  }
}

}  // namespace
