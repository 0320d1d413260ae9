// The IRC options that decide how messages and replies are shown: flash and beep on channel
// and private messages, a beep while reading back in the buffer, private messages outside a
// query, notify nicks in queries of their own, the MOTD skipped, WHOIS replies in the active
// window and the channel key left out of titles.
#include "channel_fixture.h"
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/options_irc.h"
#include "core/settings.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "irc/channel.h"
#include "irc/messages.h"
#include "irc/mode.h"
#include "irc/notify.h"
#include "irc/numerics.h"
#include "ui/msgflash.h"
#include "ui/print_observers.h"

namespace {

// Fixture for the option tests. SetUp copies option rows 1 and 6 back from option_defaults, so an
// option set by one test never carries into the next. It sets the channel prefixes to "#&" so
// "#chan" parses as a channel, and leaves no window active. TearDown stops every flash and frees
// the notify list before the base fixture removes the windows.
class MessageOptions : public ChannelFixture {
 protected:
  // The server's own channel prefix characters, copied here in SetUp and copied back in TearDown
  // so later tests see them unchanged.
  char saved_chantypes_[sizeof server_features.chantypes];
  // The value app_active had before the test. The test that points app_active at a window restores
  // it from here.
  HWND saved_app_active_ = nullptr;

  void SetUp() override {
    ChannelFixture::SetUp();
    memcpy(saved_chantypes_, server_features.chantypes, sizeof saved_chantypes_);
    strcpy(server_features.chantypes, "#&");
    // Only rows 1 and 6 are reset. Options outside these rows keep whatever an earlier test left
    // in them.
    for (int line : {1, 6})
      for (int i = 0; i < OPTION_FIELDS_MAX; i++) option_values[line][i] = option_defaults[line][i];
    // Set after the reset, so the automatic WHOIS of new queries is off here whatever its default
    // is.
    option_set(OPT_QUERY_WHOIS, 0);
    ui_print_observers_register();
    saved_app_active_ = app_active;
    // With no active window, no window counts as the one being looked at unless a test sets
    // active_window itself.
    active_window = nullptr;
  }
  void TearDown() override {
    // Flashes still running on any window are stopped while the window records still exist.
    for (window_rec* rec = window_list; rec; rec = rec->next)
      if (rec->hwnd) msgflash_stop(rec->hwnd);
    notify_list_free();
    memcpy(server_features.chantypes, saved_chantypes_, sizeof saved_chantypes_);
    ChannelFixture::TearDown();
  }
  // Opens a window of the given kind, with QUERY_PRIVATE for queries. It turns on the record's
  // beeping and flashing, so only the global options decide the outcome. Channel windows are also
  // marked joined.
  HWND open(const char* name, int type) {
    HWND window = window_create(name, type, type == WINDOW_QUERY ? QUERY_PRIVATE : 0, 1);
    EXPECT_NE(window, nullptr);
    window_rec* rec = window_find_by_hwnd(window);
    if (rec) {
      rec->beeping = 1;
      rec->flashing = 1;
      if (type == WINDOW_CHANNEL) rec->joined = CHANNEL_STATE_JOINED;
    }
    return window;
  }
};

// One row of the beep and flash table: a server line, the window to open for it, the four option
// values, the expected beep count and whether a flash is expected.
struct alarm_case {
  const char* line;
  const char* window;   // opened first, of the line's kind
  int type;
  int beep_channel, beep_query, flash_channel, flash_query;
  int beeps, flashes;
};

// Each row turns on at most the options of one kind. A channel message answers only to the channel
// options and a private message only to the query options. For example, the row with beep_channel
// and flash_channel both 1 sends a private message to the "nick" query and expects 0 beeps and 0
// flashes.
TEST_F(MessageOptions, ChannelAndQueryMessagesBeepAndFlashAsTheOptionsSay) {
  const std::vector<alarm_case> cases = {
      {":nick!u@h PRIVMSG #chan :hi", "#chan", WINDOW_CHANNEL, 0, 0, 0, 0, 0, 0},
      {":nick!u@h PRIVMSG #chan :hi", "#chan", WINDOW_CHANNEL, 1, 0, 0, 0, 1, 0},
      {":nick!u@h PRIVMSG #chan :hi", "#chan", WINDOW_CHANNEL, 0, 1, 0, 1, 0, 0},
      {":nick!u@h PRIVMSG #chan :hi", "#chan", WINDOW_CHANNEL, 0, 0, 1, 0, 0, 1},
      {":nick!u@h PRIVMSG me :hi", "nick", WINDOW_QUERY, 0, 0, 0, 0, 0, 0},
      {":nick!u@h PRIVMSG me :hi", "nick", WINDOW_QUERY, 0, 1, 0, 0, 1, 0},
      {":nick!u@h PRIVMSG me :hi", "nick", WINDOW_QUERY, 1, 0, 1, 0, 0, 0},
      {":nick!u@h PRIVMSG me :hi", "nick", WINDOW_QUERY, 0, 0, 0, 1, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " " + std::to_string(c.beep_channel) +
                 std::to_string(c.beep_query) + std::to_string(c.flash_channel) +
                 std::to_string(c.flash_query));
    // Windows are reset and reopened for every row, so no state is left from the previous row.
    reset_windows();
    HWND window = open(c.window, c.type);
    option_set(OPT_BEEP_CHANNEL, c.beep_channel);
    option_set(OPT_BEEP_QUERY, c.beep_query);
    option_set(OPT_FLASH_CHANNEL, c.flash_channel);
    option_set(OPT_FLASH_QUERY, c.flash_query);
    // Cleared before every line so each row starts with no beep marked as running.
    beep_running = 0;
    // print_beeps_given is a running total that is never reset, so the test compares the
    // difference across one line.
    int before = print_beeps_given;
    line(c.line);
    EXPECT_EQ(c.beeps, print_beeps_given - before);
    // A flash counts as given when msgflash_find has one for the window. It is stopped afterwards
    // so the next row starts without one.
    EXPECT_EQ(c.flashes, msgflash_find(window) != nullptr ? 1 : 0);
    msgflash_stop(window);
  }
}

// Both channel options are on, but the window is both active_window and app_active, so the message
// produces neither a beep nor a flash.
TEST_F(MessageOptions, TheWindowBeingLookedAtNeitherBeepsNorFlashes) {
  HWND window = open("#chan", WINDOW_CHANNEL);
  option_set(OPT_BEEP_CHANNEL, 1);
  option_set(OPT_FLASH_CHANNEL, 1);
  active_window = window;
  app_active = window;
  int before = print_beeps_given;
  line(":nick!u@h PRIVMSG #chan :hi");
  // Restored right after the line is parsed, before the checks, so the saved handle is back in
  // place for later tests.
  app_active = saved_app_active_;
  EXPECT_EQ(0, print_beeps_given - before);
  EXPECT_EQ(nullptr, msgflash_find(window));
}

TEST_F(MessageOptions, AMessageWhileScrolledBackInTheBufferBeeps) {
  HWND window = open("#chan", WINDOW_CHANNEL);
  window_rec* rec = window_find_by_hwnd(window);
  ASSERT_NE(rec, nullptr);
  // 200 printed lines give the window a non-zero scroll range, which the scrolled-back rows need.
  for (int i = 0; i < 200; i++) window_print(window, ("line " + std::to_string(i)).c_str(), 1);
  struct buffer_case {
    int option, scrolled_back;
    const char* text;
    int beeps;
  };
  const std::vector<buffer_case> cases = {
      {1, 1, ":nick!u@h PRIVMSG #chan :hi", 1},
      {1, 0, ":nick!u@h PRIVMSG #chan :hi", 0},
      {0, 1, ":nick!u@h PRIVMSG #chan :hi", 0},
      // Not a message: a join line does not beep.
      {1, 1, ":other!u@h JOIN :#chan", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.option) + std::to_string(c.scrolled_back) + c.text);
    option_set(OPT_BEEP_IN_BUFFER, c.option);
    // Position 0 is the top of the buffer, which counts as scrolled back. Position scroll_range is
    // the bottom. For row {1, 0, ...} the view sits at the bottom, so no beep is expected even
    // with the option on.
    rec->scroll_pos = c.scrolled_back ? 0 : rec->scroll_range;
    // If scroll_range were 0, position 0 would also be the bottom, and the scrolled-back rows
    // would test nothing.
    ASSERT_TRUE(!c.scrolled_back || rec->scroll_range > 0);
    beep_running = 0;
    int before = print_beeps_given;
    line(c.text);
    EXPECT_EQ(c.beeps, print_beeps_given - before);
  }
}

