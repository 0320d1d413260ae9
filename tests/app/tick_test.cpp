// The one-second tick: its guard, the timed lists, the title clock and the countdowns.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/tick.h"
#include "commands/ctcp.h"
#include "core/app.h"
#include "core/line_list.h"
#include "core/settings.h"
#include "core/window_rec.h"
#include "core/window_fixture.h"
#include "dcc/chat.h"
#include "dcc/dcc_common.h"
#include "dcc/dcc_options.h"
#include "dcc/dcc_server.h"
#include "irc/channel.h"
#include "irc/ial.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "script/autoop.h"
#include "script/autovoice.h"
#include "ui/msgflash.h"
#include "ui/online_timer.h"
#include "ui/switchbar.h"
#include "ui/window.h"

namespace {

// Returned by is_connected; tests set it to 0 so the tick acts as if offline and closing channel
// windows sends no PART.
int connected;
// Every line record_send receives, in order.
std::vector<std::string> sent;
bool tick_from_send;   // a send that runs a tick itself (the nested tick)
// The time fake_clock returns; SetUp starts it at 100000.
time_t clock_now;
// One entry for each IDCANCEL command a test dialog receives.
std::vector<int> cancels;

int is_connected(int) { return connected; }
// Installed as window_server_send. It checks that each line's tag is 1 and, when tick_from_send is
// set, calls timer_tick from inside the send, which is how the guard test gets a tick within a
// tick.
int record_send(const char* text, int tag) {
  sent.push_back(text);
  EXPECT_EQ(tag, 1) << text;   // lines of the tick are automatic
  if (tick_from_send) timer_tick();
  return 1;
}
// Shaped like time() so that TearDown can put the library function back in tick_clock.
time_t fake_clock(time_t* out) {
  if (out) *out = clock_now;
  return clock_now;
}

LRESULT CALLBACK dialog_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND && LOWORD(wparam) == IDCANCEL) cancels.push_back(1);
  return DefWindowProcA(window, message, wparam, lparam);
}

// Registers the class once per process through the static flag and returns a 10x10 hidden popup
// with no parent; callers destroy it.
HWND make_dialog() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA cls = {};
    cls.lpfnWndProc = dialog_proc;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.lpszClassName = "VarnTickDialog";
    RegisterClassA(&cls);
    registered = true;
  }
  return CreateWindowExA(0, "VarnTickDialog", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

// SetUp points the server seams and tick_clock at the fakes and makes the own nick me at index 0,
// which the channel helper's entries refer to. TearDown empties the three timed lists, clears the
// title clock and countdowns, and restores the nick.
class TickTest : public MdiFixture {
 protected:
  char saved_nick[100] = {};
  int saved_index = 0;

  void SetUp() override {
    MdiFixture::SetUp();
    connected = 1;
    sent.clear();
    cancels.clear();
    tick_from_send = false;
    clock_now = 100000;
    window_server_connected = is_connected;
    window_server_send = record_send;
    tick_clock = fake_clock;
    // Saved before the own nick is overwritten, together with the nick index.
    memcpy(saved_nick, server_connection.nick[0], sizeof saved_nick);
    saved_index = server_connection.nick_index;
    strcpy(server_connection.nick[0], "me");
    server_connection.nick_index = 0;
  }
  void TearDown() override {
    connected = 0;   // closing the channel windows sends no PART
    // Freed before the windows close, so no entry outlives this test.
    for (line_list** list : {&unban_timer_list, &mode_delay_list, &ctcp_throttle_list}) {
      line_list_free(*list);
      *list = nullptr;
    }
    title_clock_shown = 0;
    title_clock_hours = title_clock_minutes = title_clock_seconds = 0;
    title_clock_last = 0;
    for (tick_dialog_countdown& countdown : dialog_countdowns) countdown = {};
    dcc_server_restart_countdown = 0;
    online_timer_dialog = nullptr;
    // The library clock again, so code outside these tests reads real time.
    tick_clock = time;
    memcpy(server_connection.nick[0], saved_nick, sizeof saved_nick);
    server_connection.nick_index = saved_index;
    MdiFixture::TearDown();
  }

  // A channel window with members; `own` is the user's own entry ("@me" or "me").
  window_rec* channel(const char* name, const char* own) {
    HWND window = window_create(name, WINDOW_CHANNEL, 0, 0);
    EXPECT_NE(window, nullptr);
    window_rec* rec = window_find_by_hwnd(window);
    // carol is kept with a + prefix, so lookups by bare nick have to match past it.
    for (const char* nick : {own, "bob", "+carol"}) EXPECT_NE(nullptr, channel_nick_add(rec, nick));
    return rec;
  }
  // The end of one round of a table: the unbans dropped, every window closed.
  void close_round() {
    // Unbans are dropped first so a leftover entry cannot act on the next round's window of the
    // same name. The connection is off while windows close so no PART is sent, and pump lets the
    // closes finish.
    line_list_free(unban_timer_list);
    unban_timer_list = nullptr;
    connected = 0;
    window_close_all();
    pump();
    connected = 1;
  }
  static line_list* add(line_list* list, const char* text, int seconds, int kind = 0) {
    list = line_list_insert(list, text, LINE_APPEND, seconds);
    // The head's prev is taken as the node just appended, so w3 sets the kind on the new entry;
    // its seconds go in its tag.
    list->prev->w3 = kind;
    return list;
  }
};

}  // namespace

