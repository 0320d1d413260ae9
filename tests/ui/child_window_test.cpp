// The MDI child window procedure: keys, scrolling, activation, events, list boxes.
#include <gtest/gtest.h>
#include <richedit.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/frame.h"
#include "core/app.h"
#include "core/script_events.h"
#include "core/settings.h"
#include "core/window_rec.h"
#include "core/window_fixture.h"
#include "core/window_text.h"
#include "irc/server.h"
#include "remote/editbox_input.h"
#include "script/command.h"
#include "ui/child_window.h"
#include "ui/window.h"

namespace {

// One snapshot per call of the event hook: the name, code and pass the caller passed, plus the
// globals the window procedure sets around a raise (event window, key code, character, repeat
// count, halt flag). They are captured at that moment because the key values are cleared once the
// raise returns.
struct raised_event {
  std::string name;
  int code;
  int pass;
  HWND window;
  int key, character, repeat, halt;
};

// Filled by record_event in call order and cleared in SetUp, so each test sees only the events its
// own steps raised.
std::vector<raised_event> raised;
// Each call of the editbox enter hook as (window, mode): Enter gives mode 1 and a pasted block
// gives mode 0.
std::vector<std::pair<HWND, int>> submitted;
// Low word of every WM_COMMAND the frame receives while frame_recorder is installed, repeats
// included.
std::vector<int> frame_commands;
// The frame's procedure from before subclassing. TearDown puts it back only when it is set, then
// resets it so the next test starts with an unhooked frame.
WNDPROC frame_old_proc;

// Installed as window_event_raise. It never runs a script and always returns 1.
int record_event(irc_message*, const char* name, int code, int pass) {
  raised.push_back({name, code, pass, event_window, key_event_code, key_event_char,
                    key_event_repeat, event_halt_flag});
  return 1;
}
// Installed as editbox_hooks.enter. It only records the call and returns 0.
int record_submit(HWND window, int mode) {
  submitted.emplace_back(window, mode);
  return 0;
}
// With these two server hooks, no window ever reports a connection and nothing is sent.
int never_connected(int) { return 0; }
int send_nothing(const char*, int) { return 0; }

// Calls arrangement_done with the command id before forwarding the message. This marks the
// arrangement as handled, so a later window change can ask the frame to arrange again; the burst
// test depends on it.
LRESULT CALLBACK frame_recorder(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND) {
    frame_commands.push_back(LOWORD(wparam));
    arrangement_done(LOWORD(wparam));   // as the frame does when it arranges
  }
  return CallWindowProcA(frame_old_proc, window, message, wparam, lparam);
}

// Swaps the event, server and editbox hooks for the recorders in SetUp and restores them in
// TearDown. It also saves the remote-script option, the Esc option and the three arrangement
// toggles so tests can change them freely.
class ChildWindowTest : public MdiFixture {
 protected:
  int saved_remote = 0;
  int saved_esc = 0;
  int saved_flags[3] = {};

  // Remote scripts are switched on because the ACTIVE event is raised only with them. The
  // last-active state is reset so an activation left over from an earlier test cannot hide this
  // test's first event.
  void SetUp() override {
    MdiFixture::SetUp();
    raised.clear();
    submitted.clear();
    frame_commands.clear();
    window_event_raise = record_event;
    window_server_connected = never_connected;
    window_server_send = send_nothing;
    editbox_hooks.enter = record_submit;
    saved_remote = option_get(OPT_REMOTE_ENABLED);
    saved_esc = option_get(OPT_ESC_MINIMISES);
    saved_flags[0] = window_tile_flag;
    saved_flags[1] = window_cascade_flag;
    saved_flags[2] = window_arrange_flag;
    option_set(OPT_REMOTE_ENABLED, 1);
    last_active_reported = nullptr;
    last_active_shown = -1;
    maximise_pending = 0;
    find_dialog_open = 0;
    // A window shown by an earlier test may have posted an arrangement to a frame that is
    // gone: this test's frame has none pending.
    for (int command : {CMD_ARRANGE, CMD_TILE, CMD_CASCADE}) arrangement_done(command);
  }
  // The frame procedure is restored before the base teardown runs, and only when a frame is still
  // set.
  void TearDown() override {
    if (frame_old_proc && main_window)
      SetWindowLongPtrA(main_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(frame_old_proc));
    frame_old_proc = nullptr;
    MdiFixture::TearDown();
    window_event_raise = event_trigger;
    editbox_hooks.enter = editbox_enter;
    option_set(OPT_REMOTE_ENABLED, saved_remote);
    option_set(OPT_ESC_MINIMISES, saved_esc);
    window_tile_flag = saved_flags[0];
    window_cascade_flag = saved_flags[1];
    window_arrange_flag = saved_flags[2];
    last_active_reported = nullptr;
    last_active_shown = -1;
  }

