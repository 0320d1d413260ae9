// Custom windows and their lines, buffers read from files, tab stops and the /strip text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../core/window_fixture.h"
#include "commands/window_commands.h"
#include "core/window_text.h"
#include "script/command.h"
#include "ui/colours.h"

namespace {

// Builds the argument vector from a command line on construction and frees it on destruction, so
// every return path out of run() releases it.
struct argv_holder {
  char** argv;
  explicit argv_holder(const char* line) : argv(cmd_argv_build(line)) {}
  ~argv_holder() { cmd_argv_free(argv); }
};

// Function-local static, so the captured lines outlive each test; the fixture's SetUp clears them
// so one test's errors never reach the next.
std::vector<std::string>& errors() {
  static std::vector<std::string> lines;
  return lines;
}
// Stands in for the script error printer: only the text is kept, and the window and the number are
// ignored.
void capture_error(HWND, const char* text, int) { errors().push_back(text); }

// Routes script errors into errors() for each test and puts window_print back afterwards;
// error_text is emptied on both ends, so a message left by one test cannot satisfy a check in
// another.
class CustomWindowTest : public MdiFixture {
 protected:
  void SetUp() override {
    MdiFixture::SetUp();
    script_error_print = capture_error;
    errors().clear();
    error_text[0] = 0;
  }
  void TearDown() override {
    script_error_print = window_print;
    error_text[0] = 0;
    MdiFixture::TearDown();
  }
  // Runs a window command; the line's first word picks the handler.
  int run(const char* line) {
    argv_holder holder(line);
    // Two command-sized scratch buffers that every handler below receives as extra arguments.
    char a[COMMAND_BUFFER_SIZE], b[COMMAND_BUFFER_SIZE];
    std::string name = holder.argv[0];
    // The position in this table is the code handed to the single cmd_aline handler, so "aline"
    // gives 0 and "cline" gives 5.
    static const char* const family[] = {"aline", "dline", "iline", "rline", "sline", "cline"};
    for (int code = 0; code < 6; code++)
      if (name == family[code]) return cmd_aline(nullptr, holder.argv, a, b, code);
    if (name == "window") return cmd_window(nullptr, holder.argv, a, b, nullptr);
    if (name == "renwin") return cmd_renwin(holder.argv, a, b);
    // An unknown first word fails the test, naming the line, and returns -1, which differs from
    // the 1 and 0 the handlers give.
    ADD_FAILURE() << line;
    return -1;
  }
  // Walks the window's linked line list in order; an unknown window yields an empty vector instead
  // of a null dereference.
  std::vector<std::string> texts(const char* window) {
    std::vector<std::string> out;
    window_rec* rec = window_find_by_name(window);
    for (const line_list* node = rec ? rec->lines : nullptr; node; node = node->next)
      out.push_back(node->text);
    return out;
  }
  // Counts from 1, so n = 1 is the head and an n past the end gives null; unlike texts(), it
  // expects the window to exist.
  line_list* line(const char* window, int n) {
    line_list* node = window_find_by_name(window)->lines;
    for (int i = 1; node && i < n; i++) node = node->next;
    return node;
  }
};

}  // namespace

// Each row gives the option word, the number of stops it gives, and the first five stops wanted. A
// stop not above the one before becomes one more than it ("-t5,3" gives 5 then 6). Stops after the
// given ones keep stepping by 8 from the last (30, 38, 46). A bare "-t" gives none and falls back
// to 8, 16, 24.
TEST(WindowTabStops, GivenStopsAndTheRest) {
  struct row {
    const char* word;
    int given;
    int stops[5];
  };
  const row rows[] = {
      {"-t0,0,30", 3, {1, 2, 30, 38, 46}},
      {"-t8,16", 2, {8, 16, 24, 32, 40}},
      {"-t5,3", 2, {5, 6, 14, 22, 30}},
      {"-t", 0, {8, 16, 24, 32, 40}},
  };
  for (const row& r : rows) {
    // The array holds WINDOW_TAB_STOPS entries, but only the first five are compared.
    int stops[WINDOW_TAB_STOPS];
    EXPECT_EQ(window_tab_stops_parse(r.word, stops), r.given) << r.word;
    for (int i = 0; i < 5; i++) EXPECT_EQ(stops[i], r.stops[i]) << r.word << " " << i;
  }
}

// Off reports OFF even when flags are set. The names come out in a fixed order (Bold, then
// Reverse, then Color) whatever order the flags were joined in.
TEST(WindowStripText, NamesTheStrippedCodes) {
  char text[TEXT_MAX];
  strip_state_text(0, STRIP_BOLD, text, sizeof text);
  EXPECT_STREQ(text, "*** Stripping is OFF");
  strip_state_text(1, STRIP_BOLD | STRIP_UNDERLINE, text, sizeof text);
  EXPECT_STREQ(text, "*** Stripping: Bold, Underline");
  strip_state_text(1, STRIP_COLOUR | STRIP_REVERSE | STRIP_BOLD, text, sizeof text);
  EXPECT_STREQ(text, "*** Stripping: Bold, Reverse, Color");
}