// ---------------------------------------------------------------- guard

TEST_F(TickTest, NestedTickDoesNothing) {
  channel("#c", "@me");
  unban_timer_list = add(unban_timer_list, "#c *!*@one", 1);
  unban_timer_list = add(unban_timer_list, "#c *!*@two", 5);
  // Two unbans: the 1-second one expires and sends its MODE, and that send runs a second tick.
  long before = tick_count;
  tick_from_send = true;   // the MODE line's send runs a tick while this one runs
  timer_tick();
  EXPECT_EQ(tick_count, before + 1);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_NE(unban_timer_list, nullptr);
  // The 5-second entry went down to 4, so the nested tick neither counted nor aged the list, and
  // tick_running is cleared again when the outer tick ends.
  EXPECT_EQ(unban_timer_list->tag, 4);   // counted once, not twice
  EXPECT_EQ(tick_running, 0);
  tick_from_send = false;
  timer_tick();
  EXPECT_EQ(tick_count, before + 2);
}

// ---------------------------------------------------------------- timed modes

TEST_F(TickTest, UnbanEntries) {
  struct Case {
    const char* window;   // the channel window that exists, or NULL
    const char* own;      // the user's own nick list entry
    const char* entry;
    int seconds;
    const char* expected;   // the line sent, or "" for none
    int left;               // seconds left afterwards, or -1 when the entry is gone
  } cases[] = {
      {"#c", "@me", "#c *!*@bad.host", 1, "MODE #c -b *!*@bad.host\n", -1},
      {nullptr, "@me", "#gone *!*@x", 1, "", -1},    // window closed: dropped silently
      {"#c", "me", "#c *!*@x", 1, "", -1},           // not an operator
      {"#c", "+me", "#c *!*@x", 1, "", -1},
      {"#c", "@me", "#c *!*@x", 3, "", 2},
      {"#c", "@me", "malformed", 1, "", -1},
  };
  // Each round makes its own window, if any, and its own list. At 1 second an entry expires, and
  // MODE -b goes out only if the own entry carries @. Without @, without the window, or for a
  // malformed entry, the entry is dropped with nothing sent. A 3-second entry just goes to 2.
  for (const Case& c : cases) {
    sent.clear();
    if (c.window) channel(c.window, c.own);
    unban_timer_list = add(nullptr, c.entry, c.seconds);
    timer_tick();
    if (c.expected[0]) {
      ASSERT_EQ(sent.size(), 1u) << c.entry;
      EXPECT_EQ(sent[0], c.expected);
    } else {
      EXPECT_TRUE(sent.empty()) << c.entry;
    }
    if (c.left < 0) {
      EXPECT_EQ(unban_timer_list, nullptr) << c.entry;
    } else {
      ASSERT_NE(unban_timer_list, nullptr);
      EXPECT_EQ(unban_timer_list->tag, c.left);
    }
    close_round();
  }
}