  // A status window is also stored in status_window, so code that looks up the status window finds
  // this one.
  HWND make(const char* name, int type, int subtype = 0) {
    HWND window = window_create(name, type, subtype, 0);
    EXPECT_NE(window, nullptr) << name;
    if (type == WINDOW_STATUS) status_window = window;
    return window;
  }

  // A buffer of `count` lines in a text area of ten 10-pixel lines, showing its end.
  window_rec* fill(HWND window, int count) {
    // Each line is appended with the text "line"; only the count and geometry matter to the tests.
    window_rec* rec = window_find_by_hwnd(window);
    for (int i = 0; i < count; i++) rec->lines = line_list_insert(rec->lines, "line", LINE_APPEND, 0);
    rec->line_count = count;
    rec->scroll_range = count - 1;
    rec->scroll_pos = count - 1;
    rec->text_rect = {0, 0, 200, 100};
    rec->line_height = 10;
    rec->layout_mode = SPACING_SINGLE;
    return rec;
  }
};

}  // namespace

// ---------------------------------------------------------------- wheel

TEST(WheelPlan, DeltasAndSettings) {
  // count 0 means the delta is ignored. In that case the code is left unchecked.
  struct Case {
    int delta, setting, code, count;
  } cases[] = {
      {120, 3, SB_LINEUP, 3},     {-120, 3, SB_LINEDOWN, 3},
      {2000, 3, SB_LINEUP, 3},    // above 1000 counts as 120
      {-5000, 3, SB_LINEDOWN, 3}, {240, 3, SB_LINEUP, 3},
      {60, 3, SB_LINEDOWN, 0},    // between -120 and 120: ignored
      {-119, 3, SB_LINEDOWN, 0},  {0, 3, SB_LINEDOWN, 0},
      {120, 0, SB_LINEUP, 3},     // a setting below 1 is 3
      {120, 100, SB_LINEUP, 100}, {120, 101, SB_PAGEUP, 1},   // above 100: one page
      {-120, 200, SB_PAGEDOWN, 1},
      {-120, -1, SB_PAGEDOWN, 1},  // WHEEL_PAGESCROLL
  };
  for (const Case& c : cases) {
    // Both outputs start at -1 so a value the plan never writes is easy to spot.
    int code = -1, count = -1;
    wheel_scroll_plan(c.delta, c.setting, &code, &count);
    EXPECT_EQ(count, c.count) << c.delta << " " << c.setting;
    if (c.count) {
      EXPECT_EQ(code, c.code) << c.delta << " " << c.setting;
    }
  }
}

TEST_F(ChildWindowTest, WheelOverTheEditboxScrollsTheText) {
  HWND status = make(STATUS_WINDOW_NAME, WINDOW_STATUS);
  window_rec* rec = fill(status, 100);
  UINT lines = 3;
  SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  int code = 0, count = 0;
  wheel_scroll_plan(120, static_cast<int>(lines), &code, &count);
  // A page is the ten-line text area set up by fill, so a page step moves ten lines and a line
  // step moves one.
  int step = code == SB_PAGEUP ? 10 : 1;

  // The delta goes in the high word. 2000 is over 1000, so it counts as a single notch of 120.
  SendMessageA(rec->editbox, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(2000)), 0);
  pump();
  // With the common setting of 3 lines this expects 99 - 3 = 96. A page-scroll setting expects 89.
  // Any result is clamped at 9, the lowest position.
  EXPECT_EQ(rec->scroll_pos, std::max(9, 99 - count * step));

  // The registered wheel message carries the delta in wParam.
  UINT saved = wheel_message;
  // The registered message has to match wheel_message for the procedure to treat it as a wheel,
  // and the saved value is put back at the end. Scrolling down one notch from any position above
  // reaches the end, which clamps at 99.
  wheel_message = RegisterWindowMessageA("MSWHEEL_ROLLMSG");
  SendMessageA(rec->editbox, wheel_message, static_cast<WPARAM>(-120), 0);
  pump();
  EXPECT_EQ(rec->scroll_pos, 99);
  wheel_message = saved;
}

