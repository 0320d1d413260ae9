// Play Central: the /play queue in its window, with pause, delays, reordering and stopping.
#include "script_fixture.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/settings.h"
#include "remote/play.h"
#include "resource.h"

namespace {

// Fixture for the Play Central tests: each test gets a folder under the temp path, its own
// settings file in place of the program's, and helpers that drive the control dialog by sending
// the same WM_COMMAND messages its controls would send.
class PlayCentral : public ScriptFixture {
 protected:
  std::string folder;
  // Every path write() creates; TearDown deletes them all before removing the folder, because
  // RemoveDirectoryA removes only an empty folder.
  std::vector<std::string> written;
  // The global settings path as it was before SetUp, copied back in TearDown so later tests use
  // the program's own file again.
  char saved_ini_path[MAX_PATH];

  void SetUp() override {
    // The base fixture runs first so the status window and script state exist before the folder
    // and settings path are changed.
    ScriptFixture::SetUp();
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // A folder of this process: tests that run at the same time keep their files apart.
    folder = std::string(temp) + "varn_play_central_" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    // The dialogs keep their settings in a settings file of the test's own.
    memcpy(saved_ini_path, ini_path, MAX_PATH);
    str_copy(ini_path, (folder + "varn.ini").c_str(), MAX_PATH);
    // Removing a file left by an earlier run with the same process id means no saved dialog
    // settings are carried into this test.
    DeleteFileA(ini_path);
  }
  void TearDown() override {
    // The dialogs are closed before the queue is stopped, so neither is left open and pointing at
    // requests that are gone.
    if (play_control_dialog) DestroyWindow(play_control_dialog);
    if (play_add_dialog) DestroyWindow(play_add_dialog);
    play_stop(PLAY_STOP_ALL, nullptr);
    // Clearing the pause flag keeps the next test from starting with its queue held back.
    play_paused = 0;
    // Null section, key and value make WritePrivateProfileStringA flush its cached copy of the
    // file, so the DeleteFileA that follows removes it.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini_path);
    DeleteFileA(ini_path);
    memcpy(ini_path, saved_ini_path, MAX_PATH);
    for (const std::string& path : written) DeleteFileA(path.c_str());
    RemoveDirectoryA(folder.c_str());
    ScriptFixture::TearDown();
  }
  std::string ini_get(const char* section, const char* key) {
    char value[TEXT_MAX] = "";
    // A missing section or key reads back as "", the default given here.
    GetPrivateProfileStringA(section, key, "", value, sizeof value, ini_path);
    return value;
  }
  std::string write(const std::string& name, const std::string& text) {
    std::string path = folder + name;
    written.push_back(path);
    // Binary mode writes the "\n" line ends as they stand.
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    return path;
  }
  int run(const std::string& line) {
    // Runs one line in the status window as a typed command and returns the command's result; the
    // tests expect 1 when it succeeds.
    return command_run_line(status, line.c_str(), nullptr, COMMAND_MODE_COMMAND, nullptr, nullptr);
  }
  std::string eval(const char* text) {
    char value[TEXT_MAX];
    str_copy(value, text, sizeof value);
    // Identifiers are evaluated in place in a TEXT_MAX buffer, and the result comes back as a
    // string.
    identifier_evaluate_text(status, value, sizeof value, nullptr, nullptr);
    return value;
  }
  // Valid only while play_control_dialog is open.
  HWND list() { return GetDlgItem(play_control_dialog, IDC_PLAY_QUEUE); }
  void select_only(int place) {
    // Index -1 with FALSE clears every selection of the multiple-selection list.
    SendMessageA(list(), LB_SETSEL, FALSE, -1);
    if (place >= 0) SendMessageA(list(), LB_SETSEL, TRUE, place);
    // LBN_SELCHANGE is sent by hand because a programmatic LB_SETSEL does not notify the dialog,
    // and the dialog enables its buttons only on that notification.
    SendMessageA(play_control_dialog, WM_COMMAND, MAKEWPARAM(IDC_PLAY_QUEUE, LBN_SELCHANGE),
                 (LPARAM)list());
  }
  void press(int id) {
    // Sends BN_CLICKED directly, so the handler runs even if the button is disabled.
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
  // The count rising from 2 to 3 shows that a request added while the window is open appears in
  // its list.
  ASSERT_EQ(1, run("/play Cid \"" + c + "\" 300"));
  EXPECT_EQ(3, items());   // the window follows the queue

  // Moving and delays need a selection; Up and Down exactly one.
  select_only(-1);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(play_control_dialog, IDC_PLAY_FASTER)));
  // Index 1 is Ann, who was queued second.
  select_only(1);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(play_control_dialog, IDC_PLAY_UP)));
  // Worked trace for Ann: 200 becomes 300 after Faster, then 200 and 100 after two Slower presses,
  // so each press changes the delay by 100.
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
  // Calling sent() first discards earlier output, so only what the tick sends is compared.
  sent();
  play_timer_tick();
  EXPECT_EQ("", sent());
  press(IDC_PLAY_PAUSE);
  play_timer_tick();
  // Once the queue is resumed, one tick sends Bob's next line.
  EXPECT_EQ(0u, sent().find("PRIVMSG Bob :"));

  // A second /playctrl brings the same window forward.
  HWND open = play_control_dialog;
  ASSERT_EQ(1, run("/playctrl"));
  EXPECT_EQ(open, play_control_dialog);
  // IDCANCEL closes the window and clears play_control_dialog. Its position is stored under
  // [windows] playctrl, and the test checks only that the stored value starts with a digit.
  press(IDCANCEL);
  EXPECT_EQ(nullptr, play_control_dialog);
  EXPECT_EQ(0u, ini_get("windows", "playctrl").find_first_of("0123456789"));
}

