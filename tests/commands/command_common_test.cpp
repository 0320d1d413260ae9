// The handler convention: argv helpers, number tests, switch groups, /echo and the stubs of
// the commands that are not built yet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/channel_commands.h"
#include "commands/command_common.h"
#include "commands/script_commands.h"
#include "commands/window_commands.h"
#include "core/app.h"
#include "core/window_text.h"
#include "script/command.h"
#include "ui/colours.h"

namespace {

// An argv as the executor builds it.
struct argv_holder {
  // Tests the helpers that command handlers share, then /echo and /return. The helpers join argv
  // entries back into text, read quoted tokens, tell integers from numbers, and read switch groups
  // and on/off words. argv_holder builds argv with cmd_argv_build as the executor does and frees
  // it on scope exit. EchoTest swaps echo_print and script_error_print for capturing functions
  // that record each line with the print globals in force at that moment, and TearDown restores
  // the window printers. error_text is cleared before and after each echo test because the failing
  // cases read it.
  char** argv;
  explicit argv_holder(const char* line) : argv(cmd_argv_build(line)) {}
  ~argv_holder() { cmd_argv_free(argv); }
};

}  // namespace

TEST(HandlerArgv, JoinKeepsTheSpacingOfTheLine) {
  struct row {
    const char* line;
    int first;
    const char* joined;
  };
  const row rows[] = {
      {"msg nick hello  there", 2, "hello  there"},
      {"echo a b c", 1, "a b c"},
      {"echo a b c", 3, "c"},
      {"echo a", 2, ""},
  };
  for (const row& r : rows) {
    argv_holder holder(r.line);
    char out[TEXT_MAX] = "";
    // Copying starts at entry first and keeps the line's own spacing, so two blanks stay two; a
    // first past the last entry gives an empty string.
    argv_join(r.first, out, holder.argv);
    EXPECT_STREQ(out, r.joined) << r.line;
  }
  // A small buffer cuts the text.
  argv_holder holder("echo abcdef ghij");
  char small[6] = "";
  // With a size of 6, five characters fit before the terminator, giving abcde.
  argv_join(1, small, holder.argv, sizeof small);
  EXPECT_STREQ(small, "abcde");
}

TEST(HandlerArgv, QuotedToken) {
  struct row {
    const char* line;
    int index;
    int flag;
    int result;
    const char* token;
  };
  // The result is the number of argv entries the token used, 1 or 2 here, or -1 when there is
  // none. With flag 1 the text after = is returned, and a word without = fails.
  const row rows[] = {
      {"load \"my file.txt\" rest", 1, 0, 2, "my file.txt"},
      {"load \"one.txt\" rest", 1, 0, 1, "one.txt"},
      // The entries join with one blank unless the next keeps blanks of its own.
      {"load \"a  b\" rest", 1, 0, 2, "a b"},
      {"load plain.txt", 1, 0, 1, "plain.txt"},
      {"load key=value", 1, 1, 1, "value"},
      {"load novalue", 1, 1, -1, ""},
      {"load \"never closed", 1, 0, -1, ""},
      {"load", 1, 0, -1, ""},
  };
  for (const row& r : rows) {
    argv_holder holder(r.line);
    // out starts as "x" so an empty expectation shows the function writes an empty string when it
    // fails.
    char out[TEXT_MAX] = "x";
    EXPECT_EQ(argv_quoted_token(holder.argv, r.index, out, sizeof out, r.flag), r.result) << r.line;
    EXPECT_STREQ(out, r.token) << r.line;
  }
  // Reaching the size gives nothing.
  argv_holder holder("load \"abcdefgh ijkl\"");
  char out[8];
  // "abcdefgh ijkl" needs more than the 8 bytes given, so the call fails and leaves out empty.
  EXPECT_EQ(argv_quoted_token(holder.argv, 1, out, sizeof out, 0), -1);
  EXPECT_STREQ(out, "");
}

TEST(HandlerArgv, QuotedTokenStopsAfterFiftyEntries) {
  // The quote spans sixty-one words, more than the fifty entries the test allows, so the token is
  // refused.
  std::string line = "load \"a";
  for (int i = 0; i < 60; i++) line += " w";
  line += "\"";
  argv_holder holder(line.c_str());
  char out[TEXT_MAX];
  EXPECT_EQ(argv_quoted_token(holder.argv, 1, out, sizeof out, 0), -1);
  EXPECT_STREQ(out, "");
}