// ---------------------------------------------------------------- scroll keys

TEST_F(ChildWindowTest, ScrollKeysMoveTheBuffer) {
  HWND status = make(STATUS_WINDOW_NAME, WINDOW_STATUS);
  window_rec* rec = fill(status, 100);
  // Page Up and Page Down move by the ten-line page, and with Ctrl by one line. Results stay
  // within 9 and 99; for example, 12 minus a page would be 2 and is clamped to 9.
  struct Case {
    int start, key, ctrl, expected;
  } cases[] = {
      {99, VK_PRIOR, 0, 89}, {99, VK_PRIOR, 1, 98}, {50, VK_NEXT, 0, 60}, {50, VK_NEXT, 1, 51},
      {50, VK_HOME, 0, 9},   // the first line at the top of the text area
      {50, VK_END, 0, 99},   {12, VK_PRIOR, 0, 9}, {9, VK_PRIOR, 1, 9}, {95, VK_NEXT, 0, 99},
  };
  for (const Case& c : cases) {
    rec->scroll_pos = c.start;
    // The third argument is the Ctrl state, as in the table.
    window_key_command(status, c.key, c.ctrl, 0);
    EXPECT_EQ(rec->scroll_pos, c.expected) << c.start << " key " << c.key << " ctrl " << c.ctrl;
  }
  // The key commands arrive as posted messages.
  rec->scroll_pos = 99;
  // The key travels in wParam of the posted message, so the scroll happens only once pump
  // dispatches it.
  PostMessageA(status, WM_CHILD_KEY, VK_HOME, 0);
  pump();
  EXPECT_EQ(rec->scroll_pos, 9);
}

TEST_F(ChildWindowTest, ShortBufferDoesNotScroll) {
  HWND status = make(STATUS_WINDOW_NAME, WINDOW_STATUS);
  // Four lines fit in the ten-line area, so the position stays at the last index, 3, for both Page
  // Up and Home.
  window_rec* rec = fill(status, 4);
  window_key_command(status, VK_PRIOR, 0, 0);
  EXPECT_EQ(rec->scroll_pos, 3);
  window_key_command(status, VK_HOME, 0, 0);
  EXPECT_EQ(rec->scroll_pos, 3);
}

// ---------------------------------------------------------------- keys

TEST_F(ChildWindowTest, EscMinimisesWhenItsOptionIsOn) {
  // The option means "Esc minimises": the keyboard hook forwards Esc only when it is on,
  // and the window then minimises (it does not test the option again the other way round).
  option_set(OPT_ESC_MINIMISES, 1);
  HWND channel = make("#esc", WINDOW_CHANNEL);
  ASSERT_FALSE(IsIconic(channel));
  PostMessageA(channel, WM_CHILD_KEY, VK_ESCAPE, 0);
  // The minimise is done through the message queue, so it is checked after pump.
  pump();
  EXPECT_TRUE(IsIconic(channel));
  // Already minimised: nothing more happens.
  PostMessageA(channel, WM_CHILD_KEY, VK_ESCAPE, 0);
  pump();
  EXPECT_TRUE(IsIconic(channel));
}

TEST_F(ChildWindowTest, EnterAndInsertSubmitTheEditbox) {
  HWND status = make(STATUS_WINDOW_NAME, WINDOW_STATUS);
  window_rec* rec = window_find_by_hwnd(status);
  ASSERT_NE(rec->editbox, nullptr);
  PostMessageA(status, WM_CHILD_KEY, VK_RETURN, 0);
  pump();
  ASSERT_EQ(submitted.size(), 1u);
  // Enter submits the status editbox through the hook with mode 1.
  EXPECT_EQ(submitted[0], std::make_pair(status, 1));

  // Insert submits only a plain editbox that holds more than one line.
  submitted.clear();
  SetWindowTextA(rec->editbox, "single line");
  // Ctrl+Insert on a single line submits nothing.
  window_key_command(status, VK_INSERT, 1, 0);
  EXPECT_TRUE(submitted.empty());
  // The multi-line case is only checked for a plain editbox. A rich editbox returns before the
  // check.
  if (!rec->rich_editbox) {
    SetWindowTextA(rec->editbox, "one\r\ntwo");
    window_key_command(status, VK_INSERT, 1, 0);
    ASSERT_EQ(submitted.size(), 1u);
    EXPECT_EQ(submitted[0], std::make_pair(status, 1));
  }
}