TEST_F(TickTest, OwnerPrefixesAboveOpCountAsOperator) {
  server_features_rec saved = server_features;
  // A PREFIX token with ~ and & above @ and % below it. The table is rebuilt so ranks follow the
  // token: & counts as operator and % does not.
  irc_parse_isupport_token("PREFIX=(qaohv)~&@%+");
  prefix_table_build();
  channel("#c", "&me");
  unban_timer_list = add(nullptr, "#c *!*@x", 1);
  timer_tick();
  EXPECT_EQ(sent.size(), 1u);
  connected = 0;
  window_close_all();
  pump();
  connected = 1;
  sent.clear();
  channel("#h", "%me");   // a half-op ranks below op
  unban_timer_list = add(nullptr, "#h *!*@x", 1);
  timer_tick();
  EXPECT_TRUE(sent.empty());
  server_features = saved;
}

TEST_F(TickTest, OwnUserModeACountsAsOperatorOnServersWithFlag8) {
  server_features_rec saved = server_features;
  char saved_modes[sizeof server_connection.user_modes];
  strcpy(saved_modes, server_connection.user_modes);
  struct mode_case {
    uint32_t bits;
    const char* user_modes;
    size_t sent;
  } cases[] = {
      {SERVER_FEATURE_LIST_MASK, "[+a]", 1},
      {SERVER_FEATURE_LIST_MASK, "[+iA]", 1},
      {SERVER_FEATURE_LIST_MASK, "[+i]", 0},
      {0, "[+a]", 0},
  };
  // With SERVER_FEATURE_LIST_MASK set, an a or A in the own user modes lets the unban go even
  // though the own channel entry has no prefix; without that bit, +a gives nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user_modes);
    server_features.feature_bits = c.bits;
    strcpy(server_connection.user_modes, c.user_modes);
    channel("#a", "me");
    sent.clear();
    unban_timer_list = add(nullptr, "#a *!*@x", 1);
    timer_tick();
    EXPECT_EQ(c.sent, sent.size());
    close_round();
  }
  strcpy(server_connection.user_modes, saved_modes);
  server_features = saved;
}

TEST_F(TickTest, DelayedModes) {
  channel("#c", "@me");
  // Kind 1 sends +v, and kinds 0 and 2 send +o. The nick is sent as the entry spells it, BOB still
  // finding bob, and each entry is removed whether or not a line was sent.
  struct Case {
    const char* entry;
    int kind;
    const char* expected;
  } cases[] = {
      {"#c bob", 1, "MODE #c +v bob\n"},
      {"#c carol", 0, "MODE #c +o carol\n"},   // a member with a prefix is still there
      {"#c BOB", 2, "MODE #c +o BOB\n"},
      {"#c dave", 1, ""},                      // left the channel: nothing
      {"#other bob", 1, ""},                   // no such channel window
  };
  for (const Case& c : cases) {
    sent.clear();
    mode_delay_list = add(nullptr, c.entry, 1, c.kind);
    timer_tick();
    if (c.expected[0]) {
      ASSERT_EQ(sent.size(), 1u) << c.entry;
      EXPECT_EQ(sent[0], c.expected);
    } else {
      EXPECT_TRUE(sent.empty()) << c.entry;
    }
    EXPECT_EQ(mode_delay_list, nullptr) << c.entry;
  }
}