TEST(WindowLoadbuf, LinesOfAFile) {
  char folder[MAX_PATH], path[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  GetTempFileNameA(folder, "lb", 0, path);
  std::string content = "one\r\ntwo\n";
  content += std::string(2000, 'x') + "\r\n";
  // The length is given explicitly because building the string from the literal alone would stop
  // at the embedded NUL.
  content += std::string("bin\0ary\x01\xff", 10) + "\n";
  content += "[sect]\nin section\n[other]\nafter\nlast";
  FILE* file = std::fopen(path, "wb");
  std::fwrite(content.data(), 1, content.size(), file);
  std::fclose(file);

  std::vector<std::string> lines;
  // The file holds nine lines (one, two, the long line, bin, [sect], in section, [other], after,
  // last), and the last one has no line ending.
  ASSERT_EQ(loadbuf_read_lines(path, nullptr, 0, &lines), 1);
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "one");
  EXPECT_EQ(lines[1], "two");
  // A long line is cut to what a buffer line holds; a NUL ends the text of its line.
  EXPECT_EQ(lines[2], std::string(LINE_TEXT_MAX, 'x'));
  EXPECT_EQ(lines[3], "bin");
  EXPECT_EQ(lines[8], "last");
  // A nonzero third argument keeps only that many lines from the end: 2 of the 9 leaves "after"
  // and "last".
  ASSERT_EQ(loadbuf_read_lines(path, nullptr, 2, &lines), 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"after", "last"}));
  // The section name is matched regardless of case, and only the lines up to the next bracketed
  // header are returned.
  ASSERT_EQ(loadbuf_read_lines(path, "SECT", 0, &lines), 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"in section"}));
  DeleteFileA(path);
  // Once the file is deleted, reading it gives 0 rather than 1.
  EXPECT_EQ(loadbuf_read_lines(path, nullptr, 0, &lines), 0);
}

TEST_F(CustomWindowTest, LinesColoursAndSelections) {
  ASSERT_EQ(run("window -l10 @t"), 1);
  window_rec* rec = window_find_by_name("@t");
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->type, WINDOW_CUSTOM);
  ASSERT_NE(rec->listbox, nullptr);

  // Plain /aline lines go into the line list; later the -l lines go into the listbox, which /sline
  // and dline -l act on.
  EXPECT_EQ(run("aline -c4 @t red"), 1);
  EXPECT_EQ(run("aline 20 @t normal"), 1);
  EXPECT_EQ(run("aline -h @t marked"), 1);
  EXPECT_EQ(texts("@t"), (std::vector<std::string>{"red", "normal", "marked"}));
  EXPECT_EQ(line("@t", 1)->tag, 4);
  // Outside 0 to 15 a line takes "Normal text".
  EXPECT_EQ(line("@t", 2)->tag, colour_misc_b);
  EXPECT_NE(rec->activity, ACTIVITY_NONE);
  // "RED" differs from the existing "red" only in case, and the count stays 3, so -n adds nothing
  // here.
  EXPECT_EQ(run("aline -n @t RED"), 1);
  EXPECT_EQ(rec->line_count, 3);

  EXPECT_EQ(run("cline 9 @t 2"), 1);
  EXPECT_EQ(line("@t", 2)->tag, 9);
  EXPECT_EQ(line("@t", 2)->text, std::string("normal"));
  EXPECT_EQ(run("rline @t 2 replaced"), 1);
  // /iline puts the text before the given position; with four lines, position 5 is one past the
  // end, so "bottom" goes last.
  EXPECT_EQ(run("iline @t 1 top"), 1);
  EXPECT_EQ(run("iline @t 5 bottom"), 1);
  EXPECT_EQ(texts("@t"), (std::vector<std::string>{"top", "red", "replaced", "marked", "bottom"}));
  // The range is inclusive, so 2-4 removes red, replaced and marked.
  EXPECT_EQ(run("dline @t 2-4"), 1);
  EXPECT_EQ(texts("@t"), (std::vector<std::string>{"top", "bottom"}));
  EXPECT_EQ(rec->line_count, 2);

  // The listbox: /sline selects alone, -a keeps the other selections.
  for (const char* item : {"aline -l @t one", "aline -l @t two", "aline -l @t three"})
    EXPECT_EQ(run(item), 1);
  // LB_GETSEL counts from 0 while /sline counts from 1, so "sline @t 2" is row 1 here.
  auto selected = [&](int i) { return SendMessageA(rec->listbox, LB_GETSEL, i, 0) > 0; };
  EXPECT_EQ(run("sline @t 2"), 1);
  EXPECT_EQ(run("sline -a @t 3"), 1);
  EXPECT_FALSE(selected(0));
  EXPECT_TRUE(selected(1));
  EXPECT_TRUE(selected(2));
  EXPECT_EQ(run("sline @t 1"), 1);
  EXPECT_TRUE(selected(0));
  EXPECT_FALSE(selected(1));
  EXPECT_EQ(run("dline -l @t 1"), 1);
  EXPECT_EQ(SendMessageA(rec->listbox, LB_GETCOUNT, 0, 0), 2);
}

