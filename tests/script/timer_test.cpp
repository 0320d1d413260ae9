// Script timers: /timer and /timers with their forms and messages, $timer, and the
// scheduling of second, millisecond and high-resolution timers on a clock the test sets.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/alias.h"
#include "script/data_fixture.h"
#include "script/timer.h"

namespace {

DWORD fake_now = 0;
SYSTEMTIME fake_time = {};
int connected = 0;
void (*during_clock)() = nullptr;  // runs when the timers read the clock

DWORD fake_clock() {
  if (during_clock) during_clock();
  return fake_now;
}
void fake_local_time(SYSTEMTIME* time) { *time = fake_time; }
int fake_connected(int) { return connected; }

class Timers : public DataFixture {
 protected:
  int (*saved_connected)(int) = nullptr;

  void SetUp() override {
    DataFixture::SetUp();
    fake_now = 100000;
    fake_time = {};
    fake_time.wYear = 2024;
    fake_time.wMonth = 5;
    fake_time.wDay = 1;
    fake_time.wHour = 9;
    connected = 0;
    during_clock = nullptr;
    timer_clock = fake_clock;
    timer_local_time = fake_local_time;
    saved_connected = window_server_connected;
    window_server_connected = fake_connected;
    // Commands that the timers run: evaluated when they run.
    write_file(path("aliases.txt"),
               "bump inc %n\n"
               "who echo -s = running $ctimer\n"
               "stopall timers off\n"
               "stoptwo timer2 off\n"
               "stopself timer1 off\n"
               "count inc %m\n");
    ASSERT_NE(alias_file_load(path("aliases.txt").c_str()), nullptr);
    set_n(0);
  }
  void TearDown() override {
    timer_stop(1);
    timer_stop(2);
    timer_clock = GetTickCount;
    timer_local_time = GetLocalTime;
    window_server_connected = saved_connected;
    during_clock = nullptr;
    DataFixture::TearDown();
  }