TEST(HandlerNumbers, IntegerAndNumberTests) {
  struct row {
    const char* text;
    int integer;
    int number;
  };
  // is_integer accepts an optional sign followed by digits only. is_number also allows one decimal
  // point, with digits after it or only before it, as in -.5 and 5.; a leading blank fails both.
  const row rows[] = {
      {"12", 1, 1},  {"-12", 1, 1}, {"+3", 1, 1},  {"1.5", 0, 1}, {"-.5", 0, 1},
      {"1.2.3", 0, 0}, {"", 0, 0},  {"-", 0, 0},   {".", 0, 0},   {"1a", 0, 0},
      {" 1", 0, 0},  {"5.", 0, 1},
  };
  for (const row& r : rows) {
    EXPECT_EQ(is_integer(r.text), r.integer) << r.text;
    EXPECT_EQ(is_number(r.text), r.number) << r.text;
  }
}

TEST(HandlerSwitches, GroupsLettersAndNumbers) {
  EXPECT_TRUE(argv_is_switch("-sn"));
  // A blank before the dash is still allowed.
  EXPECT_TRUE(argv_is_switch(" -s"));
  EXPECT_FALSE(argv_is_switch("s"));
  EXPECT_FALSE(argv_is_switch(nullptr));
  EXPECT_TRUE(argv_switch_has("-sn", 'n'));
  EXPECT_TRUE(argv_switch_has("-ns", 's'));
  EXPECT_FALSE(argv_switch_has("-sn", 'x'));
  EXPECT_FALSE(argv_switch_has("sn", 's'));
  // Switch letters are case sensitive, so E does not match e.
  EXPECT_FALSE(argv_switch_has("-E", 'e'));
  // The digits after the letter are read; the third argument is used when the letter has no
  // digits, and -1 comes back when the letter is absent.
  EXPECT_EQ(argv_switch_number("-si4", 'i', 2), 4);
  EXPECT_EQ(argv_switch_number("-is", 'i', 2), 2);
  EXPECT_EQ(argv_switch_number("-s", 'i', 2), -1);
  EXPECT_EQ(argv_switch_number("-u30", 'u', 0), 30);
  EXPECT_TRUE(word_is_on("ON"));
  EXPECT_TRUE(word_is_off(" Off"));
  EXPECT_FALSE(word_is_on("onx"));
}

namespace {

// One captured echo line, together with the print globals as they were when it was printed.
struct printed {
  HWND window;
  std::string text;
  int colour;
  int indent;
  int line_flag;
  int timestamp;
  int highlight;
  int activity;
  int beep;
  int flash;
  int from_message;
};
std::vector<printed>& echo_lines() {
  static std::vector<printed> lines;
  return lines;
}
void capture_echo(HWND window, const char* text, int colour) {
  // The globals are read at call time because each later echo sets them again.
  echo_lines().push_back({window, text, colour, print_indent, next_line_flag, print_timestamp,
                          print_highlight, print_activity, print_beep, print_flash,
                          line_from_message});
}
std::vector<std::string>& error_lines() {
  static std::vector<std::string> lines;
  return lines;
}
void capture_error(HWND, const char* text, int) { error_lines().push_back(text); }

class EchoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    echo_lines().clear();
    error_lines().clear();
    echo_print = capture_echo;
    script_error_print = capture_error;
    error_text[0] = 0;
  }
  void TearDown() override {
    echo_print = window_add_text;
    script_error_print = window_print;
    error_text[0] = 0;
  }
  // show is passed straight to cmd_echo; with 0, a quiet echo prints nothing.
  int echo(const char* line, int show = 1) {
    argv_holder holder(line);
    char a[COMMAND_BUFFER_SIZE];
    return cmd_echo(nullptr, holder.argv, a, show);
  }
};

}  // namespace