// A plain editbox sends a pasted block at once; a rich editbox shows it until Enter.
TEST_F(ChildWindowTest, PastedBlockIsSubmittedAtOnceFromAPlainEditbox) {
  HWND status = make(STATUS_WINDOW_NAME, WINDOW_STATUS);
  window_rec* rec = window_find_by_hwnd(status);
  ASSERT_NE(rec->editbox, nullptr);
  // Text with no line break is typed input and submits nothing.
  SendMessageA(rec->editbox, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("typed"));
  EXPECT_TRUE(submitted.empty());
  // The editbox is emptied first so the pasted block is its whole content.
  SendMessageA(rec->editbox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
  SendMessageA(rec->editbox, EM_REPLACESEL, TRUE,
               reinterpret_cast<LPARAM>("first\r\nsecond\r\nthird"));
  if (rec->rich_editbox) {
    EXPECT_TRUE(submitted.empty());
    return;
  }
  ASSERT_EQ(submitted.size(), 1u);
  // A paste is submitted with mode 0, which tells it apart from Enter's mode 1.
  EXPECT_EQ(submitted[0], std::make_pair(status, 0));
}

TEST_F(ChildWindowTest, FunctionKeyWithoutAliasRunsNothing) {
  HWND status = make(STATUS_WINDOW_NAME, WINDOW_STATUS);
  // With no alias defined, the lookup returns 0 for a function key and for a letter alike.
  EXPECT_EQ(editbox_alias_lookup(status, VK_F5, 0, 0), 0);
  EXPECT_EQ(editbox_alias_lookup(status, 'A', 0, 0), 0);
}

TEST_F(ChildWindowTest, KeyEventsCarryTheKeyValues) {
  HWND custom = make("@keys", WINDOW_CUSTOM);
  HWND before = event_window;
  // The flag is set beforehand; a recorded halt of 0 shows it is reset before the event is raised.
  event_halt_flag = 1;
  // Bit 30 of a key-down lParam is the previous key state, and it is reported as a repeat of 1.
  // The key-up below has it clear and reports 0.
  PostMessageA(custom, WM_CHILD_KEYDOWN, 'A', 1 << 30);
  PostMessageA(custom, WM_CHILD_KEYUP, VK_F2, 0);
  pump();
  ASSERT_EQ(raised.size(), 2u);
  EXPECT_EQ(raised[0].name, "KEYDOWN");
  EXPECT_EQ(raised[0].code, EVENT_KEYDOWN);
  EXPECT_EQ(raised[0].window, custom);
  EXPECT_EQ(raised[0].key, 'A');
  EXPECT_EQ(raised[0].character, 'A');
  EXPECT_EQ(raised[0].repeat, 1);
  EXPECT_EQ(raised[0].halt, 0);
  EXPECT_EQ(raised[1].name, "KEYUP");
  EXPECT_EQ(raised[1].code, EVENT_KEYUP);
  EXPECT_EQ(raised[1].key, VK_F2);
  EXPECT_EQ(raised[1].repeat, 0);
  // Afterwards the values are cleared and the event window is back.
  EXPECT_EQ(key_event_code, 0);
  EXPECT_EQ(key_event_char, 0);
  EXPECT_EQ(event_window, before);
}

// ---------------------------------------------------------------- activation

TEST_F(ChildWindowTest, ActivationClearsEveryActivityLevel) {
  HWND channel = make("#seen", WINDOW_CHANNEL);
  window_rec* rec = window_find_by_hwnd(channel);
  // Every nonzero activity level is reset to 0 by activation. Each pass also makes the window the
  // active one.
  for (int level : {1, 2, 3}) {
    rec->activity = static_cast<unsigned char>(level);
    window_focus_activate(channel);
    EXPECT_EQ(rec->activity, 0) << level;
    EXPECT_EQ(active_window, channel);
  }
}

TEST_F(ChildWindowTest, AWindowActivatedAsItIsMadeCountsAsShown) {
  HWND one = make("#one", WINDOW_CHANNEL);
  HWND two = make("#two", WINDOW_CHANNEL);
  window_focus_activate(one);
  pump();
  raised.clear();
  // window_create activates a new window just before it shows it.
  ShowWindow(two, SW_HIDE);
  // The hidden activation is made with painting put off, as during creation. Together with the
  // visible one that follows, it must raise a single ACTIVE event whose shown state is 1.
  window_focus_paint_later = 1;
  window_focus_activate(two);
  window_focus_paint_later = 0;
  ShowWindow(two, SW_SHOWNA);
  window_focus_activate(two);
  pump();
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].window, two);
  EXPECT_EQ(last_active_shown, 1);
}