TEST_F(PlayCentral, AddPlayRunsTheLineItBuildsAndKeepsItsSettings) {
  std::string a = write("a.txt", "x\ny\nz\n");
  // /play with no parameters opens the Add Play dialog instead of playing.
  ASSERT_EQ(1, run("/play"));
  HWND d = play_add_dialog;
  ASSERT_TRUE(d);
  SetDlgItemTextA(d, IDC_PLAY_QUICK, "mine");
  SetDlgItemTextA(d, IDC_PLAY_FILE, a.c_str());
  SendDlgItemMessageA(d, IDC_PLAY_METHOD, CB_SETCURSEL, PLAY_METHOD_FILE, 0);
  SetDlgItemTextA(d, IDC_PLAY_VALUE, "2");
  SetDlgItemTextA(d, IDC_PLAY_TARGET, "Bob");
  // A long delay: no line of the request goes before it is read back, however slow the machine.
  SetDlgItemTextA(d, IDC_PLAY_DELAY, "9000");
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(d, IDOK));
  EXPECT_EQ("Bob 2 9000", eval("$play(1) $play(1).lines $play(1).delay"));
  EXPECT_EQ(a, ini_get("playfile", "n0"));
  // Saved fields, in the order that SavedSettingsReadBack checks: name, quoted file, method number
  // (0 for file), value, target, delay, priority and hide.
  EXPECT_EQ("mine,\"" + a + "\",0,2,Bob,9000,0,0", ini_get("play", "n0"));

  // Choosing the saved name brings its fields back; Delete forgets it.
  SetDlgItemTextA(d, IDC_PLAY_TARGET, "");
  SendDlgItemMessageA(d, IDC_PLAY_QUICK, CB_SETCURSEL, 0, 0);
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_PLAY_QUICK, CBN_SELCHANGE), (LPARAM)GetDlgItem(d, IDC_PLAY_QUICK));
  char target[32] = "";
  GetDlgItemTextA(d, IDC_PLAY_TARGET, target, sizeof target);
  EXPECT_STREQ("Bob", target);
  // Delete removes the chosen saved entry, so [play] n0 reads back empty.
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_PLAY_QUICK_DELETE, BN_CLICKED), 0);
  EXPECT_EQ("", ini_get("play", "n0"));
}

}  // namespace