TEST_F(CustomWindowTest, ErrorsAndSortedWindows) {
  ASSERT_EQ(run("window -s @s"), 1);
  for (const char* l : {"aline @s pear", "aline @s Apple", "aline @s fig"}) EXPECT_EQ(run(l), 1);
  // -s keeps the lines sorted without regard to case: Apple, fig, pear.
  EXPECT_EQ(texts("@s"), (std::vector<std::string>{"Apple", "fig", "pear"}));

  struct row {
    const char* line;
    const char* error;
  };
  // @s was made without -l, and /sline on it is reported as an invalid window. "dline @s 4" is
  // past its 3 lines, and names without the sign are refused.
  const row rows[] = {
      {"aline @nowindow text", "* /aline: invalid window"},
      {"aline @s", "* /aline: insufficient parameters"},
      {"rline @s x text", "* /rline: invalid parameters"},
      {"dline @s 4", "* /dline: invalid parameters"},
      {"sline @s 1", "* /sline: invalid window"},
      {"window nosign", "* /window: invalid window"},
      {"renwin @s nosign", "* /renwin: invalid window"},
  };
  for (const row& r : rows) {
    // Cleared before each row so a message from an earlier row cannot match.
    error_text[0] = 0;
    EXPECT_EQ(run(r.line), 0) << r.line;
    EXPECT_STREQ(error_text, r.error) << r.line;
  }
  ASSERT_EQ(run("window @other"), 1);
  // Renaming onto a name already in use fails. A good rename drops the old name and keeps all 3
  // lines under the new one.
  EXPECT_EQ(run("renwin @s @other"), 0);
  EXPECT_STREQ(error_text, "* /renwin: window exists");
  EXPECT_EQ(run("renwin @s @fruit"), 1);
  EXPECT_EQ(window_find_by_name("@s"), nullptr);
  EXPECT_EQ(texts("@fruit").size(), 3u);
}

TEST_F(CustomWindowTest, PlaceFontAndTabStops) {
  // Order here: tab stops, name, x y width height, the text kept in custom_text, font size, then
  // the rest of the line as the font name, spaces included.
  ASSERT_EQ(run("window -t0,0,30 @f 10 20 300 200 menu.txt 12 Courier New"), 1);
  window_rec* rec = window_find_by_name("@f");
  ASSERT_NE(rec, nullptr);
  RECT rect;
  GetWindowRect(rec->hwnd, &rect);
  // Only the size is compared, since GetWindowRect reports screen coordinates.
  EXPECT_EQ(rect.right - rect.left, 300);
  EXPECT_EQ(rect.bottom - rect.top, 200);
  EXPECT_STREQ(rec->custom_text, "menu.txt");
  EXPECT_EQ(rec->font_size, 12);
  EXPECT_STREQ(rec->font_name, "Courier New");
  EXPECT_NE(rec->font, nullptr);
  EXPECT_EQ(rec->tab_stops[0], 1);
  EXPECT_EQ(rec->tab_stops[1], 2);
  EXPECT_EQ(rec->tab_stops[2], 30);
  // An existing window is changed, not made again.
  ASSERT_EQ(run("window @f 5 5 250 150"), 1);
  EXPECT_EQ(window_find_by_name("@f"), rec);
  GetWindowRect(rec->hwnd, &rect);
  EXPECT_EQ(rect.right - rect.left, 250);
}

// /showvarn -t hides the frame in the tray; without a taskbar it says why it cannot, and the
// frame stays shown.
TEST_F(CustomWindowTest, ShowVarnInTheTrayNeedsATaskbar) {
  // Shown first so the visibility check afterwards has a known starting state.
  ShowWindow(main_window, SW_SHOWNOACTIVATE);
  // A writable array, since command_run_line takes a non-const line.
  char line[] = "showvarn -t";
  int result = command_run_line(nullptr, line, nullptr, COMMAND_MODE_COMMAND, nullptr, nullptr);
  // Whether a taskbar window is present decides which outcome is expected.
  if (FindWindowA("Shell_TrayWnd", nullptr)) {
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(IsWindowVisible(main_window));
  } else {
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(IsWindowVisible(main_window));
    // The message may come through the captured printer or be left in error_text; rfind at 0 tests
    // that the text starts with the expected words.
    std::string said = errors().empty() ? std::string(error_text) : errors().back();
    EXPECT_EQ(said.rfind("* /showvarn: there is no taskbar to hide the window in", 0), 0u) << said;
  }
}