TEST(WindowIcon, MarkedForEveryLevelButNone) {
  window_rec rec = {};
  struct Case {
    int level, marked;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}};
  for (const Case& c : cases) {
    rec.activity = static_cast<unsigned char>(c.level);
    // window_icon_marked gives 1 for any level from 1 to 3, and 0 for level 0 or a null record.
    EXPECT_EQ(window_icon_marked(&rec), c.marked) << c.level;
  }
  EXPECT_EQ(window_icon_marked(nullptr), 0);
}

TEST_F(ChildWindowTest, ActiveEventOncePerWindowAndShownState) {
  HWND one = make("#one", WINDOW_CHANNEL);
  HWND two = make("#two", WINDOW_CHANNEL);
  // The frame of the test is not in front: the first focus brings it there.
  window_focus_activate(two);
  pump();
  raised.clear();
  window_focus_activate(one);
  // The second activation of the same window in the same shown state raises nothing.
  window_focus_activate(one);
  pump();
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].name, "ACTIVE");
  EXPECT_EQ(raised[0].code, EVENT_ACTIVE);
  EXPECT_EQ(raised[0].window, one);

  window_focus_activate(two);
  pump();
  ASSERT_EQ(raised.size(), 2u);
  EXPECT_EQ(raised[1].window, two);
  // The second window's event is raised with pass 0.
  EXPECT_EQ(raised[1].pass, 0);

  // The same window minimised counts as a change.
  ShowWindow(two, SW_MINIMIZE);
  pump();
  raised.clear();
  window_focus_activate(two);
  pump();
  ASSERT_EQ(raised.size(), 1u);
  // The minimised state is recorded as 0 in last_active_shown.
  EXPECT_EQ(last_active_shown, 0);

  // Without remote scripts nothing is raised.
  option_set(OPT_REMOTE_ENABLED, 0);
  raised.clear();
  window_focus_activate(one);
  pump();
  EXPECT_TRUE(raised.empty());
}

TEST_F(ChildWindowTest, MaximisePendingSettles) {
  HWND status = make(STATUS_WINDOW_NAME, WINDOW_STATUS);
  // Each WM_CHILD_MAXIMISED lowers the counter, and it never goes below 0: 3 becomes 2, then 0,
  // and a further message leaves it at 0.
  maximise_pending = 3;
  SendMessageA(status, WM_CHILD_MAXIMISED, 0, 0);
  EXPECT_EQ(maximise_pending, 2);
  SendMessageA(status, WM_CHILD_MAXIMISED, 0, 0);
  EXPECT_EQ(maximise_pending, 0);
  SendMessageA(status, WM_CHILD_MAXIMISED, 0, 0);
  EXPECT_EQ(maximise_pending, 0);
}

// ---------------------------------------------------------------- arrangement

TEST_F(ChildWindowTest, ClosingAWindowArrangesAsTheTogglesSay) {
  // Each case sets the three toggles, closes a window and lists the arrangement commands the frame
  // must receive. Only the tile, cascade and arrange ids are compared, as a set, so repeats and
  // order do not matter.
  struct Case {
    int tile, cascade, arrange;
    std::set<int> expected;
  } cases[] = {
      {0, 0, 0, {CMD_ARRANGE, CMD_TILE}},
      {1, 0, 0, {CMD_ARRANGE, CMD_CASCADE}},
      {1, 1, 0, {CMD_ARRANGE}},
      {0, 0, 1, {CMD_TILE}},
      {1, 1, 1, {}},
  };
  // The frame is subclassed so its commands are recorded; TearDown restores it.
  frame_old_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(main_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(frame_recorder)));
  for (const Case& c : cases) {
    HWND channel = make("#last", WINDOW_CHANNEL);
    // Commands caused by creating the window are pumped and dropped, so only those caused by the
    // close are counted.
    pump();
    frame_commands.clear();
    window_tile_flag = c.tile;
    window_cascade_flag = c.cascade;
    window_arrange_flag = c.arrange;
    SendMessageA(channel, WM_CLOSE, 0, 0);
    pump();
    EXPECT_FALSE(IsWindow(channel));
    std::set<int> got;
    for (int id : frame_commands)
      if (id == CMD_TILE || id == CMD_CASCADE || id == CMD_ARRANGE) got.insert(id);
    EXPECT_EQ(got, c.expected) << c.tile << c.cascade << c.arrange;
  }
}

