// Toolbar and tip window: the 37 positions, their layout, the Connect button's twin, a
// click sending the position's command, tips, and the timers on their own windows.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/settings.h"
#include "core/window_fixture.h"
#include "ui/toolbar.h"

TEST(ToolbarTable, SeparatorsHiddenTwinsAndCommands) {
  toolbar_button table[TOOLBAR_POSITIONS];
  toolbar_table_fill(table);
  // These are the separator positions. Positions 12 to 15 form a run of four, which the layout
  // checks below use to test that a run collapses.
  const std::set<int> separators = {2, 5, 8, 12, 13, 14, 15, 21, 25, 27, 29, 30, 34};
  const std::set<int> hidden = {TOOLBAR_DISCONNECT, TOOLBAR_SETUP, TOOLBAR_CANCEL_FINGER};
  // The loop checks every position. Command is always 200 plus the index. A separator has picture
  // -1 and a button uses its own index as its picture. Exactly the three listed positions carry
  // TOOLBAR_HIDDEN.
  for (int i = 0; i < TOOLBAR_POSITIONS; i++) {
    EXPECT_EQ(table[i].command, 200 + i) << i;
    bool separator = separators.count(i) != 0;
    EXPECT_EQ(table[i].style, separator ? TOOLBAR_SEPARATOR : TOOLBAR_BUTTON) << i;
    EXPECT_EQ(table[i].picture, separator ? -1 : i) << i;
    EXPECT_EQ((table[i].state & TOOLBAR_HIDDEN) != 0, hidden.count(i) != 0) << i;
  }

  // Hidden positions take no room; a run of separators takes the room of one.
  RECT rects[TOOLBAR_POSITIONS];
  // This fills one rectangle per position from the table. A hidden position gets an empty
  // rectangle, and each visible one starts where the previous visible one ends.
  toolbar_layout_compute(table, rects);
  EXPECT_TRUE(IsRectEmpty(&rects[TOOLBAR_DISCONNECT]));
  EXPECT_EQ(rects[TOOLBAR_CONNECT].left, TOOLBAR_MARGIN);
  EXPECT_EQ(rects[2].left, rects[TOOLBAR_CONNECT].right);
  // Setup at position 3 is hidden, so position 4 starts at the right edge of separator 2.
  EXPECT_EQ(rects[4].left, rects[2].right);   // Setup (3) is hidden
  EXPECT_FALSE(IsRectEmpty(&rects[12]));
  // Positions 13 to 15 are empty. Position 16 starts at the right of 12, so the run 12 to 15
  // occupies only TOOLBAR_SEPARATOR_WIDTH.
  for (int i = 13; i <= 15; i++) EXPECT_TRUE(IsRectEmpty(&rects[i])) << i;
  EXPECT_EQ(rects[16].left, rects[12].right);
  EXPECT_EQ(rects[16].right - rects[16].left, TOOLBAR_BUTTON_WIDTH);
  EXPECT_EQ(rects[12].right - rects[12].left, TOOLBAR_SEPARATOR_WIDTH);
}

namespace {

// This holds the wParam of every WM_COMMAND that reaches the main frame. SetUp clears it, and each
// click case clears it again.
std::vector<WPARAM> commands_seen;
WNDPROC frame_proc_before;

// This subclass procedure records commands and then forwards every message to the frame's previous
// procedure, so the frame still behaves as before.
LRESULT CALLBACK recording_frame(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) commands_seen.push_back(wParam);
  return CallWindowProcA(frame_proc_before, window, message, wParam, lParam);
}

class ToolbarTest : public MdiFixture {
 protected:
  std::vector<std::pair<int, int>> saved_options;
  // The frame is subclassed before toolbar_create, so every command from the bar is recorded. Each
  // option is saved with its old value so TearDown can put it back. The bar then gets a fixed size
  // of 780 by TOOLBAR_HEIGHT without repainting.
  void SetUp() override {
    MdiFixture::SetUp();
    for (int field : {OPT_SHOW_TOOLBAR, OPT_TOOLBAR_TIPS}) {
      saved_options.emplace_back(field, option_get(field));
      option_set(field, 1);
    }
    commands_seen.clear();
    frame_proc_before = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        main_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recording_frame)));
    toolbar_create();
    ASSERT_NE(toolbar_window(), nullptr);
    MoveWindow(toolbar_window(), 0, 0, 780, TOOLBAR_HEIGHT, FALSE);
  }
  // The Connect button is reset to state 0 before the bar is destroyed, so the next test starts
  // with the plain Connect tip and picture.
  void TearDown() override {
    info_tip_hide();
    toolbar_update_connect_button(0);
    if (toolbar_window()) DestroyWindow(toolbar_window());
    for (auto& [field, value] : saved_options) option_set(field, value);
    MdiFixture::TearDown();
  }
  // Button rectangles are reported in screen coordinates, but mouse messages carry client
  // coordinates, so the centre is converted to the toolbar's client area.
  static POINT centre(int position) {
    RECT r = toolbar_button_screen_rect(position);
    POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ScreenToClient(toolbar_window(), &p);
    return p;
  }
};

}  // namespace

