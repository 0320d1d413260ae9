// /background, /dqwindow and /tray: what their words choose, what they store and the messages
// of their errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/window_fixture.h"
#include "../ui/picture_files.h"
#include "commands/window_commands.h"
#include "core/settings.h"
#include "script/command.h"
#include "ui/background.h"
#include "ui/tray.h"

namespace {

// Runs the /background, /dqwindow and /tray handlers directly on argv built from a line. It checks
// what they store in the ini settings and options, the text left in a window, and error_text.
// argv_holder frees the argv built by cmd_argv_build when it goes out of scope. The fixture writes
// a red bitmap to a temporary file, creates a #sky channel window, saves the single message window
// option and clears error_text; TearDown restores the option and deletes the file. run dispatches
// on argv[0], so lines start with the bare command name.
struct argv_holder {
  char** argv;
  explicit argv_holder(const std::string& line) : argv(cmd_argv_build(line.c_str())) {}
  ~argv_holder() { cmd_argv_free(argv); }
};

class ChromeCommandTest : public MdiFixture {
 protected:
  // Path of the 8 by 8 all-red bitmap that serves as a file the commands can load.
  std::string red;
  HWND sky = nullptr;
  int saved_single = 0;
  void SetUp() override {
    MdiFixture::SetUp();
    red = picture_files::temp_file("chrome red.bmp", picture_files::bmp_halves(8, 8, RGB(255, 0, 0), RGB(255, 0, 0)));
    sky = window_create("#sky", WINDOW_CHANNEL, 0, 0);
    ASSERT_NE(sky, nullptr);
    // Saved so that switching the dedicated query window on and off does not carry into later
    // tests.
    saved_single = option_get(OPT_SINGLE_MESSAGE_WINDOW);
    error_text[0] = 0;
  }
  void TearDown() override {
    option_set(OPT_SINGLE_MESSAGE_WINDOW, saved_single);
    DeleteFileA(red.c_str());
    error_text[0] = 0;
    MdiFixture::TearDown();
  }
  // Runs one of the three commands from the #sky window.
  int run(const std::string& line) {
    argv_holder holder(line);
    char a[COMMAND_BUFFER_SIZE], b[COMMAND_BUFFER_SIZE];
    std::string name = holder.argv[0];
    if (name == "background") return cmd_background(sky, holder.argv, a, b);
    if (name == "dqwindow") return cmd_dqwindow(sky, holder.argv, a, 1);
    if (name == "tray") return cmd_tray(holder.argv);
    // An unknown command name fails the test and returns -1, a value no expectation accepts.
    ADD_FAILURE() << line;
    return -1;
  }
  // Walks to the last node of the window's line list; an unknown window or an empty list gives an
  // empty string.
  std::string last_line(HWND window) {
    window_rec* rec = window_find_by_hwnd(window);
    const line_list* node = rec ? rec->lines : nullptr;
    while (node && node->next) node = node->next;
    return node ? node->text : "";
  }
};

}  // namespace

TEST_F(ChromeCommandTest, BackgroundWordsChooseTheWindowTheStyleAndTheKey) {
  // Quoting keeps the path one token, since the file name itself contains a blank.
  const std::string file = "\"" + red + "\"";
  struct row {
    std::string line;
    const char* key;
    std::string value;
  };
  // Each row runs a line and then reads the ini value under its key, so later rows see what
  // earlier ones left. The number after the comma is the style: -f gives 1, -t 4, -r 3, and -c and
  // -p give 0.
  const row rows[] = {
      // A named window with a file and a style: its own key.
      {"background -f #sky " + file, "#sky", red + ",1"},
      // A style alone, for the window the command runs in.
      {"background -t", "#sky", red + ",4"},
      // "e": the default of the window's kind, and the window's own key goes.
      {"background -re #sky " + file, "wchannel", red + ",3"},
      {"background -re #sky " + file, "#sky", ""},
      {"background -xe #sky", "wchannel", ""},
      // The bars take a file only; "x" removes it.
      {"background -h " + file, "switchbar", red},
      {"background -hx", "switchbar", ""},
      {"background -l " + file, "toolbar", red},
      {"background -lx", "toolbar", ""},
      // The main window's area has no Photo style: it becomes Center.
      {"background -mp " + file, "@mdi", red + ",0"},
      {"background -mx", "@mdi", ""},
  };
  for (const row& r : rows) {
    EXPECT_EQ(run(r.line), 1) << r.line;
    EXPECT_EQ(ini_get("background", r.key), r.value) << r.line;
  }
  // No row set an error, not even the removals.
  EXPECT_STREQ(error_text, "");
}