TEST_F(ChildWindowTest, ABurstOfWindowsArrangesTheFrameOnce) {
  frame_old_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(main_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(frame_recorder)));
  window_tile_flag = 0;
  window_cascade_flag = 0;
  window_arrange_flag = 0;
  pump();
  frame_commands.clear();
  std::vector<HWND> windows;
  // Twenty windows created back to back must yield exactly one tile command.
  for (int i = 0; i < 20; i++) windows.push_back(make(("q" + std::to_string(i)).c_str(), WINDOW_QUERY, QUERY_PRIVATE));
  pump();
  int tiles = 0;
  for (int id : frame_commands) tiles += id == CMD_TILE;
  EXPECT_EQ(1, tiles);
  // Handled, the next change arranges again.
  frame_commands.clear();
  // Because frame_recorder marks each arrangement done, closing one window arranges again, once.
  SendMessageA(windows.back(), WM_CLOSE, 0, 0);
  pump();
  tiles = 0;
  for (int id : frame_commands) tiles += id == CMD_TILE;
  EXPECT_EQ(1, tiles);
}

TEST_F(ChildWindowTest, AnArrangementAskedForDuringAServerReadWaitsForItsEnd) {
  std::vector<HWND> windows;
  for (int i = 0; i < 4; i++)
    windows.push_back(make(("r" + std::to_string(i)).c_str(), WINDOW_QUERY, QUERY_PRIVATE));
  // The screen rectangles of the four windows in creation order, so whole layouts can be compared
  // with a single check.
  auto rects = [&]() {
    std::vector<std::vector<long>> out;
    for (HWND window : windows) {
      RECT r;
      GetWindowRect(window, &r);
      out.push_back({r.left, r.top, r.right, r.bottom});
    }
    return out;
  };
  auto opened = rects();
  // While the read flag is set, both tile requests are held back, and a resume leaves the windows
  // where they were.
  in_read_loop = 1;
  frame_arrange_command(main_window, CMD_TILE);
  frame_arrange_command(main_window, CMD_TILE);
  EXPECT_EQ(opened, rects());
  frame_arrangements_resume();   // still reading
  EXPECT_EQ(opened, rects());
  in_read_loop = 0;
  // Once reading ends, resume applies the held tiling. The direct vertical tile after it matches
  // the result, showing the held request was that tiling.
  frame_arrangements_resume();
  auto arranged = rects();
  EXPECT_NE(opened, arranged);
  frame_tile_children(0);   // the same tiling, done at once
  EXPECT_EQ(arranged, rects());
  // Nothing waits any more.
  for (HWND window : windows) MoveWindow(window, 0, 0, 50, 50, TRUE);
  auto moved = rects();
  // This resume finds nothing pending, so the moved windows stay put; the two requests were
  // applied only once.
  frame_arrangements_resume();
  EXPECT_EQ(moved, rects());
}

