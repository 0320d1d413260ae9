// The keyboard hook: which keys it takes, what it posts, and that each shortcut acts once per
// press.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ui/child_window.h"
#include "ui/keyboard.h"
#include "input_fixture.h"
#include "remote/editbox_input.h"
#include "script/alias.h"

namespace {

constexpr LPARAM REPEAT = 1 << 30;
constexpr LPARAM UP = static_cast<LPARAM>(0xC0000000u);
constexpr LPARAM ALT = 1 << 29;
constexpr LPARAM EXTENDED = 1 << 24;

void keys_down(std::initializer_list<int> keys) {
  BYTE state[256] = {};
  for (int key : keys) state[key] = 0x80;
  SetKeyboardState(state);
}

struct posted {
  HWND window;
  UINT message;
  WPARAM wparam;
};

class KeyboardHookTest : public InputFixture {
 protected:
  HWND status = nullptr;
  std::string alias_path;

  void SetUp() override {
    InputFixture::SetUp();
    status = make(STATUS_WINDOW_NAME, WINDOW_STATUS);
    active_window = status;
    hook_last_key = hook_same_key = hook_altgr_down = hook_escape_pending = 0;
    keys_down({});
    type(status, "");
    taken();   // what the creation posted
  }
  void TearDown() override {
    keys_down({});
    alias_files_free_all();
    alias_index_clear(0);
    if (!alias_path.empty()) DeleteFileA(alias_path.c_str());
    InputFixture::TearDown();
  }
  LRESULT down(int key, LPARAM flags = 1) { return KeyboardProc(HC_ACTION, key, flags); }
  LRESULT up(int key, LPARAM flags = 0) { return KeyboardProc(HC_ACTION, key, flags | UP); }
  // The messages posted to the program's windows since the last call, taken off the queue.
  std::vector<posted> taken() {
    std::vector<posted> list;
    MSG message;
    for (int i = 0; i < 1000 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); i++) {
      if (message.message == WM_CHILD_KEY || message.message == WM_COMMAND ||
          message.message == WM_PASTE) {
        list.push_back({message.hwnd, message.message, message.wParam});
      } else {
        DispatchMessageA(&message);   // paints and the like
      }
    }
    return list;
  }
  void alias(const char* line) {
    alias_path = std::string(reserved) + ".als";   // a plain file: no ".ini" in it
    std::ofstream(alias_path, std::ios::binary) << line << "\r\n";
    ASSERT_NE(alias_file_load(alias_path.c_str()), nullptr);
  }
};

}  // namespace

TEST_F(KeyboardHookTest, ControlCodeKeysActOncePerPressWhateverTheRepeats) {
  keys_down({VK_CONTROL});
  EXPECT_EQ(down(VK_CONTROL), 0);
  EXPECT_EQ(down('B'), 1);
  for (int i = 0; i < 3; i++) EXPECT_EQ(down('B', REPEAT | 1), 1);   // held: swallowed, idle
  EXPECT_EQ(editbox(status), "\x02");
  up('B');
  EXPECT_EQ(down('B'), 1);   // a new press
  EXPECT_EQ(down('U'), 1);
  EXPECT_EQ(editbox(status), "\x02\x02\x1f");
  // The same key message seen twice acts once.
  up('U');
  EXPECT_EQ(down('R'), 1);
  EXPECT_EQ(down('R'), 1);
  EXPECT_EQ(editbox(status), "\x02\x02\x1f\x16");
}

TEST_F(KeyboardHookTest, AltGrCharactersAreNotTakenAsShortcuts) {
  // AltGr: the right Alt (extended) with Ctrl.
  keys_down({VK_CONTROL, VK_MENU});
  EXPECT_EQ(down(VK_MENU, ALT | EXTENDED | 1), 0);
  EXPECT_EQ(hook_altgr_down, 1);
  EXPECT_EQ(down('E', ALT | 1), 0);
  EXPECT_EQ(down('Q', ALT | 1), 0);
  EXPECT_TRUE(taken().empty());
  up(VK_MENU, ALT | EXTENDED);
  EXPECT_EQ(hook_altgr_down, 0);

  // The left Alt: the letter opens its dialog, once per press.
  keys_down({VK_MENU});
  EXPECT_EQ(down('E', ALT | 1), 1);
  EXPECT_EQ(down('E', ALT | REPEAT | 1), 0);   // Alt with a repeat is left alone
  std::vector<posted> list = taken();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].window, main_window);
  EXPECT_EQ(list[0].message, static_cast<UINT>(WM_COMMAND));
  EXPECT_EQ(list[0].wparam, 102u);
  up('E', ALT);
  EXPECT_EQ(down('X', ALT | 1), 0);   // a letter without a command goes on
}

