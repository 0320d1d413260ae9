// Variables: the store and its index, wildcard and timed unsets, counting, locals, the
// commands and the substitution of % words.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/util.h"
#include "remote/script_files.h"
#include "script/command.h"
#include "script/variables.h"

namespace {

// The fixture points remote_files at a single file record of the variables kind. var_set stores
// each variable as a line in file.lines and keeps an index, var_index, for lookups.
class VariablesTest : public ::testing::Test {
 protected:
  script_file_rec file = {};
  line_list* locals = nullptr;
  char message[TEXT_MAX] = "";

  void SetUp() override {
    file.kind = SCRIPT_FILE_VARIABLES;
    remote_files = &file;
    var_index_clear(0);
    var_timers_tick(1);
    // The locals list begins with the sentinel line. LocalsShadowGlobals shows it is still the
    // only line once every local is unset.
    locals = line_list_insert(nullptr, COMMAND_LOCALS_SENTINEL, LINE_APPEND, 0);
    // error_text is global and command handlers write their messages to it, so it is cleared on
    // both sides of each test.
    error_text[0] = 0;
  }
  void TearDown() override {
    var_timers_tick(1);
    var_index_clear(0);
    line_list_free(file.lines);
    line_list_free(locals);
    remote_files = nullptr;
    error_text[0] = 0;
  }