TEST_F(ChildWindowTest, TileLaysTheWindowsOutInColumns) {
  struct tile_case {
    int windows;
    int horizontal;
    std::vector<int> per_column;   // windows in each column, left to right
  } cases[] = {
      {1, 0, {1}},
      {3, 0, {1, 1, 1}},   // side by side
      {3, 1, {3}},         // one above the other
      {5, 0, {2, 3}},      // the last column takes the rest
      {10, 0, {3, 3, 4}},
  };
  for (const auto& c : cases) {
    // Columns are counted by distinct left edges, kept in ascending x order by the map, so
    // per_column reads left to right.
    SCOPED_TRACE(std::to_string(c.windows) + (c.horizontal ? " horizontal" : " vertical"));
    std::vector<HWND> windows;
    for (int i = 0; i < c.windows; i++)
      windows.push_back(make(("t" + std::to_string(i)).c_str(), WINDOW_QUERY, QUERY_PRIVATE));
    frame_tile_children(c.horizontal);
    RECT client;
    GetClientRect(mdi_client, &client);
    // Count the windows that share each left edge; every window fits the client area and
    // none overlaps another.
    std::map<int, int> lines;
    std::vector<RECT> rects;
    for (HWND window : windows) {
      RECT r;
      GetWindowRect(window, &r);
      // Screen coordinates are turned into coordinates of the MDI client, treating the RECT as two
      // POINTs.
      MapWindowPoints(nullptr, mdi_client, reinterpret_cast<POINT*>(&r), 2);
      EXPECT_GE(r.left, client.left);
      EXPECT_GE(r.top, client.top);
      EXPECT_LE(r.right, client.right);
      EXPECT_LE(r.bottom, client.bottom);
      for (const RECT& other : rects) {
        RECT overlap;
        // Rectangles that only share an edge do not intersect, because right and bottom are
        // exclusive. Touching neighbours therefore pass.
        EXPECT_FALSE(IntersectRect(&overlap, &r, &other));
      }
      rects.push_back(r);
      lines[r.left]++;
    }
    std::vector<int> per_column;
    for (const auto& line : lines) per_column.push_back(line.second);
    EXPECT_EQ(c.per_column, per_column);
    // Each case's windows are destroyed so the next case tiles only its own.
    for (HWND window : windows) window_destroy(window);
    pump();
  }
}

// ---------------------------------------------------------------- commands

TEST_F(ChildWindowTest, ListBoxFocusAndOtherCommands) {
  HWND channel = make("#cmd", WINDOW_CHANNEL);
  window_rec* rec = window_find_by_hwnd(channel);
  // Focus notifications from the nick list box set and clear list_focus.
  SendMessageA(channel, WM_COMMAND, MAKEWPARAM(WINDOW_LISTBOX_ID, LBN_SETFOCUS), 0);
  EXPECT_EQ(rec->list_focus, 1);
  SendMessageA(channel, WM_COMMAND, MAKEWPARAM(WINDOW_LISTBOX_ID, LBN_KILLFOCUS), 0);
  EXPECT_EQ(rec->list_focus, 0);
  // Any other id comes back as a system command: 159 switches the beeping.
  unsigned char beeping = rec->beeping;
  SendMessageA(channel, WM_COMMAND, 159, 0);
  // The change shows only after pump, so the command is handled through the queue.
  pump();
  EXPECT_NE(rec->beeping, beeping);
}