// While offline both lists keep their seconds. After reconnecting, the 1-second voice goes on the
// first tick and the 2-second unban on the second.
TEST_F(TickTest, WithoutConnectionTimedModesKeepTheirSeconds) {
  channel("#c", "@me");
  connected = 0;
  unban_timer_list = add(nullptr, "#c *!*@x", 2);
  mode_delay_list = add(nullptr, "#c bob", 1, 1);
  for (int i = 0; i < 5; i++) timer_tick();
  EXPECT_TRUE(sent.empty());
  ASSERT_NE(unban_timer_list, nullptr);
  EXPECT_EQ(unban_timer_list->tag, 2);
  ASSERT_NE(mode_delay_list, nullptr);
  EXPECT_EQ(mode_delay_list->tag, 1);
  connected = 1;
  timer_tick();
  EXPECT_EQ(sent.size(), 1u);   // the delayed voice
  timer_tick();
  EXPECT_EQ(sent.size(), 2u);   // then the unban
}

// Tag and w2 both drop by one each tick, even offline. w2 stops at 0, and the entry is removed on
// the tick after its tag reaches 1, so a tag of 10 lasts ten ticks.
TEST_F(TickTest, CtcpThrottleAgesEvenWithoutConnection) {
  connected = 0;
  ctcp_throttle_list = line_list_insert(nullptr, "user@host", LINE_APPEND, 10);
  ctcp_throttle_list->w2 = 5;
  timer_tick();
  EXPECT_EQ(ctcp_throttle_list->w2, 4);
  EXPECT_EQ(ctcp_throttle_list->tag, 9);
  for (int i = 0; i < 8; i++) timer_tick();
  ASSERT_NE(ctcp_throttle_list, nullptr);
  EXPECT_EQ(ctcp_throttle_list->w2, 0);   // never below 0
  EXPECT_EQ(ctcp_throttle_list->tag, 1);
  timer_tick();
  EXPECT_EQ(ctcp_throttle_list, nullptr);
}

// ---------------------------------------------------------------- title clock

TEST_F(TickTest, TitleClockAdvances) {
  // The clock adds now - last when that is 1 to 10 seconds, and 1 in every other case: a zero last
  // (the first tick), a gap of 0, a clock set back, or a long suspend. Seconds and minutes carry
  // at 60, so 0:59:59 plus 2 gives 1:00:01.
  struct Case {
    int h, m, s;
    time_t last, now;
    int eh, em, es;
  } cases[] = {
      {0, 0, 0, 1000, 1001, 0, 0, 1},
      {0, 0, 0, 1000, 1005, 0, 0, 5},
      {0, 0, 0, 1000, 1010, 0, 0, 10},
      {0, 0, 0, 1000, 1011, 0, 0, 1},
      {0, 0, 0, 1000, 1000 + 3600, 0, 0, 1},   // suspended for an hour: one second
      {0, 0, 0, 1000, 990, 0, 0, 1},           // clock set back
      {0, 0, 0, 1000, 1000, 0, 0, 1},
      {0, 0, 0, 0, 5000, 0, 0, 1},             // the first tick
      {0, 0, 59, 1000, 1001, 0, 1, 0},
      {0, 59, 59, 1000, 1002, 1, 0, 1},
      {-1, 0, 0, 1000, 1001, 0, 0, 0},         // a negative value resets all three
      {0, -5, 3, 1000, 1001, 0, 0, 0},
  };
  title_clock_shown = 1;
  for (const Case& c : cases) {
    // Any negative field resets all three to zero, and that tick adds nothing.
    title_clock_hours = c.h;
    title_clock_minutes = c.m;
    title_clock_seconds = c.s;
    title_clock_last = c.last;
    clock_now = c.now;
    timer_tick();
    EXPECT_EQ(title_clock_hours, c.eh) << c.h << ":" << c.m << ":" << c.s << " " << c.now;
    EXPECT_EQ(title_clock_minutes, c.em) << c.h << ":" << c.m << ":" << c.s << " " << c.now;
    EXPECT_EQ(title_clock_seconds, c.es) << c.h << ":" << c.m << ":" << c.s << " " << c.now;
  }
}