// With OPT_QUERY_OPEN off no query window opens. The message is shown as "*nick* psst" either in
// the active channel or in Status, depending on OPT_QUERY_TEXT_IN_STATUS, and last_line of the
// other window stays empty.
TEST_F(MessageOptions, PrivateMessagesWithoutAQueryGoToTheActiveWindowOrStatus) {
  option_set(OPT_QUERY_OPEN, 0);
  HWND channel = open("#chan", WINDOW_CHANNEL);
  for (int in_status : {0, 1}) {
    SCOPED_TRACE(in_status);
    window_clear(channel, 0, 0);
    window_clear(status, 0, 0);
    active_window = channel;
    option_set(OPT_QUERY_TEXT_IN_STATUS, in_status);
    line(":nick!u@h PRIVMSG me :psst");
    EXPECT_EQ("*nick* psst", last_line(in_status ? status : channel));
    EXPECT_EQ("", last_line(in_status ? channel : status));
  }
}

// The notify option, the query-open and single-message-window options, whether "nick" is on the
// notify list, and the name of the window expected to show the message.
struct notify_case {
  int option, query_open, single, listed;
  const char* shown_in;
};

TEST_F(MessageOptions, NotifyNicksGetAQueryOfTheirOwn) {
  // Row 1: a listed nick with the option on gets its own "nick" query even with queries off. Row
  // 3: an unlisted nick falls back to the single message window. Row 4: with queries off it falls
  // back to Status. Rows 5 and 6 show the option off giving the usual placement.
  const std::vector<notify_case> cases = {
      {1, 0, 0, 1, "nick"},
      {1, 1, 1, 1, "nick"},
      {1, 1, 1, 0, MESSAGE_WINDOW_NAME},
      {1, 0, 0, 0, STATUS_WINDOW_NAME},
      {0, 0, 0, 1, STATUS_WINDOW_NAME},
      {0, 1, 1, 1, MESSAGE_WINDOW_NAME},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.option) + std::to_string(c.query_open) +
                 std::to_string(c.single) + std::to_string(c.listed));
    reset_windows();
    notify_list_free();
    if (c.listed) {
      ASSERT_NE(nullptr, notify_add("nick"));
    }
    option_set(OPT_NOTIFY_QUERY, c.option);
    option_set(OPT_QUERY_OPEN, c.query_open);
    option_set(OPT_SINGLE_MESSAGE_WINDOW, c.single);
    line(":nick!u@h PRIVMSG me :hello");
    // Status shows the "*nick* text" form. The query and message windows show the "<nick> text"
    // form.
    std::string expected = c.shown_in == std::string(STATUS_WINDOW_NAME) ? "*nick* hello"
                                                                        : "<nick> hello";
    EXPECT_EQ(expected, last_line(c.shown_in));
  }
  // With the message window already open, the notify nick still gets its own window.
  reset_windows();
  notify_list_free();
  ASSERT_NE(nullptr, notify_add("nick"));
  option_set(OPT_NOTIFY_QUERY, 1);
  option_set(OPT_QUERY_OPEN, 1);
  option_set(OPT_SINGLE_MESSAGE_WINDOW, 1);
  // This first message, from an unlisted nick, opens the single message window before the notify
  // nick writes.
  line(":other!u@h PRIVMSG me :first");
  line(":nick!u@h PRIVMSG me :second");
  EXPECT_EQ("<other> first", last_line(MESSAGE_WINDOW_NAME));
  EXPECT_EQ("<nick> second", last_line("nick"));
}