TEST_F(ChildWindowTest, NickListSetsTheMinimumWidth) {
  HWND channel = make("#wide", WINDOW_CHANNEL);
  window_rec* rec = window_find_by_hwnd(channel);
  ASSERT_NE(rec->listbox, nullptr);
  rec->nicklist_width = 120;
  rec->nicklist_shown = 1;
  // The expected minimum is two frame widths plus the list width plus a scroll bar; the left side
  // adds one pixel. With a frame of 4 and a scroll bar of 17, that is 8 + 120 + 17 = 145 on the
  // right and 146 on the left.
  int frame = GetSystemMetrics(SM_CXFRAME), scroll = GetSystemMetrics(SM_CXVSCROLL);
  struct Case {
    int side, shown, expected;
  } cases[] = {
      {NICKLIST_RIGHT, 1, 2 * frame + 120 + scroll},
      {NICKLIST_LEFT, 1, 2 * frame + 1 + 120 + scroll},
      {NICKLIST_OFF, 1, -1},
      {NICKLIST_RIGHT, 0, -1},
  };
  for (const Case& c : cases) {
    rec->nicklist_side = static_cast<unsigned char>(c.side);
    rec->nicklist_shown = static_cast<unsigned char>(c.shown);
    MINMAXINFO info = {};
    // -1 marks the field as unwritten before each call.
    info.ptMinTrackSize.x = -1;
    DefMDIChildProcA(channel, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    // When the list is off or hidden, the window must report the same minimum as the default MDI
    // child procedure.
    LONG standard = info.ptMinTrackSize.x;
    info.ptMinTrackSize.x = -1;
    SendMessageA(channel, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, c.expected >= 0 ? c.expected : standard) << c.side << c.shown;
  }
}

// ---------------------------------------------------------------- lists

TEST(ChannelsListOrder, BySortKey) {
  // Rows are name, user count and topic, separated by tabs. Key 1 puts more users first and breaks
  // ties by name. Key 2 orders by topic, skipping leading blanks and codes, with an empty topic
  // last. Key 0 compares the whole text ignoring case.
  struct Case {
    const char* a;
    const char* b;
    int key, sign;
  } cases[] = {
      {"#a\t10\tx", "#b\t10\ty", 1, -1},    // equal counts: by name
      {"#b\t10\tx", "#a\t10\ty", 1, 1},
      {"#a\t5\tx", "#b\t50\ty", 1, 1},      // more users first
      {"#z\t50\tx", "#a\t5\ty", 1, -1},
      {"#a\t1\tZebra", "#b\t1\tapple", 2, 1},
      {"#a\t1\t  \x03" "4apple", "#b\t1\tBanana", 2, -1},   // blanks and codes skipped
      {"#a\t1\t", "#b\t1\tsomething", 2, 1},  // an empty topic goes last
      {"#a\t1\tsomething", "#b\t1\t \x02", 2, -1},
      {"#B\t1\tx", "#a\t9\ty", 0, 1},        // by the whole text, case-insensitively
      {"#a\t1\tx", "#A\t1\tX", 0, 0},
  };
  for (const Case& c : cases) {
    int order = channels_list_compare(c.a, c.b, c.key);
    // Only the sign of the result is compared, not its size.
    int sign = order < 0 ? -1 : order > 0 ? 1 : 0;
    EXPECT_EQ(sign, c.sign) << c.a << " | " << c.b << " key " << c.key;
  }
}

TEST_F(ChildWindowTest, TypeAheadFindsTheNextRowWithTheLetter) {
  // A standalone list box; it is destroyed at the end of the test.
  HWND list = CreateWindowExA(0, "listbox", "", WS_CHILD | LBS_HASSTRINGS, 0, 0, 100, 100,
                              main_window, nullptr, app_instance, nullptr);
  for (const char* row : {"alpha", "Bravo", "apple", "charlie", "avocado"})
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
  struct Case {
    // The search starts at the row after current and ignores case; from -1 it starts at row 0. It
    // wraps past the end. From row 1, 'b' comes back to row 1, the only match, and a letter that
    // no row starts with gives -1.
    int letter, current, expected;
  } cases[] = {
      {'a', -1, 0}, {'a', 0, 2}, {'a', 2, 4}, {'a', 4, 0},   // wraps past the end
      {'B', 0, 1}, {'b', 1, 1}, {'c', 4, 3}, {'z', 0, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(listbox_type_ahead(list, c.letter, c.current), c.expected)
        << static_cast<char>(c.letter) << " from " << c.current;
  DestroyWindow(list);
}

TEST(ListItemHeight, ByTypeAndSpacing) {
  window_rec rec = {};
  // With line_height 13, the list cases expect 12 for single spacing, 24 for double and 16 for
  // paragraph. A channel's nick list stays at 12 even with double spacing.
  rec.line_height = 13;
  struct Case {
    int type, spacing, expected;
  } cases[] = {
      {WINDOW_CHANNEL, SPACING_DOUBLE, 12},   // the nick list keeps single spacing
      {WINDOW_CHANNELS_LIST, SPACING_SINGLE, 12},
      {WINDOW_CHANNELS_LIST, SPACING_DOUBLE, 24},
      {WINDOW_URL_LIST, SPACING_PARAGRAPH, 16},
      {WINDOW_NOTIFY, SPACING_DOUBLE, 24},
      {WINDOW_LINKS, SPACING_PARAGRAPH, 16},
  };
  for (const Case& c : cases) {
    rec.type = static_cast<unsigned char>(c.type);
    rec.layout_mode = c.spacing;
    EXPECT_EQ(window_list_item_height(&rec), c.expected) << c.type << " " << c.spacing;
  }
  rec.type = WINDOW_STATUS;
  struct Scroll {
    int spacing, expected;
  } scrolls[] = {{SPACING_SINGLE, 13}, {SPACING_DOUBLE, 25}, {SPACING_PARAGRAPH, 17}};
  for (const Scroll& s : scrolls) {
    rec.layout_mode = s.spacing;
    EXPECT_EQ(window_scroll_line_height(&rec), s.expected) << s.spacing;
  }
}