  void set_n(int n) { run("/set %n " + std::to_string(n)); }
  int n() { return atoi(value("%n").c_str()); }
  // The one-second tick at `now`.
  void tick_at(DWORD now) {
    fake_now = now;
    timer_fire(nullptr);
  }
  std::string names() {
    std::string out;
    for (script_timer* t = script_timer_list; t; t = t->next) out += std::string(out.empty() ? "" : " ") + t->name;
    return out;
  }
  std::string said(const std::string& line) {
    run(line);
    std::string out;
    for (const std::string& text : status_lines()) out += (out.empty() ? "" : "|") + text;
    return out + errors();
  }
};

TEST_F(Timers, MakeListAndStop) {
  struct row {
    const char* line;
    const char* shown;
  };
  const std::vector<row> rows = {
      {"/timers", "* No active timers"},
      {"/timer", "* No active timers"},
      {"/timer 3 5 bump", "* Timer 1 activated"},
      {"/timer 0 10 who", "* Timer 2 activated"},
      {"/timerfoo 10:30 1 0 bump", "* Timer foo activated"},
      {"/timer1", "* Timer 1 3 time(s) 5s delay bump"},
      {"/timers", "* Active timers:|* Timer 1 3 time(s) 5s delay bump|* Timer 2 10s delay who|"
                  "* Timer foo 10:30 1 time(s) 1ms delay bump"},
      {"/timer9", "* /timer: timer 9 not active"},
      // No name: the smallest free number, which no timer has.
      {"/timer", "* /timer: timer 3 not active"},
      {"/timerx 24:00 1 1 bump", "[* /timer: invalid time]"},
      {"/timerx 10:60 1 1 bump", "[* /timer: invalid time]"},
      {"/timerx 10: 1 1 bump", "[* /timer: invalid time]"},
      {"/timerx many 1 bump", "[* /timer: invalid parameters]"},
      // Counts and delays past 32 bits are refused, not wrapped round.
      {"/timerx 1 99999999999 bump", "[* /timer: number out of range: 99999999999]"},
      {"/timerx 1 -4294967296 bump", "[* /timer: number out of range: -4294967296]"},
      {"/timerx 4294967297 1 bump", "[* /timer: number out of range: 4294967297]"},
      {"/timerx 1.5 2147483648.5 bump", "[* /timer: number out of range: 2147483648.5]"},
      {"/timerx 1 1", "[* /timer: insufficient parameters]"},
      {"/timerx 10:30 1 1", "[* /timer: insufficient parameters]"},
      {"/timer* 1 1 bump", "[* /timer: invalid timer]"},
      {"/timer1 off", "* Timer 1 halted"},
      {"/timer1 off", ""},
      {"/timer 1 1 bump", "* Timer 1 activated"},  // the smallest free number again
      {"/timer -p 1 1 bump", "* Timer 3 activated"},
      {"/timer3 -r", "* Timer 3 resumed"},
      {"/timer3 -p", "* Timer 3 paused"},
      // Stopping a timer made quietly says so when the stop is not quiet.
      {"/.timerq 1 1 bump", ""},
      {"/timerq off", "* Timer q halted"},
      {"/.timerq 1 1 bump", ""},
      {"/.timerq off", ""},
      {"/timer? off", "* 3 timer(s) matching ? halted"},
      {"/timers", "* Active timers:|* Timer foo 10:30 1 time(s) 1ms delay bump"},
      {"/.timer 1 1 bump", ""},
      {"/timers off", "* All timers halted"},
      {"/timers", "* No active timers"},
  };
  for (const row& r : rows) EXPECT_EQ(said(r.line), r.shown) << r.line;
  EXPECT_EQ(script_timer_list, nullptr);
}

TEST_F(Timers, ListOrderAndIdentifiers) {
  for (const char* line : {"/timer5 1 1 bump", "/timer2 1 1 bump", "/timerx 1 1 bump",
                           "/timer10 1 1 bump", "/timer03 1 1 bump", "/timer 0 7 who"})
    ASSERT_EQ(run(line), COMMAND_DONE) << line << errors();
  EXPECT_EQ(names(), "1 2 03 5 x 10");
  EXPECT_EQ(value("$ltimer"), "1");
  connected = 1;
  ASSERT_EQ(run("/timerm 09:45 4 30 bump"), COMMAND_DONE) << errors();
  ASSERT_EQ(run("/timerms -mo 2 250 bump"), COMMAND_DONE) << errors();
  EXPECT_EQ(names(), "1 2 03 5 x 10 m ms");
  struct row {
    const char* text;
    const char* value;
  };
  const std::vector<row> rows = {
      {"$ltimer", "ms"},
      {"$timer(0)", "8"},
      {"$timer(1)", "1"},
      {"$timer(7)", "m"},
      {"$timer(9)", ""},
      {"$timer(3)", "03"},
      {"$timer(X)", "x"},
      {"$timer(1).com", "who"},
      {"$timer(1).reps", "0"},
      {"$timer(1).delay", "7"},
      {"$timer(1).type", "offline"},
      {"$timer(1).secs", "7"},
      {"$timer(1).time", ""},
      {"$timer(1).mmt", "$false"},
      {"$timer(m).type", "online"},
      {"$timer(m).time", "09:45"},
      {"$timer(m).reps", "4"},
      {"$timer(m).secs", "2730"},  // 45 minutes to 09:45, and then the delay
      {"$timer(ms).type", "offline"},
      {"$timer(ms).delay", "250"},
      {"$ctimer", ""},
  };
  for (const row& r : rows) EXPECT_EQ(value(r.text), r.value) << r.text;
  fake_now += 3000;
  EXPECT_EQ(value("$timer(1).secs"), "4");
}

TEST_F(Timers, SecondTimersRunOnTheTick) {
  ASSERT_EQ(run("/timer 3 1 bump"), COMMAND_DONE) << errors();
  tick_at(100999);
  EXPECT_EQ(n(), 0);
  tick_at(101000);
  EXPECT_EQ(n(), 1);
  tick_at(101500);
  EXPECT_EQ(n(), 1);
  tick_at(102002);  // a tick that comes late ...
  EXPECT_EQ(n(), 2);
  window_clear(status, 0, 0);
  tick_at(103001);  // ... does not move the next second: it was due at 103000
  EXPECT_EQ(n(), 3);
  // The last run ends the timer, and it says so.
  EXPECT_EQ(status_lines(), (std::vector<std::string>{"* Timer 1 halted"}));
  EXPECT_EQ(script_timer_list, nullptr);
  tick_at(104000);
  EXPECT_EQ(n(), 3);

  // The command is evaluated at each run; $ctimer names the running timer.
  ASSERT_EQ(run("/timerabc 1 1 who"), COMMAND_DONE) << errors();
  window_clear(status, 0, 0);
  tick_at(105000);
  EXPECT_EQ(status_lines(), (std::vector<std::string>{"= running abc", "* Timer abc halted"}));
  EXPECT_EQ(value("$ctimer"), "");
}

TEST_F(Timers, CatchUpMakesUpMissedRunsAtMostAHundred) {
  ASSERT_EQ(run("/timer -c 0 1 bump"), COMMAND_DONE) << errors();
  ASSERT_EQ(run("/timer 0 1 count"), COMMAND_DONE) << errors();
  tick_at(105000);  // five seconds late
  EXPECT_EQ(n(), 5);
  EXPECT_EQ(value("%m"), "1");  // without catch-up: once
  tick_at(106000);
  EXPECT_EQ(n(), 6);
  tick_at(10000000);  // far behind: at most 100 passes
  EXPECT_EQ(n(), 106);
  ASSERT_EQ(run("/timers off"), COMMAND_DONE);
  // A delay too long for the clock's milliseconds in 32 bits does not come round early.
  ASSERT_EQ(run("/timerlong 0 5000000 bump"), COMMAND_DONE);
  tick_at(10000000 + 705032704u + 1000);
  EXPECT_EQ(n(), 106);
  ASSERT_EQ(run("/timerlong off"), COMMAND_DONE);
  // Without catch-up a late tick runs a timer once.
  ASSERT_EQ(run("/timer1 0 1 bump"), COMMAND_DONE);
  tick_at(10005000);
  EXPECT_EQ(n(), 107);
}

TEST_F(Timers, TimeOfDayAndPause) {
  fake_time.wHour = 10;
  fake_time.wMinute = 29;
  ASSERT_EQ(run("/timer 10:30 1 5 bump"), COMMAND_DONE) << errors();
  ASSERT_EQ(run("/timer 10:30 1 1 bump"), COMMAND_DONE) << errors();
  tick_at(200000);
  EXPECT_EQ(n(), 0);
  // At 10:31 (the minute after) they are due; the delay counts from then.
  fake_time.wMinute = 31;
  tick_at(201000);
  EXPECT_EQ(n(), 0);
  EXPECT_EQ(value("$timer(1).time"), "");
  tick_at(202000);
  EXPECT_EQ(n(), 1);
  tick_at(206000);
  EXPECT_EQ(n(), 2);
  // Later than the minute after: it waits for the next day.
  ASSERT_EQ(run("/timer 11:00 1 1 bump"), COMMAND_DONE) << errors();
  fake_time.wHour = 11;
  fake_time.wMinute = 2;
  tick_at(300000);
  tick_at(400000);
  EXPECT_EQ(n(), 2);
  ASSERT_EQ(run("/timers off"), COMMAND_DONE);

  // A paused timer keeps its place and is passed over; resumed, it counts from then.
  ASSERT_EQ(run("/timer -p 0 1 bump"), COMMAND_DONE) << errors();
  tick_at(500000);
  EXPECT_EQ(n(), 2);
  ASSERT_EQ(run("/timer1 -r"), COMMAND_DONE) << errors();
  tick_at(500500);
  EXPECT_EQ(n(), 2);
  tick_at(501000);
  EXPECT_EQ(n(), 3);
  ASSERT_EQ(run("/timer* -p"), COMMAND_DONE) << errors();
  tick_at(600000);
  EXPECT_EQ(n(), 3);
}

TEST_F(Timers, OfflineTimersOutliveTheConnection) {
  ASSERT_EQ(run("/timer 0 1 bump"), COMMAND_DONE);  // made while not connected: offline
  connected = 1;
  ASSERT_EQ(run("/timer 0 1 bump"), COMMAND_DONE);
  ASSERT_EQ(run("/timer -o 0 1 bump"), COMMAND_DONE);
  EXPECT_EQ(value("$timer(1).type $timer(2).type $timer(3).type"), "offline online offline");
  tick_at(101000);
  EXPECT_EQ(n(), 3);
  // The connection ends (or a new one begins): only the offline timers stay.
  connected = 0;
  timer_stop(3);
  EXPECT_EQ(names(), "1 3");
  tick_at(102000);
  EXPECT_EQ(n(), 5);
  // An online timer that finds no connection at its time ends without running.
  connected = 1;
  ASSERT_EQ(run("/timer2 0 1 bump"), COMMAND_DONE);
  connected = 0;
  tick_at(103000);
  EXPECT_EQ(n(), 7);
  EXPECT_EQ(names(), "1 3");
}

TEST_F(Timers, CommandsThatRemoveTimersDuringTheirRun) {
  ASSERT_EQ(run("/timer 1 1 stoptwo"), COMMAND_DONE);
  ASSERT_EQ(run("/timer 0 1 bump"), COMMAND_DONE);
  ASSERT_EQ(run("/timer 0 1 bump"), COMMAND_DONE);
  tick_at(101000);
  EXPECT_EQ(names(), "3");
  EXPECT_EQ(n(), 1);  // timer 2 went before its turn; timer 3 still ran
  ASSERT_EQ(run("/timers off"), COMMAND_DONE);

  // A timer that stops itself ends after its run, and says so.
  ASSERT_EQ(run("/timer 0 1 stopself"), COMMAND_DONE);
  window_clear(status, 0, 0);
  tick_at(102000);
  EXPECT_EQ(status_lines(), (std::vector<std::string>{"* Timer 1 halted"}));
  EXPECT_EQ(script_timer_list, nullptr);

  // One that stops every timer, itself included.
  for (const char* line : {"/timer 0 1 bump", "/timer 0 1 stopall", "/timer 0 1 bump"})
    ASSERT_EQ(run(line), COMMAND_DONE);
  tick_at(103000);
  EXPECT_EQ(script_timer_list, nullptr);
  EXPECT_EQ(n(), 2);

  // -e runs a timer at once and counts a repetition.
  ASSERT_EQ(run("/timer 2 60 bump"), COMMAND_DONE);
  ASSERT_EQ(run("/timer 0 60 bump"), COMMAND_DONE);
  ASSERT_EQ(run("/timer1 -e"), COMMAND_DONE) << errors();
  EXPECT_EQ(n(), 3);
  EXPECT_EQ(value("$timer(1).reps"), "1");
  EXPECT_EQ(said("/timer* -e"), "* Timer 1 halted|* 2 timer(s) matching * executed");
  EXPECT_EQ(n(), 5);
  EXPECT_EQ(names(), "2");  // timer 1 ran its last time
  // A timer of the same name is replaced.
  ASSERT_EQ(run("/timer2 5 9 who"), COMMAND_DONE);
  EXPECT_EQ(value("$timer(0) $timer(2).com $timer(2).reps"), "1 who 5");
}

TEST_F(Timers, MillisecondTimers) {
  ASSERT_EQ(run("/timer -m 2 50 bump"), COMMAND_DONE) << errors();
  ASSERT_EQ(run("/timer 0 0 bump"), COMMAND_DONE) << errors();  // 0 becomes 1 ms
  script_timer* first = script_timer_list;
  script_timer* second = first->next;
  EXPECT_EQ(first->win_timer_id, TIMER_ID_FIRST);
  EXPECT_EQ(second->win_timer_id, TIMER_ID_FIRST + 1);
  EXPECT_EQ(second->interval, 1);
  EXPECT_EQ(value("$timer(2).delay"), "1");
  ASSERT_EQ(run("/timer2 off"), COMMAND_DONE);  // a 1 ms Windows timer is not left running
  // The one-second tick leaves them alone; their own Windows timers fire them.
  tick_at(100100);
  EXPECT_EQ(n(), 0);
  timer_proc(main_window, WM_TIMER, TIMER_ID_FIRST, 0);
  EXPECT_EQ(n(), 1);
  timer_proc(main_window, WM_TIMER, TIMER_ID_FIRST, 0);  // no time has passed
  EXPECT_EQ(n(), 1);
  fake_now = 100150;
  timer_proc(main_window, WM_TIMER, TIMER_ID_FIRST, 0);
  EXPECT_EQ(n(), 2);
  EXPECT_EQ(script_timer_list, nullptr);  // its last run: its Windows timer went with it
  ASSERT_EQ(run("/timer -m 0 10000 bump"), COMMAND_DONE);
  EXPECT_EQ(script_timer_list->win_timer_id, TIMER_ID_FIRST);  // the free id again
}

TEST_F(Timers, HighResolutionTimersShareOneMultimediaTimer) {
  // Long intervals: the real multimedia timer (every 10 s) does not fire during the test.
  ASSERT_EQ(run("/timer -h 0 20000 bump"), COMMAND_DONE) << errors();
  ASSERT_EQ(run("/timer -h 0 30000 bump"), COMMAND_DONE) << errors();
  ASSERT_NE(script_timer_list->mm_event, 0u);
  EXPECT_EQ(value("$timer(1).mmt"), "$true");
  EXPECT_EQ(script_timer_list->win_timer_id, 0u);

  // The callback posts one message until the main window has handled it.
  InterlockedExchange(&timer_mm_posted, 0);
  MSG message;
  while (PeekMessageA(&message, main_window, TIMER_MM_MESSAGE, TIMER_MM_MESSAGE, PM_REMOVE)) {
  }
  timer_mm_proc(0, 0, 0, 0, 0);
  timer_mm_proc(0, 0, 0, 0, 0);
  int posted = 0;
  while (PeekMessageA(&message, main_window, TIMER_MM_MESSAGE, TIMER_MM_MESSAGE, PM_REMOVE)) posted++;
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(timer_mm_posted, 1);

  // Each timer is due by its own interval.
  fake_now = 130000;
  timer_mm_dispatch();
  EXPECT_EQ(n(), 2);
  fake_now = 150000;
  timer_mm_dispatch();
  EXPECT_EQ(n(), 3);

  // A firing that comes while the dispatch walks the timers is not lost: the flag is
  // cleared before the walk, so that firing posts a new message.
  InterlockedExchange(&timer_mm_posted, 1);
  during_clock = [] { timer_mm_proc(0, 0, 0, 0, 0); };
  fake_now = 160000;
  timer_mm_dispatch();
  during_clock = nullptr;
  EXPECT_EQ(timer_mm_posted, 1);
  EXPECT_TRUE(PeekMessageA(&message, main_window, TIMER_MM_MESSAGE, TIMER_MM_MESSAGE, PM_REMOVE));

  ASSERT_EQ(run("/timers off"), COMMAND_DONE);
  InterlockedExchange(&timer_mm_posted, 0);
}

}  // namespace