TEST_F(MessageOptions, SkippingTheMotdHidesItsLinesButStillRunsTheConnectActions) {
  // The same MOTD sequence is run with the skip option off and then on. Both pending flags are set
  // before each run.
  for (int skip : {0, 1}) {
    SCOPED_TRACE(skip);
    window_clear(status, 0, 0);
    option_set(OPT_SKIP_MOTD, skip);
    server_connection.connect_actions_pending = 1;
    server_connection.motd_pending = 1;
    line(":srv 375 me :- srv Message of the Day -");
    line(":srv 372 me :- rules");
    line(":srv 376 me :End of /MOTD command.");
    line(":srv 422 me :MOTD File is missing");
    // 421 is no MOTD reply, so it is shown in both runs. This shows the skip hides only the MOTD
    // lines.
    line(":srv 421 me FOO :Unknown command");
    std::vector<std::string> shown = lines_of(status);
    if (skip)
      EXPECT_EQ((std::vector<std::string>{"Unknown command"}), shown);
    else
      EXPECT_EQ((std::vector<std::string>{"- srv Message of the Day -", "- rules",
                                          "End of /MOTD command.", "MOTD File is missing",
                                          "Unknown command"}),
                shown);
    // Both flags end at 0 in both runs. The MOTD end and the missing-MOTD replies clear them
    // whether or not the lines are shown.
    EXPECT_EQ(0, server_connection.connect_actions_pending);
    EXPECT_EQ(0, server_connection.motd_pending);
  }
}