TEST_F(EchoTest, ParsesColourAndSwitches) {
  struct row {
    const char* line;
    int next;
    int colour;
    int indent;
    int status;
    int quiet;
  };
  // next is the argv index where the text starts. A number before or after -s is the colour, with
  // 20 coming out as 4 and -1 meaning none. A bare -i gives indent 2, and larger indents stop at
  // 50. Unknown switch letters are skipped, and without -s the first word after the switches
  // starts the text.
  const row rows[] = {
      {"echo 20 -s text", 3, 4, -1, 1, 0},
      {"echo -s 3 text", 3, 3, -1, 1, 0},
      {"echo -i text", 2, -1, 2, 0, 0},
      {"echo -i99 text", 2, -1, 50, 0, 0},
      {"echo -si7q text", 2, -1, 7, 1, 1},
      {"echo #chan text", 1, -1, -1, 0, 0},
      {"echo -xyz #chan text", 2, -1, -1, 0, 0},
  };
  for (const row& r : rows) {
    argv_holder holder(r.line);
    echo_options options;
    EXPECT_EQ(echo_parse(holder.argv, 1, &options), r.next) << r.line;
    EXPECT_EQ(options.colour, r.colour) << r.line;
    EXPECT_EQ(options.indent, r.indent) << r.line;
    EXPECT_EQ(options.status, r.status) << r.line;
    EXPECT_EQ(options.quiet, r.quiet) << r.line;
  }
  argv_holder negative("echo -1 -s text");
  echo_options options;
  echo_parse(negative.argv, 1, &options);
  // A negative colour number falls back to colour_misc_b.
  EXPECT_EQ(options.colour, colour_misc_b);
}

TEST_F(EchoTest, PrintsWithColourAndLineOptions) {
  // Each letter after -s sets one print global, checked on the captured line below; the text keeps
  // its double blank.
  EXPECT_EQ(echo("echo 20 -sthlnbfm hello  there"), 1);
  ASSERT_EQ(echo_lines().size(), 1u);
  const printed& line = echo_lines()[0];
  EXPECT_EQ(line.window, status_window);
  EXPECT_EQ(line.text, "hello  there");
  EXPECT_EQ(line.colour, 4);
  EXPECT_EQ(line.line_flag, -1);
  EXPECT_EQ(line.timestamp, 1);
  EXPECT_EQ(line.highlight, 2);
  EXPECT_EQ(line.activity, 0);
  EXPECT_EQ(line.beep, 1);
  EXPECT_EQ(line.flash, 1);
  EXPECT_EQ(line.from_message, 1);

  // With no options the colour is colour_misc_b, the indent 0 and activity 1.
  EXPECT_EQ(echo("echo -s plain"), 1);
  ASSERT_EQ(echo_lines().size(), 2u);
  EXPECT_EQ(echo_lines()[1].colour, colour_misc_b);
  EXPECT_EQ(echo_lines()[1].indent, 0);
  EXPECT_EQ(echo_lines()[1].activity, 1);
  EXPECT_EQ(echo_lines()[1].line_flag, 0);

  EXPECT_EQ(echo("echo -si text"), 1);
  EXPECT_EQ(echo_lines().back().indent, 2);
  EXPECT_EQ(echo("echo -si99 text"), 1);
  EXPECT_EQ(echo_lines().back().indent, 50);
}

TEST_F(EchoTest, QuietPrintsNothingWithoutShow) {
  EXPECT_EQ(echo("echo -sq text", 0), 1);
  EXPECT_TRUE(echo_lines().empty());
  EXPECT_EQ(echo("echo -sq text", 1), 1);
  EXPECT_EQ(echo_lines().size(), 1u);
}

TEST_F(EchoTest, FailsWithoutWindowOrText) {
  // The first word is taken as a window name, and naming no window fails with invalid window
  // before anything is printed.
  EXPECT_EQ(echo("echo nosuchwindow text"), 0);
  EXPECT_STREQ(error_text, "* /echo: invalid window");
  EXPECT_EQ(echo("echo -s"), 0);
  EXPECT_STREQ(error_text, "* /echo: insufficient parameters");
  EXPECT_EQ(echo("echo"), 0);
  EXPECT_STREQ(error_text, "* /echo: insufficient parameters");
  EXPECT_TRUE(echo_lines().empty());
}

TEST_F(EchoTest, ReturnKeepsTheBlanksOfItsText) {
  argv_holder ret("return a  b");
  char l[COMMAND_BUFFER_SIZE];
  // The joined text keeps its blanks in l, and the result is COMMAND_RETURNED rather than 1.
  EXPECT_EQ(cmd_return(ret.argv, l), COMMAND_RETURNED);
  EXPECT_STREQ(l, "a  b");
}