// The Connect position keeps its index and swaps only its tip and picture to its Disconnect twin
// while state 1 is set.
TEST_F(ToolbarTest, ConnectButtonShowsItsTwinWhileConnected) {
  char tip[100];
  toolbar_tip_text(TOOLBAR_CONNECT, tip, sizeof tip);
  EXPECT_STREQ(tip, "Connect");
  EXPECT_EQ(toolbar_picture_of(TOOLBAR_CONNECT), TOOLBAR_CONNECT);
  toolbar_update_connect_button(1);
  toolbar_tip_text(TOOLBAR_CONNECT, tip, sizeof tip);
  EXPECT_STREQ(tip, "Disconnect");
  EXPECT_EQ(toolbar_picture_of(TOOLBAR_CONNECT), TOOLBAR_DISCONNECT);
  toolbar_update_connect_button(0);
  toolbar_tip_text(TOOLBAR_CONNECT, tip, sizeof tip);
  EXPECT_STREQ(tip, "Connect");
  // Separators and hidden positions have no tip and no hit.
  toolbar_tip_text(2, tip, sizeof tip);
  EXPECT_STREQ(tip, "");
  toolbar_tip_text(TOOLBAR_DISCONNECT, tip, sizeof tip);
  EXPECT_STREQ(tip, "");
  RECT separator = toolbar_button_screen_rect(2);
  POINT inside = {(separator.left + separator.right) / 2, (separator.top + separator.bottom) / 2};
  ScreenToClient(toolbar_window(), &inside);
  // Position 2 is a separator, so a point at its centre hits nothing and the result is -1.
  EXPECT_EQ(toolbar_hit_test(inside), -1);
  EXPECT_EQ(toolbar_hit_test(centre(4)), 4);
}

// Each case presses at a position's centre and releases at c.release. pump() lets any posted
// WM_COMMAND reach the recording frame before the check.
TEST_F(ToolbarTest, AClickSendsTheCommandOfItsPosition) {
  struct Case {
    int position;
    POINT release;   // where the button is let go
    bool sent;
  };
  const std::vector<Case> cases = {
      {TOOLBAR_CONNECT, centre(TOOLBAR_CONNECT), true},
      {36, centre(36), true},
      {TOOLBAR_NOTIFY, centre(4), false},   // let go over another button
  };
  for (const Case& c : cases) {
    commands_seen.clear();
    POINT down = centre(c.position);
    SendMessageA(toolbar_window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(down.x, down.y));
    SendMessageA(toolbar_window(), WM_LBUTTONUP, 0, MAKELPARAM(c.release.x, c.release.y));
    pump();
    if (c.sent) {
      ASSERT_EQ(commands_seen.size(), 1u) << c.position;
      EXPECT_EQ(commands_seen[0], static_cast<WPARAM>(200 + c.position));
    } else {
      EXPECT_TRUE(commands_seen.empty()) << c.position;
    }
  }
}

// A mouse move over position 4 arms TIMER_TOOLBAR_TIP on the bar. A KillTimer that succeeds proves
// the timer was there, and the test then delivers WM_TIMER by hand to show the tip. The tip window
// owns its lifetime and leave timers, and ids 124 to 127 must not exist on the frame.
TEST_F(ToolbarTest, TipTimersRunOnTheBarAndTheTipNeverOnTheFrame) {
  POINT p = centre(4);
  POINT screen = p;
  ClientToScreen(toolbar_window(), &screen);
  SetCursorPos(screen.x, screen.y);
  SendMessageA(toolbar_window(), WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
  EXPECT_TRUE(KillTimer(toolbar_window(), TIMER_TOOLBAR_TIP));
  SendMessageA(toolbar_window(), WM_TIMER, TIMER_TOOLBAR_TIP, 0);
  ASSERT_NE(info_tip_window(), nullptr);
  EXPECT_STREQ(info_tip_text(), "Options");
  EXPECT_TRUE(KillTimer(info_tip_window(), TIMER_TIP_LIFETIME));
  EXPECT_TRUE(KillTimer(info_tip_window(), TIMER_TIP_LEAVE));
  for (UINT id : {124u, 125u, 126u, 127u}) EXPECT_FALSE(KillTimer(main_window, id)) << id;
  info_tip_hide();
  EXPECT_EQ(info_tip_window(), nullptr);
}