// With the clock not shown the seconds stay at 7; shown but offline, they stay too.
TEST_F(TickTest, TitleClockHiddenOrOfflineStandsStill) {
  title_clock_seconds = 7;
  title_clock_last = clock_now - 1;
  timer_tick();
  EXPECT_EQ(title_clock_seconds, 7);
  title_clock_shown = 1;
  connected = 0;
  timer_tick();
  EXPECT_EQ(title_clock_seconds, 7);
}

TEST_F(TickTest, OnlineTimerDialogShowsTheCounter) {
  HWND dialog = make_dialog();
  // A child with id 225, the control the tick writes the counter into.
  HWND counter = CreateWindowExA(0, "static", "", WS_CHILD, 0, 0, 10, 10, dialog,
                                 reinterpret_cast<HMENU>(225), GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(counter, nullptr);
  online_timer_dialog = dialog;
  title_clock_shown = 1;
  title_clock_hours = 2;
  title_clock_minutes = 5;
  title_clock_seconds = 8;
  title_clock_last = clock_now - 1;
  timer_tick();
  char text[40] = {};
  GetDlgItemTextA(dialog, 225, text, sizeof text);
  // 2:05:08 advanced by one second, each field written as two digits.
  EXPECT_STREQ(text, "02:05:09");
  DestroyWindow(dialog);
}

// ---------------------------------------------------------------- countdowns

TEST_F(TickTest, DialogCountdownsCancelTheirDialog) {
  HWND dialog = make_dialog();
  HWND gone = make_dialog();
  DestroyWindow(gone);
  // Each countdown pairs seconds with a dialog; the second one's dialog is already destroyed.
  dialog_countdowns[0] = {2, dialog};
  dialog_countdowns[1] = {1, gone};
  timer_tick();
  pump();
  EXPECT_TRUE(cancels.empty());
  EXPECT_EQ(dialog_countdowns[0].seconds, 1);
  // At 0 the destroyed dialog is only forgotten, and no cancel reached the record.
  EXPECT_EQ(dialog_countdowns[1].seconds, 0);
  EXPECT_EQ(dialog_countdowns[1].dialog, nullptr);
  timer_tick();
  pump();
  // The live dialog reached 0 on the second tick and got one IDCANCEL. Its handle is then cleared,
  // so the third tick sends nothing more.
  EXPECT_EQ(cancels.size(), 1u);
  EXPECT_EQ(dialog_countdowns[0].dialog, nullptr);
  timer_tick();
  pump();
  EXPECT_EQ(cancels.size(), 1u);
  DestroyWindow(dialog);
}

// Counts down one per tick and stays at 0.
TEST_F(TickTest, DccServerRestartCountsDownToZero) {
  dcc_server_restart_countdown = 2;
  timer_tick();
  EXPECT_EQ(dcc_server_restart_countdown, 1);
  timer_tick();
  EXPECT_EQ(dcc_server_restart_countdown, 0);
  timer_tick();
  EXPECT_EQ(dcc_server_restart_countdown, 0);
}

TEST_F(TickTest, DccIgnoreTurnedOffComesBackOnAfterItsMinutes) {
  const dcc_settings_rec saved = dcc_settings;
  struct Case {
    int back, minutes, ticks, on_after;
  };
  // A minutes setting of 1 needs 60 ticks with ignore off, and 0 is treated as five minutes, 300
  // ticks. With OPT_DCC_IGNORE_BACK off, ignore stays off.
  const Case cases[] = {
      {1, 1, 59, 0}, {1, 1, 60, 1},   // one minute: on at the sixtieth second
      {1, 0, 299, 0}, {1, 0, 300, 1},   // no minutes set: five
      {0, 1, 120, 0},                 // the switch off: it stays off
  };
  for (const Case& c : cases) {
    option_set(OPT_DCC_IGNORE_BACK, c.back);
    option_set(OPT_DCC_IGNORE_BACK_MINUTES, c.minutes);
    dcc_settings.ignore_on = 1;
    timer_tick();   // on: nothing is counted
    // Each case's count starts after the tick above, so the cases do not add to each other's
    // ticks.
    dcc_settings.ignore_on = 0;
    for (int i = 0; i < c.ticks; i++) timer_tick();
    EXPECT_EQ(dcc_settings.ignore_on, c.on_after) << c.minutes << " " << c.ticks;
  }
  option_set(OPT_DCC_IGNORE_BACK, 0);
  option_set(OPT_DCC_IGNORE_BACK_MINUTES, 0);
  dcc_settings = saved;
}

TEST_F(TickTest, ButtonFlashingStartsFromTheTick) {
  int saved = switchbar_blink_icons;
  switchbar_blink_icons = 1;
  window_rec* rec = channel("#flash", "@me");
  timer_tick();
  EXPECT_EQ(button_flash_running, 0);   // nothing to flash yet
  rec->activity = 1;
  timer_tick();
  EXPECT_EQ(button_flash_running, 1);
  // Kills timer 140 on main_window and clears the flag so the flash does not run into later tests.
  KillTimer(main_window, 140);
  button_flash_running = 0;
  switchbar_blink_icons = saved;
}

// ---------------------------------------------------------------- file-server idle

TEST(FserveIdle, WarningOnceFromLimitLess30) {
  // The warning comes once the idle time reaches the limit less 30, only when the limit is above
  // 30, the session is connected and it was not yet warned. Past the limit the result is a close,
  // so with 120 the warning starts at 90 and the close at 121.
  struct Case {
    long idle, limit;
    int connected, warned, expected;
  } cases[] = {
      {89, 120, 1, 0, FSERVE_IDLE_NONE},
      {90, 120, 1, 0, FSERVE_IDLE_WARN},
      {93, 120, 1, 0, FSERVE_IDLE_WARN},   // a tick came late: the warning is still given
      {93, 120, 1, 1, FSERVE_IDLE_NONE},   // only once
      {90, 120, 0, 0, FSERVE_IDLE_NONE},   // not connected
      {120, 120, 1, 1, FSERVE_IDLE_NONE},
      {121, 120, 1, 1, FSERVE_IDLE_CLOSE},
      {125, 120, 1, 0, FSERVE_IDLE_CLOSE},  // past the limit: closed, not warned
      {0, 20, 1, 0, FSERVE_IDLE_NONE},      // limits of 30 or less get no warning
      {20, 20, 1, 0, FSERVE_IDLE_NONE},
      {21, 20, 1, 0, FSERVE_IDLE_CLOSE},
      {0, 30, 1, 0, FSERVE_IDLE_NONE},
      {1, 31, 1, 0, FSERVE_IDLE_WARN},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fserve_idle_action(c.idle, c.limit, c.connected, c.warned), c.expected)
        << c.idle << "/" << c.limit << " connected " << c.connected << " warned " << c.warned;
  // With a limit of 20 seconds the session is closed without a warning.
  for (long idle = 0; idle <= 20; idle++)
    EXPECT_EQ(fserve_idle_action(idle, 20, 1, 0), FSERVE_IDLE_NONE) << idle;
}

// Op is tried before voice, and only when OPT_AUTOOP is on. An entry is a mask, optionally
// followed by a comma list of channels that must include this one, and nothing is sent unless the
// own entry is an operator.
TEST_F(TickTest, AJoinedUserOnTheAutoOpOrVoiceListsGetsItsModeAtOnceOrAfterARandomDelay) {
  struct Case {
    const char* own;        // the user's own entry in the channel
    const char* op_entry;   // the auto-op list's entry (empty: none)
    int op_on;
    const char* voice_entry;
    int voice_on;
    const char* address;
    const char* expected;   // the line sent at once; empty: none
  } cases[] = {
      {"@me", "bob!*@*.example", 1, "", 1, "bob!u@h.example", "MODE #c +o bob\n"},
      {"@me", "", 1, "bob!*@*", 1, "bob!u@h.example", "MODE #c +v bob\n"},
      {"@me", "bob!*@*", 1, "bob!*@*", 1, "bob!u@h", "MODE #c +o bob\n"},   // op comes first
      {"@me", "bob!*@*", 0, "bob!*@*", 1, "bob!u@h", "MODE #c +v bob\n"},   // auto-op off
      {"@me", "bob!*@*", 0, "", 1, "bob!u@h", ""},
      {"@me", "bob!*@*,#other", 1, "", 1, "bob!u@h", ""},                 // another channel
      {"@me", "bob!*@*,#other,#c", 1, "", 1, "bob!u@h", "MODE #c +o bob\n"},
      {"@me", "bob!*@elsewhere", 1, "", 1, "bob!u@h", ""},
      {"me", "bob!*@*", 1, "bob!*@*", 1, "bob!u@h", ""},                    // not an operator
  };
  int saved_op = option_get(OPT_AUTOOP), saved_voice = option_get(OPT_AUTOVOICE);
  int saved_delay = option_get(OPT_RANDOM_MODE_DELAY);
  // Each case runs twice: at once, and with the random mode delay. With the delay nothing is sent
  // at join, and the channel and nick wait in mode_delay_list with 1 to AUTOOP_DELAY_MOST seconds.
  for (int delay = 0; delay <= 1; delay++) {
    option_set(OPT_RANDOM_MODE_DELAY, delay);
    for (const Case& c : cases) {
      std::string label = std::string(c.own) + " " + c.op_entry + " " + c.voice_entry +
                          (delay ? " delayed" : "");
      window_rec* rec = channel("#c", c.own);
      autoop_list = c.op_entry[0] ? line_list_insert(nullptr, c.op_entry, LINE_APPEND, 0) : nullptr;
      autovoice_list =
          c.voice_entry[0] ? line_list_insert(nullptr, c.voice_entry, LINE_APPEND, 0) : nullptr;
      option_set(OPT_AUTOOP, c.op_on);
      option_set(OPT_AUTOVOICE, c.voice_on);
      sent.clear();
      autoop_on_join(rec, "bob", c.address);
      if (!delay) {
        if (c.expected[0]) {
          ASSERT_EQ(sent.size(), 1u) << label;
          EXPECT_EQ(sent[0], c.expected) << label;
        } else {
          EXPECT_TRUE(sent.empty()) << label;
        }
        EXPECT_EQ(mode_delay_list, nullptr) << label;
      } else {
        EXPECT_TRUE(sent.empty()) << label;
        if (c.expected[0]) {
          // Waits 1 to 10 seconds in the delayed modes, then the tick sends it.
          ASSERT_NE(mode_delay_list, nullptr) << label;
          EXPECT_STREQ(mode_delay_list->text, "#c bob") << label;
          EXPECT_GE(mode_delay_list->tag, 1) << label;
          EXPECT_LE(mode_delay_list->tag, AUTOOP_DELAY_MOST) << label;
          // Ticks at most AUTOOP_DELAY_MOST times, stopping at the first line sent.
          for (int i = 0; i < AUTOOP_DELAY_MOST && sent.empty(); i++) timer_tick();
          ASSERT_EQ(sent.size(), 1u) << label;
          EXPECT_EQ(sent[0], c.expected) << label;
        }
        EXPECT_EQ(mode_delay_list, nullptr) << label;
      }
      line_list_free(autoop_list);
      line_list_free(autovoice_list);
      autoop_list = autovoice_list = nullptr;
      // Emptied even though the checks expect it empty, so a failed case leaves nothing for the
      // next.
      line_list_free(mode_delay_list);
      mode_delay_list = nullptr;
      close_round();
    }
  }
  option_set(OPT_AUTOOP, saved_op);
  option_set(OPT_AUTOVOICE, saved_voice);
  option_set(OPT_RANDOM_MODE_DELAY, saved_delay);
}
