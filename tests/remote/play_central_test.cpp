// Play Central: the /play queue in its window, with pause, delays, reordering and stopping.
#include "script_fixture.h"

#include <cstdio>
#include <string>

#include "remote/play.h"
#include "resource.h"

namespace {

class PlayCentral : public ScriptFixture {
 protected:
  std::string folder;

  void SetUp() override {
    ScriptFixture::SetUp();
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    folder = std::string(temp) + "varn_play_central_test\\";
    CreateDirectoryA(folder.c_str(), nullptr);
  }
  void TearDown() override {
    if (play_control_dialog) DestroyWindow(play_control_dialog);
    play_stop(PLAY_STOP_ALL, nullptr);
    play_paused = 0;
    ScriptFixture::TearDown();
  }
  std::string write(const std::string& name, const std::string& text) {
    std::string path = folder + name;
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    return path;
  }
  int run(const std::string& line) {
    return command_run_line(status, line.c_str(), nullptr, COMMAND_MODE_COMMAND, nullptr, nullptr);
  }
  std::string eval(const char* text) {
    char value[TEXT_MAX];
    str_copy(value, text, sizeof value);
    identifier_evaluate_text(status, value, sizeof value, nullptr, nullptr);
    return value;
  }
  HWND list() { return GetDlgItem(play_control_dialog, IDC_PLAY_QUEUE); }
  void select_only(int place) {
    SendMessageA(list(), LB_SETSEL, FALSE, -1);
    if (place >= 0) SendMessageA(list(), LB_SETSEL, TRUE, place);
    SendMessageA(play_control_dialog, WM_COMMAND, MAKEWPARAM(IDC_PLAY_QUEUE, LBN_SELCHANGE),
                 (LPARAM)list());
  }
  void press(int id) {
    SendMessageA(play_control_dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 (LPARAM)GetDlgItem(play_control_dialog, id));
  }
  std::string text_of(int id) {
    char text[64] = "";
    GetDlgItemTextA(play_control_dialog, id, text, sizeof text);
    return text;
  }
  int items() { return (int)SendMessageA(list(), LB_GETCOUNT, 0, 0); }
};

TEST_F(PlayCentral, ShowsTheQueueAndChangesIt) {
  std::string a = write("a.txt", "1\n2\n3\n");
  std::string b = write("b.txt", "x\ny\n");
  std::string c = write("c.txt", "z\n");
  ASSERT_EQ(1, run("/play Bob \"" + a + "\" 100"));
  ASSERT_EQ(1, run("/play Ann \"" + b + "\" 200"));
  ASSERT_EQ(1, run("/playctrl"));
  ASSERT_TRUE(play_control_dialog);
  EXPECT_EQ(2, items());
  ASSERT_EQ(1, run("/play Cid \"" + c + "\" 300"));
  EXPECT_EQ(3, items());   // the window follows the queue

  // Moving and delays need a selection; Up and Down exactly one.
  select_only(-1);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(play_control_dialog, IDC_PLAY_FASTER)));
  select_only(1);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(play_control_dialog, IDC_PLAY_UP)));
  press(IDC_PLAY_FASTER);
  EXPECT_EQ("300", eval("$play(Ann).delay"));
  press(IDC_PLAY_SLOWER);
  press(IDC_PLAY_SLOWER);
  EXPECT_EQ("100", eval("$play(Ann).delay"));

  // Ann moves to the head: Bob waits and Ann plays.
  press(IDC_PLAY_UP);
  EXPECT_EQ("Ann Bob Cid", eval("$play(1) $play(2) $play(3)"));
  EXPECT_EQ("paused", eval("$play(Bob).status"));
  EXPECT_EQ("playing", eval("$play(Ann).status"));
  EXPECT_EQ("* Playing 'b.txt' to Ann with 100ms delay", last_line(status));
  // The last one cannot go further down: nothing changes.
  select_only(2);
  press(IDC_PLAY_DOWN);
  EXPECT_EQ("Ann Bob Cid", eval("$play(1) $play(2) $play(3)"));

  // Stop removes the selected requests; the next one starts when the head went.
  SendMessageA(list(), LB_SETSEL, TRUE, 0);
  press(IDC_PLAY_STOP);
  EXPECT_EQ("1", eval("$play(0)"));
  EXPECT_EQ("Bob playing", eval("$play(1) $play(1).status"));
  EXPECT_EQ(1, items());

  // Pause holds every line back until Resume.
  EXPECT_EQ("Paus&e", text_of(IDC_PLAY_PAUSE));
  press(IDC_PLAY_PAUSE);
  EXPECT_EQ("R&esume", text_of(IDC_PLAY_PAUSE));
  sent();
  play_timer_tick();
  EXPECT_EQ("", sent());
  press(IDC_PLAY_PAUSE);
  play_timer_tick();
  EXPECT_EQ(0u, sent().find("PRIVMSG Bob :"));

  // A second /playctrl brings the same window forward.
  HWND open = play_control_dialog;
  ASSERT_EQ(1, run("/playctrl"));
  EXPECT_EQ(open, play_control_dialog);
  press(IDCANCEL);
  EXPECT_EQ(nullptr, play_control_dialog);
}

}  // namespace