namespace {

// One set of Add Play fields and the command line expected from them.
struct add_case {
  play_add_settings settings;
  const char* line;   // "" when nothing runs
};

TEST(PlayAdd, BuildsThePlayLineFromItsFields) {
  // The expected lines show the mapping: every line starts with "/!", hide adds "." to the command
  // name, and priority adds "p". "Status Window" becomes "s" with no target, and "Active Window"
  // becomes the name passed in. An empty file value gives f1 and a line value of 0 gives l1. A
  // topic with no name, or a file method with no file, builds nothing.
  const add_case cases[] = {
      {{"", "c:\\a b.txt", PLAY_METHOD_FILE, "3", "#chan", 500, 0, 0}, "/!play -f3 #chan \"c:\\a b.txt\" 500"},
      {{"", "c:\\a.txt", PLAY_METHOD_FILE, "", "Status Window", 100, 1, 1}, "/!.play -spf1 \"c:\\a.txt\" 100"},
      {{"", "c:\\a.txt", PLAY_METHOD_LINE, "0", "Bob", 50, 0, 0}, "/!play -l1 Bob \"c:\\a.txt\" 50"},
      {{"", "c:\\a.txt", PLAY_METHOD_TOPIC, "intro", "Active Window", 300, 0, 0},
       "/!play -tintro #here \"c:\\a.txt\" 300"},
      {{"", "c:\\a.txt", PLAY_METHOD_TOPIC, "", "Bob", 300, 0, 0}, ""},
      {{"", "", PLAY_METHOD_CLIPBOARD, "", "Bob", 1000, 1, 0}, "/!play -pb Bob 1000"},
      {{"", "c:\\a.txt", PLAY_METHOD_RANDOM, "", "Bob", 1000, 0, 0}, "/!play -r Bob \"c:\\a.txt\" 1000"},
      {{"", "", PLAY_METHOD_FILE, "1", "Bob", 1000, 0, 0}, ""},
  };
  for (const add_case& c : cases) {
    char line[TEXT_MAX];
    // "#here" stands for the active window's name. The result is nonzero only when a line was
    // written.
    int made = play_add_command(&c.settings, "#here", line, sizeof line);
    // An expected "" means no line may be made.
    EXPECT_EQ(c.line[0] != 0, made != 0) << c.line;
    if (made) {
      EXPECT_STREQ(c.line, line);
    }
  }
}

TEST(PlayAdd, SavedSettingsReadBack) {
  // The file name contains a comma, so the format has to keep it inside one field.
  play_add_settings a = {"quick", "c:\\my, file.txt", PLAY_METHOD_TOPIC, "intro", "#chan", 300, 1, 0};
  char text[TEXT_MAX];
  play_add_settings_format(&a, text, sizeof text);
  // The file is quoted so its comma does not split the fields; 2 is the topic method.
  EXPECT_STREQ("quick,\"c:\\my, file.txt\",2,intro,#chan,300,1,0", text);
  play_add_settings b;
  ASSERT_TRUE(play_add_settings_parse(text, &b));
  EXPECT_STREQ("quick", b.name);
  EXPECT_STREQ("c:\\my, file.txt", b.file);
  EXPECT_EQ(PLAY_METHOD_TOPIC, b.method);
  EXPECT_STREQ("intro", b.value);
  EXPECT_STREQ("#chan", b.target);
  EXPECT_EQ(300, b.delay);
  EXPECT_EQ(1, b.priority);
  EXPECT_EQ(0, b.hide);
  // Empty text parses to nothing and reports failure.
  EXPECT_FALSE(play_add_settings_parse("", &b));
}

}  // namespace