  std::string get(const char* name, line_list* with_locals = nullptr) {
    char value[LINE_TEXT_MAX + 1];
    if (!var_get(name, value, with_locals)) return "<none>";
    return value;
  }
  void set(const char* name, const char* value) {
    // Fails the test unless var_set returns 1. A zero fifth argument fills no confirmation
    // message; ConfirmationTexts passes 1 for that.
    ASSERT_EQ(var_set(nullptr, name, value, message, 0, VAR_SET, 0, 0, nullptr), 1);
  }
  // Runs a command handler from a line such as "set -s %x 5".
  int run(const char* line, int code = 1) {
    // Splits on spaces and skips runs of them, so no word is empty. "set -s %x 5" gives four
    // words.
    std::vector<std::string> words;
    const char* p = line;
    while (*p) {
      while (*p == ' ') p++;
      if (!*p) break;
      const char* start = p;
      while (*p && *p != ' ') p++;
      words.emplace_back(start, p);
    }
    std::vector<char*> argv;
    // argv points into the strings of words, which live until run returns.
    for (std::string& w : words) argv.push_back(&w[0]);
    // Five null pointers follow the last word, so a handler that looks past the given words finds
    // null.
    for (int i = 0; i < 5; i++) argv.push_back(nullptr);
    char a[1019] = "", b[1019] = "";
    std::string command = words.empty() ? "" : words[0];
    // argv[0] is the command name. inc and dec share cmd_inc, with 1 or 0 for the direction, and
    // unset and unsetall share cmd_unset.
    if (command == "set") return cmd_set(nullptr, argv.data(), a, b, 1, locals);
    if (command == "unset" || command == "unsetall") return cmd_unset(nullptr, argv.data(), b, 1, locals);
    if (command == "inc") return cmd_inc(nullptr, argv.data(), a, b, 1, 1, locals);
    if (command == "dec") return cmd_inc(nullptr, argv.data(), a, b, 0, 1, locals);
    (void)code;
    // -1 marks a command run does not know.
    return -1;
  }
};

TEST_F(VariablesTest, SetGetAndTheFileLines) {
  set("%Greeting", "hello there");
  set("%empty", "\"\"");
  // Names match case-blind. The file line keeps the case of the first set, and its tag is the
  // lowered first letter, 'g'.
  EXPECT_EQ(get("%greeting"), "hello there");
  EXPECT_EQ(get("%empty"), "");
  EXPECT_EQ(get("%missing"), "<none>");
  ASSERT_NE(file.lines, nullptr);
  EXPECT_STREQ(file.lines->text, "%Greeting hello there");
  EXPECT_EQ(file.lines->tag, 'g');
  // A value of two quotes stores an empty value, so the line is the name alone.
  EXPECT_STREQ(file.lines->next->text, "%empty");
  EXPECT_EQ(file.unsaved, 1);
  set("%greeting", "again");
  // Setting an existing name replaces its line, so there are still two lines.
  EXPECT_EQ(line_list_count(file.lines), 2);
  EXPECT_EQ(get("%GREETING"), "again");
}

TEST_F(VariablesTest, IndexIsRebuiltFromTheFile) {
  file.lines = line_list_insert(file.lines, "%a 1", LINE_APPEND, 'a');
  file.lines = line_list_insert(file.lines, "%9lives cat", LINE_APPEND, '9');
  file.lines = line_list_insert(file.lines, "%q \"\"", LINE_APPEND, 'q');
  // Rebuilds the index from the lines already in the file. Only then can get find them.
  var_index_build();
  EXPECT_EQ(get("%a"), "1");
  EXPECT_EQ(get("%9lives"), "cat");
  EXPECT_EQ(get("%q"), "");
  // Slot 26 holds one entry, %9lives, the only name here that opens with a digit.
  EXPECT_EQ(line_list_count(var_index[26]), 1);
}

TEST_F(VariablesTest, NoVariablesFileStoresNothing) {
  remote_files = nullptr;
  // With no variables file, var_set returns 0. The variable is still missing once the file is
  // back.
  EXPECT_EQ(var_set(nullptr, "%x", "1", message, 0, VAR_SET, 0, 0, nullptr), 0);
  remote_files = &file;
  EXPECT_EQ(get("%x"), "<none>");
}

// The rows show "*" matching any run and "?" one character: "%?yz" takes only %xyz, and "%b?" only
// %b1.
TEST_F(VariablesTest, WildcardUnset) {
  struct {
    const char* mask;
    int count;
    std::vector<const char*> left;
  } cases[] = {
      {"%ab*", 2, {"%a", "%xyz", "%b1"}},
      {"%?yz", 1, {"%abc", "%abd", "%a", "%b1"}},
      {"%*", 5, {}},
      {"%b?", 1, {"%abc", "%abd", "%a", "%xyz"}},
  };
  for (auto& c : cases) {
    for (const char* n : {"%abc", "%abd", "%a", "%xyz", "%b1"}) set(n, "v");
    // A null value with 1 as the seventh argument unsets every name matching the mask. For "%ab*"
    // that is %abc and %abd, so the count is 2 and three lines stay.
    ASSERT_EQ(var_set(nullptr, c.mask, nullptr, message, 1, VAR_SET, 1, 0, nullptr), 1);
    EXPECT_EQ(std::string(message), "*** Unset " + std::to_string(c.count) + " vars matching " + c.mask);
    EXPECT_EQ(line_list_count(file.lines), (int)c.left.size()) << c.mask;
    for (const char* n : c.left) EXPECT_EQ(get(n), "v") << c.mask << " " << n;
    // Clears everything left, so the next row starts from an empty file.
    var_set(nullptr, "%*", nullptr, nullptr, 0, VAR_SET, 1, 0, nullptr);
  }
}

TEST_F(VariablesTest, ConfirmationTexts) {
  // The mode changes only the verb in the message; the value is stored as given.
  var_set(nullptr, "%x", "5", message, 1, VAR_SET, 0, 0, nullptr);
  EXPECT_STREQ(message, "*** Set %x to 5");
  var_set(nullptr, "%x", "6", message, 1, VAR_INC, 0, 0, nullptr);
  EXPECT_STREQ(message, "*** Inc %x to 6");
  var_set(nullptr, "%x", "5", message, 1, VAR_DEC, 0, 0, nullptr);
  EXPECT_STREQ(message, "*** Dec %x to 5");
  var_set(nullptr, "%x", nullptr, message, 1, VAR_SET, 0, 0, nullptr);
  EXPECT_STREQ(message, "*** Unset %x");
}

TEST_F(VariablesTest, TimedUnsetAfterSeconds) {
  ASSERT_EQ(run("set -u2 %t temporary"), 1);
  EXPECT_EQ(get("%t"), "temporary");
  // -u2 survives the first tick and is gone after the second, so each tick counts one second. The
  // timer list is then empty.
  var_timers_tick(0);
  EXPECT_EQ(get("%t"), "temporary");
  var_timers_tick(0);
  EXPECT_EQ(get("%t"), "<none>");
  EXPECT_EQ(var_timers, nullptr);
}

TEST_F(VariablesTest, UnsetWhenTheCommandEnds) {
  ASSERT_EQ(run("set -u0 %t x"), 1);
  ASSERT_NE(var_timers, nullptr);
  // -u0 gives a timer tagged for the end of the command. Ticks leave it be, and only
  // var_timers_end_of_command unsets it.
  EXPECT_EQ(var_timers->tag, VAR_TIMER_END_OF_COMMAND);
  var_timers_tick(0);
  EXPECT_EQ(get("%t"), "x");
  var_timers_end_of_command();
  EXPECT_EQ(get("%t"), "<none>");
  EXPECT_EQ(var_timers, nullptr);
}

TEST_F(VariablesTest, CountingUpStopsWithAPlainSet) {
  set("%c", "1");
  // inc -c adds 1 at once and again on each tick. The plain set at 431 drops the timer, so the
  // next tick leaves 10.
  ASSERT_EQ(run("inc -c %c"), 1);
  EXPECT_EQ(get("%c"), "2");
  var_timers_tick(0);
  EXPECT_EQ(get("%c"), "3");
  var_timers_tick(0);
  EXPECT_EQ(get("%c"), "4");
  ASSERT_EQ(run("set %c 10"), 1);
  EXPECT_EQ(var_timers, nullptr);
  var_timers_tick(0);
  EXPECT_EQ(get("%c"), "10");
}

TEST_F(VariablesTest, CountingDownUnsetsAtZero) {
  set("%d", "3");
  // dec -z takes 1 at once and on each tick: 3 gives 2, then 1, and the second tick reaches 0 and
  // unsets %d.
  ASSERT_EQ(run("dec -z %d"), 1);
  EXPECT_EQ(get("%d"), "2");
  var_timers_tick(0);
  EXPECT_EQ(get("%d"), "1");
  var_timers_tick(0);
  EXPECT_EQ(get("%d"), "<none>");
  EXPECT_EQ(var_timers, nullptr);
}

TEST_F(VariablesTest, UnsetStopsCounting) {
  set("%c", "1");
  ASSERT_EQ(run("inc -c %c"), 1);
  // unset also drops the counting timer, so the tick after it does not bring %c back.
  ASSERT_EQ(run("unset %c"), 1);
  var_timers_tick(0);
  EXPECT_EQ(get("%c"), "<none>");
}

TEST_F(VariablesTest, SetComputesNumberOperatorNumber) {
  struct {
    const char* line;
    const char* value;
  } cases[] = {
      {"set %r 2 + 3", "5"},     {"set %r 7 - 10", "-3"},  {"set %r 1.5 * 2", "3"},
      {"set %r 1 / 4", "0.25"},  {"set %r 2 / 0", "2 / 0"}, {"set %r 6 & 3", "2"},
      {"set %r 7 % 3", "1"},     {"set %r 2 ^ 10", "1024"}, {"set -n %r 2 + 3", "2 + 3"},
      {"set %r a + 3", "a + 3"}, {"set %r 1 + 2 + 3", "1 + 2 + 3"}, {"set %r", ""},
  };
  for (auto& c : cases) {
    ASSERT_EQ(run(c.line), 1) << c.line;
    EXPECT_EQ(get("%r"), c.value) << c.line;
  }
}

TEST_F(VariablesTest, CommandErrors) {
  // No name gives the insufficient error. A non-number value or step makes inc and dec fail and
  // leaves the variable.
  EXPECT_EQ(run("set"), 0);
  EXPECT_STREQ(error_text, "* /set: insufficient parameters");
  set("%word", "abc");
  EXPECT_EQ(run("inc %word"), 0);
  EXPECT_STREQ(error_text, "* /inc: invalid parameters");
  EXPECT_EQ(get("%word"), "abc");
  EXPECT_EQ(run("dec %n x"), 0);
  EXPECT_STREQ(error_text, "* /dec: invalid parameters");
  error_text[0] = 0;
  // inc on a missing variable starts it from 0, so the step 5 gives 5. dec with no step takes 1.
  EXPECT_EQ(run("inc %n 5"), 1);
  EXPECT_EQ(get("%n"), "5");
  EXPECT_EQ(run("dec %n"), 1);
  EXPECT_EQ(get("%n"), "4");
}

// What /inc and /dec made through strtold and "%0.6Lf": the whole-number path must agree.
std::string long_double_sum(const char* start, const char* step, int up) {
  // Parses both with strtold and applies the sign. For "2" and "0.25" down, that prints 1.750000,
  // and trimming the zeros leaves "1.75".
  long double value = strtold(start, nullptr), by = strtold(step, nullptr);
  char text[64];
  number_print(text, sizeof text, "%0.6Lf", up ? value + by : value - by);
  number_trim_zeros(text);
  // A zero result with a minus sign, such as "-0" less "0", is given as "0".
  return std::strcmp(text, "-0") == 0 ? "0" : text;
}

TEST_F(VariablesTest, IncAndDecGiveTheDigitsOfTheLongDoublePath) {
  struct row {
    const char* start;  // "" for no variable
    const char* step;
    int up;
    const char* value;  // "" when the command fails and the variable stays
  };
  // nullptr in value means the command must succeed and only agree with long_double_sum. The
  // 24-digit row is one such case. "1e5", "--5" and a step of "x" or "-" must fail, while "+5",
  // "007" and "3." are taken.
  const row rows[] = {
      {"5", "1", 1, "6"},
      {"5", "1", 0, "4"},
      {"", "1", 1, "1"},
      {"", "1", 0, "-1"},
      {"-3", "5", 1, "2"},
      {"+5", "-7", 1, "-2"},
      {"007", "1", 1, "8"},
      {"-0", "0", 0, "0"},
      {"1", "1", 0, "0"},
      {"1.5", "1", 1, "2.5"},
      {"2", "0.25", 0, "1.75"},
      {"0.1", "0.2", 1, "0.3"},
      {"3.", "1", 1, "4"},
      {"999999999999999999", "1", 1, "1000000000000000000"},
      {"-999999999999999999", "999999999999999999", 0, "-1999999999999999998"},
      {"000000000000000000000042", "1", 1, "43"},
      {"9999999999999999999", "1", 1, "10000000000000000000"},
      {"123456789012345678901234", "1", 1, nullptr},
      {"abc", "1", 1, ""},
      {"1e5", "1", 1, ""},
      {"5", "x", 1, ""},
      {"5", "-", 0, ""},
      {"--5", "1", 1, ""},
  };
  for (const row& r : rows) {
    std::string line = std::string(r.up ? "inc" : "dec") + " %n " + r.step;
    // An empty start unsets %n first, so inc and dec count from nothing: "" plus 1 is "1", less 1
    // is "-1".
    if (r.start[0]) set("%n", r.start);
    else run("unset %n");
    error_text[0] = 0;
    int done = run(line.c_str());
    // A failed row returns 0. It must leave %n holding its start, or still missing.
    if (r.value && !r.value[0]) {
      EXPECT_EQ(done, 0) << r.start << " " << line;
      EXPECT_EQ(get("%n"), r.start[0] ? r.start : "<none>") << r.start << " " << line;
      continue;
    }
    ASSERT_EQ(done, 1) << r.start << " " << line;
    // The expected digits always come from the long double path, so rows with no fixed value are
    // compared too.
    std::string expected = long_double_sum(r.start, r.step, r.up);
    if (r.value) EXPECT_EQ(expected, r.value) << r.start << " " << line;
    EXPECT_EQ(get("%n"), expected) << r.start << " " << line;
  }
  error_text[0] = 0;
}

TEST_F(VariablesTest, LocalsShadowGlobals) {
  set("%v", "global");
  // -l makes a local that get sees only when given the locals list. A plain set on a name with a
  // local changes the local.
  ASSERT_EQ(run("set -l %v local"), 1);
  EXPECT_EQ(get("%v", locals), "local");
  EXPECT_EQ(get("%v"), "global");
  ASSERT_EQ(run("set %v changed"), 1);  // an existing local is set, the global left alone
  EXPECT_EQ(get("%v", locals), "changed");
  EXPECT_EQ(get("%v"), "global");
  // Unset removes the local, so the global shows through again. The later wildcard unset clears
  // every matching local and leaves the sentinel.
  ASSERT_EQ(run("unset %v"), 1);
  EXPECT_EQ(get("%v", locals), "global");
  ASSERT_EQ(run("set -l %w 1"), 1);
  ASSERT_EQ(run("set -l %w2 2"), 1);
  ASSERT_EQ(run("unset %w*"), 1);
  EXPECT_EQ(line_list_count(locals), 1);  // only the sentinel
  EXPECT_STREQ(locals->text, COMMAND_LOCALS_SENTINEL);
}

TEST_F(VariablesTest, UnsetAllClearsEverything) {
  set("%a", "1");
  ASSERT_EQ(run("set -u5 %b 2"), 1);
  // unsetall empties the file's lines and the timer list, %b's -u5 timer included.
  ASSERT_EQ(run("unsetall"), 1);
  EXPECT_EQ(file.lines, nullptr);
  EXPECT_EQ(var_timers, nullptr);
  EXPECT_EQ(get("%a"), "<none>");
}

// The words of a line, for the substitution rules.
struct words_case {
  const char* line;
  std::vector<std::string> expected;  // the words after substitution ("=" left words as they are)
};

TEST_F(VariablesTest, SubstitutionLeavesAssignedNamesAlone) {
  set("%x", "X");
  set("%y", "Y");
  // The name being assigned is left as it is: the name after set, inc or dec and their switches,
  // every word of unset, sockread's third word and timer's name. A lone "%" stays. An unknown
  // variable becomes "".
  const words_case cases[] = {
      {"echo %x %y", {"echo", "X", "Y"}},
      {"set %x %y", {"set", "%x", "Y"}},
      {"set -s %x %y", {"set", "-s", "%x", "Y"}},
      {"inc %x", {"inc", "%x"}},
      {"dec -c %x %y", {"dec", "-c", "%x", "Y"}},
      {"unset %x %y", {"unset", "%x", "%y"}},
      {"unset -s %x*", {"unset", "-s", "%x*"}},
      {"sockread name %x", {"sockread", "name", "%x"}},
      {"timer %x 1 1 echo %y", {"timer", "%x", "1", "1", "echo", "Y"}},
      {"%x = %y", {"set", "%x", "Y"}},
      {"echo %", {"echo", "%"}},
      {"echo %nothing", {"echo", ""}},
  };
  for (const words_case& c : cases) {
    line_list* words = nullptr;
    std::string text = c.line;
    size_t start = 0;
    // Splits on single spaces into a fresh word list for each line.
    while (start < text.size()) {
      size_t end = text.find(' ', start);
      if (end == std::string::npos) end = text.size();
      words = line_list_insert(words, text.substr(start, end - start).c_str(), LINE_APPEND, 0);
      start = end + 1;
    }
    std::vector<std::string> got;
    for (line_list* w = words; w; w = w->next) {
      const char* value;
      // Only words starting with % are offered. A 0 return keeps the word's own text.
      if (w->text[0] == '%' && var_substitute_words(w, words, &value, nullptr, 0))
        got.push_back(value);
      else
        got.push_back(w->text);
    }
    EXPECT_EQ(got, c.expected) << c.line;
    line_list_free(words);
  }
}

TEST_F(VariablesTest, VarLinesBecomeLocalSets) {
  struct {
    const char* text;
    int error;
    std::vector<std::string> lines;
  } cases[] = {
      {"%a = 1, %b 2", 0, {"set -l %a 1", "set -l %b 2"}},
      {"-s %a = x,y", 0, {"set -ls %a x,y"}},
      {"%a", 0, {"set -l %a"}},
      {"a = 1", 1, {}},
      {"%a 1, b", 0, {"set -l %a 1, b"}},
  };
  for (auto& c : cases) {
    // Starting at -1 shows that var_line_split writes the error in every case.
    int error = -1;
    line_list* lines = var_line_split(c.text, &error);
    EXPECT_EQ(error, c.error) << c.text;
    std::vector<std::string> got;
    for (line_list* l = lines; l; l = l->next) got.push_back(l->text);
    EXPECT_EQ(got, c.lines) << c.text;
    line_list_free(lines);
  }
}

}  // namespace