TEST_F(ChromeCommandTest, BackgroundErrorsLeaveWhatIsStored) {
  // A stored value is set first so each failing row can be shown to leave it unchanged.
  ASSERT_EQ(run("background -c #sky \"" + red + "\""), 1);
  struct row {
    std::string line;
    std::string error;
  };
  const row rows[] = {
      {"background", "* /background: insufficient parameters"},
      {"background -h", "* /background: insufficient parameters"},
      {"background =nobody \"" + red + "\"", "* /background: no such nick"},
      {"background -c #sky nothere.bmp", "* /background: unable to load 'nothere.bmp'"},
      {"background -sc \"" + red + "\"", "* /background: invalid window"},
  };
  for (const row& r : rows) {
    // Cleared for each row so the check sees only that row's message.
    error_text[0] = 0;
    EXPECT_EQ(run(r.line), 0) << r.line;
    EXPECT_EQ(std::string(error_text), r.error) << r.line;
  }
  EXPECT_EQ(ini_get("background", "#sky"), red + ",0");
}

TEST_F(ChromeCommandTest, DqwindowSwitchesAndOpensTheMessageWindow) {
  EXPECT_EQ(run("dqwindow on"), 1);
  EXPECT_EQ(option_get(OPT_SINGLE_MESSAGE_WINDOW), 1);
  EXPECT_EQ(last_line(sky), "* Dedicated query window is ON");
  EXPECT_EQ(run("dqwindow off"), 1);
  EXPECT_EQ(option_get(OPT_SINGLE_MESSAGE_WINDOW), 0);
  EXPECT_EQ(last_line(sky), "* Dedicated query window is OFF");
  // With no word the command only reports the current state, which is still OFF.
  EXPECT_EQ(run("dqwindow"), 1);
  EXPECT_EQ(last_line(sky), "* Dedicated query window is OFF");

  // The message window does not exist until the open word creates it.
  EXPECT_EQ(window_find_by_name(MESSAGE_WINDOW_NAME), nullptr);
  EXPECT_EQ(run("dqwindow open"), 1);
  window_rec* messages = window_find_by_name(MESSAGE_WINDOW_NAME);
  ASSERT_NE(messages, nullptr);
  EXPECT_EQ(run("dqwindow hide"), 1);
  EXPECT_FALSE(IsWindowVisible(messages->hwnd));
  EXPECT_EQ(run("dqwindow sideways"), 0);
  EXPECT_STREQ(error_text, "* /dqwindow: invalid parameters");
}

TEST_F(ChromeCommandTest, TrayRefusesWhatItCannotDo) {
  // Called with 2 so that tray_icon_added reads 0 before the rows run.
  tray_icon(2);   // an icon an earlier test of the same process left
  ASSERT_EQ(tray_icon_added(), 0);
  struct row {
    const char* line;
    const char* error;
  };
  const row rows[] = {
      {"tray", "* /tray: insufficient parameters"},
      {"tray sometimes", "* /tray: invalid parameters"},
      {"tray -i", "* /tray: insufficient parameters"},
  };
  for (const row& r : rows) {
    error_text[0] = 0;
    EXPECT_EQ(run(r.line), 0) << r.line;
    EXPECT_STREQ(error_text, r.error) << r.line;
  }
  error_text[0] = 0;
  // A missing icon file fails, names the file in the error, stores nothing under trayicon and adds
  // no icon.
  EXPECT_EQ(run("tray -i no-such-icon.ico on"), 0);
  EXPECT_NE(std::string(error_text).find("no-such-icon.ico"), std::string::npos) << error_text;
  EXPECT_EQ(ini_get("files", "trayicon"), "");
  EXPECT_EQ(tray_icon_added(), 0);
}
