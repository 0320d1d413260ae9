// Windows with editboxes that take the keyboard focus, for the tests of typing: the input
// history, completion, the keyboard hook, editbox input and popup menus. Beeps are counted.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "core/app.h"
#include "core/settings.h"
#include "core/window_rec.h"
#include "core/window_fixture.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "ui/completion.h"

namespace input_fixture {
inline int& beeps() {
  static int count = 0;
  return count;
}
inline void count_beep(int) { beeps()++; }
}  // namespace input_fixture

class InputFixture : public MdiFixture {
 protected:
  server_connection_rec saved_connection_;
  server_features_rec saved_features_;
  int saved_remote_ = 0;

  void SetUp() override {
    MdiFixture::SetUp();
    saved_connection_ = server_connection;
    saved_features_ = server_features;
    server_features_reset();
    memset(&server_connection, 0, sizeof server_connection);
    strcpy(server_connection.nick[0], "me");
    saved_remote_ = option_get(OPT_REMOTE_ENABLED);
    option_set(OPT_REMOTE_ENABLED, 0);
    input_fixture::beeps() = 0;
    input_beep = input_fixture::count_beep;
    msg_cycle_reset();
    line_list_free(msg_history);
    msg_history = nullptr;
    // A focused control needs a shown top-level window.
    ShowWindow(main_window, SW_SHOWNOACTIVATE);
  }
  void TearDown() override {
    line_list_free(msg_history);
    msg_history = nullptr;
    msg_cycle_reset();
    input_beep = sound_beep;
    option_set(OPT_REMOTE_ENABLED, saved_remote_);
    server_connection = saved_connection_;
    server_features = saved_features_;
    MdiFixture::TearDown();
  }

  HWND make(const char* name, int type, int subtype = 0) {
    HWND window = window_create(name, type, subtype, 0);
    EXPECT_NE(window, nullptr) << name;
    if (type == WINDOW_STATUS) status_window = window;
    return window;
  }
  window_rec* rec_of(HWND window) { return window_find_by_hwnd(window); }

  // Gives the window's editbox the focus and the text, with the caret at `caret` (-1: end).
  void type(HWND window, const char* text, int caret = -1) {
    window_rec* rec = rec_of(window);
    ASSERT_NE(rec->editbox, nullptr);
    SetFocus(rec->editbox);
    ASSERT_EQ(GetFocus(), rec->editbox);
    SetWindowTextA(rec->editbox, text);
    int at = caret < 0 ? static_cast<int>(strlen(text)) : caret;
    SendMessageA(rec->editbox, EM_SETSEL, at, at);
  }
  std::string editbox(HWND window) {
    char text[EDITBOX_READ_SIZE];
    editbox_text_get(rec_of(window)->editbox, text);
    return text;
  }
  int caret(HWND window) {
    DWORD start = 0, end = 0;
    SendMessageA(rec_of(window)->editbox, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(end);
  }
};
