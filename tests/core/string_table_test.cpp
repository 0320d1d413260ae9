// The string table, the beeps and the window titles.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "irc/server.h"
#include "ui/titles.h"

// Calls without a caller buffer return storage owned by the table, so the test checks pointers as
// well as text: ids 606, 607 and 608 must come back in three distinct places.
TEST(UtilStringTable, RotatingBuffers) {
  char* first = string_table_get(606);
  char* second = string_table_get(607);
  char* third = string_table_get(608);
  EXPECT_STREQ(first, "[no nick]");
  EXPECT_STREQ(second, " on %s");
  EXPECT_STREQ(third, " (away)");
  EXPECT_NE(first, second);
  EXPECT_NE(second, third);
  EXPECT_NE(first, third);
  // Three texts stay valid together; the fourth call overwrites the first.
  char* fourth = string_table_get(608);
  // Pointer equality, and not just equal text, shows that the fourth call wraps to the first slot;
  // second still reads " on %s", so only the oldest slot was reused.
  EXPECT_EQ(fourth, first);
  EXPECT_STREQ(first, " (away)");
  EXPECT_STREQ(second, " on %s");
}

// With a caller buffer, the function writes into it and returns that same pointer. An id with no
// text, 59999, fills the buffer with zeros, checked over ten bytes. Without a buffer, the missing
// id 59998 yields an empty string.
TEST(UtilStringTable, CallerBufferAndUnknownIds) {
  char buffer[TEXT_MAX];
  // Filling with 'x' makes any byte the call leaves unwritten show up, so a missing terminator
  // would fail the check.
  memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(string_table_get(606, buffer), buffer);
  EXPECT_STREQ(buffer, "[no nick]");

  memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(string_table_get(59999, buffer), buffer);
  for (int i = 0; i < 10; i++) EXPECT_EQ(buffer[i], 0);
  EXPECT_STREQ(string_table_get(59998), "");
}