TEST_F(KeyboardHookTest, AltLetGoAfterATakenKeyDoesNotReachTheWindow) {
  // Alt+E is taken: the window never sees a key between Alt's press and release, and
  // would open its menu bar on the release.
  keys_down({VK_MENU});
  EXPECT_EQ(down(VK_MENU, ALT | 1), 0);
  EXPECT_EQ(down('E', ALT | 1), 1);
  EXPECT_EQ(up('E', ALT), 0);
  keys_down({});
  EXPECT_EQ(up(VK_MENU), 1);
  // Alt pressed and let go alone reaches the window, which opens its menu bar.
  keys_down({VK_MENU});
  EXPECT_EQ(down(VK_MENU, ALT | 1), 0);
  keys_down({});
  EXPECT_EQ(up(VK_MENU), 0);
  // So does Alt with a key the hook leaves alone.
  keys_down({VK_MENU});
  EXPECT_EQ(down(VK_MENU, ALT | 1), 0);
  EXPECT_EQ(down('X', ALT | 1), 0);
  EXPECT_EQ(up('X', ALT), 0);
  keys_down({});
  EXPECT_EQ(up(VK_MENU), 0);
  taken();
}

TEST_F(KeyboardHookTest, EditboxKeysBecomeKeyCommandsOfTheWindow) {
  window_rec* rec = rec_of(status);
  struct key_case {
    int key;
    std::initializer_list<int> held;
    LRESULT swallowed;
    UINT message;     // 0: nothing posted
    HWND to;
    WPARAM wparam;
  } cases[] = {
      {VK_TAB, {}, 1, WM_CHILD_KEY, status, VK_TAB},
      {VK_UP, {}, 1, WM_CHILD_KEY, status, VK_UP},
      {VK_DOWN, {}, 1, WM_CHILD_KEY, status, VK_DOWN},
      {VK_PRIOR, {}, 1, WM_CHILD_KEY, status, VK_PRIOR},
      {VK_PRIOR, {VK_SHIFT}, 0, 0, nullptr, 0},
      {VK_HOME, {VK_CONTROL}, 1, WM_CHILD_KEY, status, VK_HOME},
      {VK_HOME, {}, 0, 0, nullptr, 0},
      // Ctrl+V: the paste goes on to the editbox, and a block it leaves is sent.
      {'V', {VK_CONTROL}, 0, WM_CHILD_KEY, status, VK_INSERT},
      {'V', {VK_CONTROL, VK_SHIFT}, 1, WM_PASTE, rec->editbox, 0},
      {VK_INSERT, {VK_CONTROL, VK_SHIFT}, 1, WM_PASTE, rec->editbox, 0},
      {VK_RETURN, {}, 1, WM_CHILD_KEY, status, VK_RETURN},
      {'F', {VK_CONTROL}, 1, WM_CHILD_KEY, status, 'F'},
      {VK_F2, {}, 0, 0, nullptr, 0},   // no alias F2
  };
  for (const key_case& c : cases) {
    keys_down(c.held);
    EXPECT_EQ(down(c.key), c.swallowed) << c.key;
    up(c.key);
    std::vector<posted> list = taken();
    if (!c.message) {
      EXPECT_TRUE(list.empty()) << c.key;
      continue;
    }
    ASSERT_EQ(list.size(), 1u) << c.key;
    EXPECT_EQ(list[0].message, c.message) << c.key;
    EXPECT_EQ(list[0].window, c.to) << c.key;
    if (c.message == WM_CHILD_KEY) {
      EXPECT_EQ(list[0].wparam, c.wparam) << c.key;
    }
  }
  // Enter is noted as typed, once for a held key, and cleared when it comes up.
  keys_down({});
  EXPECT_EQ(down(VK_RETURN), 1);
  EXPECT_EQ(down(VK_RETURN, REPEAT | 1), 1);
  EXPECT_EQ(keyboard_enter_noted, 1);
  EXPECT_EQ(taken().size(), 1u);
  up(VK_RETURN);
  EXPECT_EQ(keyboard_enter_noted, 0);
}

TEST_F(KeyboardHookTest, FunctionKeysWithAnAliasAreTaken) {
  alias("F2 /echo -s pressed");
  EXPECT_EQ(down(VK_F2), 1);
  std::vector<posted> list = taken();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].window, status);
  EXPECT_EQ(list[0].wparam, static_cast<WPARAM>(VK_F2));
  keys_down({VK_SHIFT});
  EXPECT_EQ(down(VK_F3), 0);   // no alias sF3
}

TEST_F(KeyboardHookTest, KeysGoOnWhileTheMouseIsCaptured) {
  SetCapture(status);
  keys_down({VK_CONTROL});
  EXPECT_EQ(down('B'), 0);
  EXPECT_EQ(down(VK_TAB), 0);
  ReleaseCapture();
  EXPECT_EQ(editbox(status), "");
  EXPECT_TRUE(taken().empty());
}

TEST_F(KeyboardHookTest, EscMinimisesOnlyWithItsOption) {
  option_set(OPT_ESC_MINIMISES, 0);
  EXPECT_EQ(down(VK_ESCAPE), 0);
  up(VK_ESCAPE);
  EXPECT_TRUE(taken().empty());
  option_set(OPT_ESC_MINIMISES, 1);
  EXPECT_EQ(down(VK_ESCAPE), 1);
  EXPECT_TRUE(taken().empty());   // it acts when the key comes up
  up(VK_ESCAPE);
  std::vector<posted> list = taken();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].wparam, static_cast<WPARAM>(VK_ESCAPE));
  option_set(OPT_ESC_MINIMISES, 0);
}