TEST_F(MessageOptions, WhoisRepliesGoToTheActiveWindowWithTheOption) {
  HWND channel = open("#chan", WINDOW_CHANNEL);
  const char* replies[] = {":srv 311 me nick user host.net * :Real Name",
                           ":srv 312 me nick irc.srv :The server",
                           ":srv 319 me nick :@#a", ":srv 318 me nick :End of /WHOIS list."};
  // The four WHOIS replies are shown in the active channel with the option on, and in Status with
  // it off.
  for (int in_active : {0, 1}) {
    SCOPED_TRACE(in_active);
    window_clear(channel, 0, 0);
    window_clear(status, 0, 0);
    option_set(OPT_WHOIS_IN_ACTIVE, in_active);
    active_window = channel;
    for (const char* reply : replies) line(reply);
    // Another reply stays in the Status window.
    line(":srv 251 me :There are 5 users");
    std::vector<std::string> whois = {"nick is user@host.net * Real Name",
                                      "nick using irc.srv The server", "nick on @#a",
                                      "nick End of /WHOIS list."};
    std::vector<std::string> in_channel = lines_of(channel);
    std::vector<std::string> in_status = lines_of(status);
    if (in_active) {
      EXPECT_EQ(whois, in_channel);
      EXPECT_EQ((std::vector<std::string>{"There are 5 users"}), in_status);
    } else {
      EXPECT_TRUE(in_channel.empty());
      whois.push_back("There are 5 users");
      EXPECT_EQ(whois, in_status);
    }
  }
  // No conversation window active: the Status window.
  window_clear(status, 0, 0);
  option_set(OPT_WHOIS_IN_ACTIVE, 1);
  // With the option on but no active window, the reply falls back to Status.
  active_window = nullptr;
  line(":srv 318 me nick :End of /WHOIS list.");
  EXPECT_EQ("nick End of /WHOIS list.", last_line(status));
}

TEST_F(MessageOptions, WhoisNumerics) {
  // Numerics the client treats as WHOIS replies. The second list holds nearby numerics, such as
  // 301, 315, 366 and 401, that must not count.
  for (int n : {307, 311, 312, 313, 314, 317, 318, 319, 330, 369, 671})
    EXPECT_EQ(1, irc_numeric_is_whois(n)) << n;
  for (int n : {1, 301, 315, 321, 366, 372, 376, 401})
    EXPECT_EQ(0, irc_numeric_is_whois(n)) << n;
}

// The MODE change applied to "#chan", the hide option, and a substring the window title must
// contain.
struct key_case {
  const char* mode;       // the MODE change
  int hide;
  const char* shown;      // the modes of the title
};

// Hiding drops only the key argument. The mode letters and the other parameters keep their order,
// so "+lk 10 secret" becomes "[+lk 10]".
TEST_F(MessageOptions, TheChannelKeyIsLeftOutOfTheTitleWhenHidden) {
  const std::vector<key_case> cases = {
      {"+k secret", 0, "[+k secret]"},
      {"+k secret", 1, "[+k]"},
      {"+kl secret 10", 1, "[+kl 10]"},
      {"+kl secret 10", 0, "[+kl secret 10]"},
      {"+lk 10 secret", 0, "[+lk 10 secret]"},
      {"+lk 10 secret", 1, "[+lk 10]"},
      {"+l 10", 1, "[+l 10]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.hide));
    reset_windows();
    HWND window = open("#chan", WINDOW_CHANNEL);
    option_set(OPT_HIDE_CHANNEL_KEY, c.hide);
    line(std::string(":op!u@h MODE #chan ") + c.mode);
    char title[TEXT_MAX] = "";
    GetWindowTextA(window, title, sizeof title);
    // strstr is used because the title holds more than the modes.
    EXPECT_NE(nullptr, strstr(title, c.shown)) << title;
    if (c.hide) {
      // With hiding on, the key must be absent from the whole title, not just from the modes part.
      EXPECT_EQ(nullptr, strstr(title, "secret")) << title;
    }
  }
}

}  // namespace