namespace {

// STATIC is a predefined system class, so no class registration is needed. Without WS_VISIBLE the
// window is never shown, and it has no parent or menu.
HWND make_hidden_window() {
  return CreateWindowExA(0, "STATIC", "", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

// Reads the caption back so tests can compare it with what the title functions set. GetWindowTextA
// cuts longer text at TEXT_MAX and terminates it.
std::string window_title(HWND window) {
  char text[TEXT_MAX];
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// A hidden frame and Status window, with the globals they replace put back afterwards.
class UtilWindows : public ::testing::Test {
 protected:
  // Saves the window handles, the connection record, the network name, the title text, the clock
  // flag and three beep options before swapping in hidden windows. The beep count and run flag are
  // not saved; TearDown zeroes them.
  void SetUp() override {
    saved_main = main_window;
    saved_status = status_window;
    saved_connection = server_connection;
    memcpy(saved_network, network_name, sizeof saved_network);
    memcpy(saved_title, title_text, sizeof saved_title);
    saved_clock = title_clock_shown;
    saved_interval = option_get(OPT_BEEP_INTERVAL);
    saved_sound = option_get(OPT_BEEP_SOUND);
    saved_speaker = option_get(OPT_BEEP_SPEAKER);
    main_window = make_hidden_window();
    status_window = make_hidden_window();
    // ASSERT in SetUp ends the test when a window could not be created, so no test body runs
    // against a null handle.
    ASSERT_NE(main_window, nullptr);
    ASSERT_NE(status_window, nullptr);
  }
  // Kills timer 121 on the frame and zeroes the beep state before destroying the windows, so a run
  // started by one test does not carry into the next. It then restores the saved globals and
  // options.
  void TearDown() override {
    if (main_window) KillTimer(main_window, 121);
    beep_running = 0;
    beep_counter = 0;
    DestroyWindow(main_window);
    DestroyWindow(status_window);
    main_window = saved_main;
    status_window = saved_status;
    server_connection = saved_connection;
    memcpy(network_name, saved_network, sizeof saved_network);
    memcpy(title_text, saved_title, sizeof saved_title);
    title_clock_shown = saved_clock;
    option_set(OPT_BEEP_INTERVAL, saved_interval);
    option_set(OPT_BEEP_SOUND, saved_sound);
    option_set(OPT_BEEP_SPEAKER, saved_speaker);
  }
  HWND saved_main = nullptr, saved_status = nullptr;
  server_connection_rec saved_connection{};
  char saved_network[sizeof network_name] = {};
  char saved_title[TEXT_MAX] = {};
  int saved_clock = 0, saved_interval = 0, saved_sound = 0, saved_speaker = 0;
};

}  // namespace

// main_timer_start(n) sets the count only when no run is going. Each main_timer_beep_tick lowers
// it by one, and the tick that reaches zero clears beep_running. Trace: start 3, start 5 is
// ignored, and ticks give 2, 1 and then 0.
TEST_F(UtilWindows, RepeatedBeepCountsDown) {
  option_set(OPT_BEEP_INTERVAL, 5000);
  option_set(OPT_BEEP_SPEAKER, 1);
  main_timer_start(3);
  EXPECT_EQ(beep_running, 1);
  EXPECT_EQ(beep_counter, 3);
  main_timer_start(5);  // already running: the count stays
  EXPECT_EQ(beep_counter, 3);
  main_timer_beep_tick();
  main_timer_beep_tick();
  EXPECT_EQ(beep_counter, 1);
  EXPECT_EQ(beep_running, 1);
  main_timer_beep_tick();
  EXPECT_EQ(beep_counter, 0);
  EXPECT_EQ(beep_running, 0);
  // The timer is gone: a new run can start.
  main_timer_start(2);
  EXPECT_EQ(beep_counter, 2);
  EXPECT_EQ(beep_running, 1);
}

// There is nothing to observe, so the test passes as long as both speaker settings and both
// arguments return without blocking or crashing.
TEST_F(UtilWindows, BeepsPlayWithEitherSetting) {
  // Each path returns at once; the sound from memory is asynchronous.
  option_set(OPT_BEEP_SPEAKER, 0);
  option_set(OPT_BEEP_SOUND, 1);
  sound_beep(1);
  sound_beep(0);
  option_set(OPT_BEEP_SPEAKER, 1);
  sound_beep(1);
  SUCCEED();
}

// With an empty title_text the frame shows only the program name. Otherwise a space and the text
// follow, with bold, colour (with its "4,5" digits) and plain codes removed. The same result is
// left in buffer.
TEST_F(UtilWindows, MainTitle) {
  char buffer[TEXT_MAX], work[TEXT_MAX];
  title_text[0] = 0;
  main_title_set(buffer, work);
  EXPECT_EQ(window_title(main_window), "Varn32");
  // The literal is split after \x03 because a hex escape takes every following hex digit, so
  // "\x034" would be read as one character.
  str_copy(title_text, "\x02Hello\x02 \x03" "4,5there\x0f", sizeof title_text);
  main_title_set(buffer, work);
  EXPECT_EQ(window_title(main_window), "Varn32 Hello there");
  EXPECT_STREQ(buffer, "Varn32 Hello there");
}

// Not connected gives "Status". Connected gives the nick, then the network if set, " (away)", " on
// server:port" and "(HH:MM)" when the clock is shown. With argument 0 the nick is replaced by "[no
// nick]", id 606 above.
TEST_F(UtilWindows, StatusTitle) {
  // Zeroing the record leaves connected at 0, which yields the bare "Status" title.
  server_connection = {};
  status_title_set(1);
  EXPECT_EQ(window_title(status_window), "Status");

  server_connection.connected = 1;
  str_copy(server_connection.nick[0], "me", sizeof server_connection.nick[0]);
  str_copy(server_connection.nick[1], "me_", sizeof server_connection.nick[1]);
  str_copy(server_connection.server_name, "irc.example.org", sizeof server_connection.server_name);
  server_connection.server_port = 6667;
  network_name[0] = 0;
  title_clock_shown = 0;
  status_title_set(1);
  EXPECT_EQ(window_title(status_window), "Status: me on irc.example.org:6667");

  // nick_index 1 selects "me_" from nick[1], and the clock 1:5 is printed with two digits each, as
  // "(01:05)".
  server_connection.nick_index = 1;
  server_connection.away = 1;
  str_copy(network_name, "ExampleNet", sizeof network_name);
  title_clock_shown = 1;
  title_clock_hours = 1;
  title_clock_minutes = 5;
  status_title_set(1);
  EXPECT_EQ(window_title(status_window), "Status: me_ ExampleNet (away) on irc.example.org:6667 (01:05)");
  status_title_set(0);
  EXPECT_EQ(window_title(status_window), "Status: [no nick] ExampleNet (away) on irc.example.org:6667 (01:05)");
}
