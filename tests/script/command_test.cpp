// The command executor: splitting and prefixes, cmd_argv, the built-in table, script errors,
// and whole runs through the identifier evaluator (blocks, loops, labels, aliases).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "commands/window_commands.h"
#include "core/app.h"
#include "core/settings.h"
#include "core/window_text.h"
#include "script/alias.h"
#include "script/command.h"
#include "script/identifier.h"
#include "script/variables.h"
#include "ui/colours.h"

namespace {

// Splits a line with command_line_split and copies each node's text in list order, then frees the
// list. Pieces tagged as a block opening or closing are shown as "<{>" and "<}>", so the expected
// strings tell a block brace from a brace that is only text. With bars set, the line splits at " |
// "; with bars clear, the bars stay inside one piece and only blocks are cut out.
std::vector<std::string> pieces_of(const char* line, int bars) {
  std::vector<std::string> out;
  line_list* list = command_line_split(line, bars);
  for (line_list* node = list; node; node = node->next) {
    std::string text = node->text;
    if (node->tag == COMMAND_PIECE_OPEN) text = "<{>";
    if (node->tag == COMMAND_PIECE_CLOSE) text = "<}>";
    out.push_back(text);
  }
  line_list_free(list);
  return out;
}

// Wraps each piece in square brackets so that empty pieces and blanks at either end stay visible.
// For example, {"echo a", "echo b"} gives "[echo a][echo b]", and an empty list gives "".
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) out += "[" + part + "]";
  return out;
}

}  // namespace

TEST(CommandSplit, PiecesOfALine) {
  struct row {
    const char* line;
    int bars;
    const char* pieces;
  };
  // Only a bar with a blank on each side separates: "a|b" and "||" stay as text. A brace opens a
  // block only after a condition or a keyword, or when it stands alone ("echo { not a block" stays
  // whole). Trailing blanks are trimmed. "; " and "rem" lines give no pieces at all, while
  // "remote" is an ordinary command.
  const row rows[] = {
      {"echo a | echo b", 1, "[echo a][echo b]"},
      {"echo a | echo b", 0, "[echo a | echo b]"},
      {"echo a|b | c", 1, "[echo a|b][c]"},
      {"echo a ||  b", 1, "[echo a ||  b]"},
      {"if (%x == 1) { echo a | echo b }", 1, "[if (%x == 1)][<{>][echo a][echo b][<}>]"},
      {"if (%x == 1) { echo a | echo b }", 0, "[if (%x == 1)][<{>][echo a | echo b][<}>]"},
      {"while ((%i < 3) && (%j)) { inc %i }", 1, "[while ((%i < 3) && (%j))][<{>][inc %i][<}>]"},
      {"} | else { echo c }", 1, "[<}>][else][<{>][echo c][<}>]"},
      {"elseif (a) {", 1, "[elseif (a)][<{>]"},
      {":label { echo x }", 1, "[:label][<{>][echo x][<}>]"},
      {"{", 1, "[<{>]"},
      {"  }  ", 1, "[<}>]"},
      {"echo { not a block", 1, "[echo { not a block]"},
      {"if (a) echo { x", 1, "[if (a) echo { x]"},
      {"echo  two  blanks ", 1, "[echo  two  blanks]"},
      {"; a comment | echo", 1, ""},
      {"rem a comment", 1, ""},
      {"rem", 1, ""},
      {"remote on", 1, "[remote on]"},
      {"", 1, ""},
  };
  for (const row& r : rows) EXPECT_EQ(joined(pieces_of(r.line, r.bars)), r.pieces) << r.line;
}

TEST(CommandSplit, Prefixes) {
  struct row {
    const char* text;
    const char* rest;
    int no_alias;
    int quiet;
  };
  // Leading blanks are skipped and up to two slashes are removed, so "///echo" keeps one slash.
  // After that, "!" sets no_alias and "." sets quiet, in either order.
  const row rows[] = {
      {"/echo x", "echo x", 0, 0},      {"//echo x", "echo x", 0, 0},
      {"  /!msg x", "msg x", 1, 0},     {"/.msg x", "msg x", 0, 1},
      {"!.msg x", "msg x", 1, 1},       {".!msg", "msg", 1, 1},
      {"echo x", "echo x", 0, 0},       {"///echo", "/echo", 0, 0},
  };
  for (const row& r : rows) {
    // Both flags are reset for every row, so a flag set by an earlier row cannot make a later
    // expectation pass.
    int no_alias = 0, quiet = 0;
    EXPECT_STREQ(command_prefixes_strip(r.text, &no_alias, &quiet), r.rest) << r.text;
    EXPECT_EQ(no_alias, r.no_alias) << r.text;
    EXPECT_EQ(quiet, r.quiet) << r.text;
  }
}

TEST(CommandSplit, BraceDepth) {
  // Each call takes a starting depth and returns the depth after the line's braces. "} else {"
  // from 2 goes down one and up one, ending at 2. "echo {x} }" from 1 goes +1, -1, -1 and ends at
  // 0. An empty line returns its start.
  EXPECT_EQ(script_brace_depth("alias {", 0), 1);
  EXPECT_EQ(script_brace_depth("} else {", 2), 2);
  EXPECT_EQ(script_brace_depth("echo {x} }", 1), 0);
  EXPECT_EQ(script_brace_depth("", 3), 3);
}

TEST(CommandArgv, WordsKeepTheirExtraBlanks) {
  struct row {
    const char* line;
    std::vector<std::string> words;
  };
  // For echo, one blank separates words and any further blanks stay at the front of the next word:
  // "a  b   c" gives "a", " b", "  c". For set, in either case, runs of blanks are dropped. Blanks
  // before the command are dropped for every command.
  const row rows[] = {
      {"echo a  b   c", {"echo", "a", " b", "  c"}},
      {"set %x  a   b", {"set", "%x", "a", "b"}},
      {"SET %x  a", {"SET", "%x", "a"}},
      {"msg", {"msg"}},
      {"  echo a", {"echo", "a"}},
  };
  for (const row& r : rows) {
    char** argv = cmd_argv_build(r.line);
    ASSERT_NE(argv, nullptr);
    // The count is checked first so the loop below never indexes past the built array.
    ASSERT_EQ(cmd_argv_count(argv), static_cast<int>(r.words.size())) << r.line;
    for (size_t i = 0; i < r.words.size(); i++) EXPECT_EQ(argv[i], r.words[i]) << r.line;
    // Null entries follow, up to the words plus five.
    for (size_t i = r.words.size(); i < r.words.size() + COMMAND_ARGV_EXTRA; i++)
      EXPECT_EQ(argv[i], nullptr);
    cmd_argv_free(argv);
  }
}

TEST(CommandArgv, AllocationFailure) {
  // The allocation hook fails every request, so the build must return null rather than a partly
  // filled array. The hook is put back to calloc so later tests allocate normally; EXPECT does not
  // return early, so the restore always runs.
  command_alloc = [](size_t, size_t) -> void* { return nullptr; };
  EXPECT_EQ(cmd_argv_build("echo a"), nullptr);
  command_alloc = calloc;
}

// The table's order is the dispatch order. Each name's index must match command_builtin_name.
// command_builtin_find must return that same index, which shows no earlier entry shadows a later
// one. A null name after the last entry marks the table's end.
TEST(CommandTable, EveryNameInDispatchOrder) {
  const char* expected =
      "action abook ajinvite alias aline ame amsg anick auser aop auto avoice beep background ban "
      "bcopy bread breplace break continue bset btrunc bunset bwrite channel clear clearall "
      "clearial cline clipboard close closemsg cnick color colour comopen comclose comreg copy "
      "creq ctcp ctcpreply ctcps drawdot drawline drawrect drawfill drawreplace drawtext "
      "drawscroll drawcopy drawrot drawsave drawpic dcc dccserver dde ddeserver debug dec "
      "describe dialog did didtok disable disconnect dlevel dline dll dns dqwindow ebeeps echo "
      "editbox emailaddr enable events exit filter findtext finger firewall flash flood flush "
      "flushini font fsend fserve fullname goto groups guser gload gunload gshow ghide gmove "
      "gsize gtalk gplay gpoint gstop gopts gqreq halt haltdef help hop hmake hfree hadd hdel "
      "hload hsave ial ialmark ialclear identd ignore iline inc iuser join leave linesep list "
      "load loadbuf localinfo log mdi me mkdir msg nick notice notify omsg onotice part partall "
      "pdcc perform play playctrl pop protect query queryrn quote raw quit reload remini remote "
      "remove rename renwin resetidle return rlevel rline rmdir run ruser sockread sockwrite "
      "sockudp sockopen sockclose socklisten sockaccept sockrename socklist sockmark sound save "
      "savebuf saveini say server set setlayer showvarn sline speak splay sreq strip timer "
      "timestamp titlebar tokenize tray ulist unload unset unsetall updatenl url username uwho "
      "vol vcmd vcadd vcrem window winhelp write writeini";
  std::istringstream names(expected);
  std::string name;
  int index = 0;
  while (names >> name) {
    // ASSERT ends the test if the table runs out before the list does, before a null name is
    // compared.
    ASSERT_NE(command_builtin_name(index), nullptr) << name;
    EXPECT_EQ(name, command_builtin_name(index)) << index;
    EXPECT_EQ(command_builtin_find(name.c_str()), index) << name;
    index++;
  }
  EXPECT_EQ(command_builtin_name(index), nullptr);
}

// The lookup goes through an index by first letter; it finds the entry a scan of the whole
// table in its order finds, for every name in any case, names that begin like one, and
// near-misses.
TEST(CommandTable, IndexFindsWhatTheScanFinds) {
  // This is the reference lookup. It lowercases the first character and walks command_table in
  // order, skipping entries whose first letter differs. An entry with a prefix length matches on
  // that many leading characters, ignoring case; otherwise the whole name must match, ignoring
  // case. The first match wins, and -1 means none. It reads name[0], so callers pass only
  // non-empty names.
  auto scan = [](const std::string& name) {
    char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    for (int i = 0; i < command_table_size; i++) {
      const builtin_command& command = command_table[i];
      if (command.name[0] != letter) continue;
      if (command.prefix ? _strnicmp(name.c_str(), command.name, command.prefix) == 0
                         : _stricmp(name.c_str(), command.name) == 0)
        return i;
    }
    return -1;
  };
  // Hand-picked cases: first characters that begin no entry, digits and punctuation, a prefix
  // entry with extra letters, and names one letter short or long.
  std::vector<std::string> names = {"x", "z", "zz", "1echo", "_echo", "timer", "timer5",
                                    "TIMERS", "time", "tim", "ech", "echoo", "/echo"};
  for (int i = 0; i < command_table_size; i++) {
    std::string name = command_table[i].name;
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Every entry adds four names: as stored, upper case, with a trailing "x", and one letter
    // short. A one-letter entry's short form is empty and is skipped by the check below.
    names.insert(names.end(), {name, upper, name + "x", name.substr(0, name.size() - 1)});
  }
  for (const std::string& name : names) {
    if (name.empty()) continue;
    EXPECT_EQ(command_builtin_find(name.c_str()), scan(name)) << name;
  }
  // An empty or null name is refused with -1 before any lookup.
  EXPECT_EQ(command_builtin_find(""), -1);
  EXPECT_EQ(command_builtin_find(nullptr), -1);
}

TEST(CommandTable, LookupRules) {
  EXPECT_EQ(command_builtin_find("ECHO"), command_builtin_find("echo"));
  // "timer5" and "timers" both resolve to timer, so timer matches on its leading letters.
  // "timestamp" still finds an entry of its own.
  EXPECT_EQ(command_builtin_find("timer5"), command_builtin_find("timer"));
  EXPECT_EQ(command_builtin_find("timers"), command_builtin_find("timer"));
  EXPECT_NE(command_builtin_find("timestamp"), command_builtin_find("timer"));
  EXPECT_EQ(command_builtin_find("whois"), -1);
  EXPECT_EQ(command_builtin_find("xyz"), -1);
  EXPECT_EQ(command_builtin_find("1echo"), -1);
  EXPECT_EQ(command_builtin_find(""), -1);
}

namespace {

// A function-local static list collects captured error lines. capture_error fills it and each test
// clears it before use.
std::vector<std::string>& printed_errors() {
  static std::vector<std::string> lines;
  return lines;
}
// Has the signature of the print hook; the window and the trailing int are ignored.
void capture_error(HWND, const char* text, int) { printed_errors().push_back(text); }

}  // namespace

// script_error formats by code into error_text and returns 0. The detail is quoted into the text
// for codes 1 and 4; code 4 without a detail says "file". With no command, code 2 gives a general
// allocation message. Code 6 uses the command text as the whole message.
TEST(ScriptError, Codes) {
  struct row {
    const char* command;
    const char* detail;
    int code;
    const char* text;
  };
  const row rows[] = {
      {"msg", nullptr, 0, "* /msg: insufficient parameters"},
      {"load", "x.ini", 1, "* /load: no such file 'x.ini'"},
      {"set", nullptr, 2, "* /set: error allocating memory"},
      {nullptr, "Moose", 2, "* Error allocating 'Moose' memory"},
      {nullptr, nullptr, 2, "* Error allocating memory"},
      {"ban", nullptr, 3, "* /ban: invalid parameters"},
      {"write", "a.txt", 4, "* /write: unable to open 'a.txt'"},
      {"write", nullptr, 4, "* /write: unable to open file"},
      {"* any text", nullptr, 6, "* any text"},
      {"echo", nullptr, 7, "* /echo: invalid window"},
      {"x", nullptr, 9, "* /x: error allocating memory"},
      {"x", nullptr, 10, "* /x: string too long"},
      {"x", nullptr, 11, "* /x: command locked in options dialog"},
      {"join", nullptr, 12, "* /join: not connected to server"},
  };
  for (const row& r : rows) {
    // Cleared for each row so the text compared comes from this call alone.
    error_text[0] = 0;
    EXPECT_EQ(script_error(nullptr, r.command, r.detail, r.code), 0);
    EXPECT_STREQ(error_text, r.text) << r.code;
  }
  // Code 13 leaves error_text as it was, while code 8 empties it.
  str_copy(error_text, "kept", sizeof error_text);
  script_error(nullptr, "x", nullptr, 13);
  EXPECT_STREQ(error_text, "kept");
  script_error(nullptr, "x", nullptr, 8);
  EXPECT_STREQ(error_text, "");
}

TEST(ScriptError, WithAWindowPrintsAtOnce) {
  printed_errors().clear();
  // With a non-null window, the message goes to the print hook at once and error_text is left
  // empty. The handle value 1 is only non-null; capture_error never uses it. The hook is restored
  // before the ASSERT so a failure cannot leave it installed.
  script_error_print = capture_error;
  script_error(reinterpret_cast<HWND>(1), "msg", nullptr, 0);
  script_error_print = window_print;
  ASSERT_EQ(printed_errors().size(), 1u);
  EXPECT_EQ(printed_errors()[0], "* /msg: insufficient parameters");
  EXPECT_STREQ(error_text, "");
}

// ---- whole runs

namespace {

std::vector<std::string>& echoed() {
  static std::vector<std::string> lines;
  return lines;
}
// The echo hook's capture, fed the same way as capture_error.
void capture_echo(HWND, const char* text, int) { echoed().push_back(text); }

// Routes echo output and script errors into the two capture lists. TearDown unloads every alias
// file, deletes the files written, and puts the window hooks back. files holds the paths to
// delete.
class CommandRun : public ::testing::Test {
 protected:
  std::vector<std::string> files;

  void SetUp() override {
    echoed().clear();
    printed_errors().clear();
    echo_print = capture_echo;
    script_error_print = capture_error;
    error_text[0] = 0;
  }
  void TearDown() override {
    while (alias_files) alias_file_unload(alias_files);
    for (const std::string& file : files) DeleteFileA(file.c_str());
    echo_print = window_add_text;
    script_error_print = window_print;
    error_text[0] = 0;
  }

  // Runs a line with no window and no parameters. The default typed mode needs the command
  // character before a line counts as a command.
  int run(const char* line, int mode = COMMAND_MODE_TYPED) {
    return command_run_line(nullptr, line, nullptr, mode, nullptr, nullptr);
  }
  std::string echoes() {
    std::string out;
    for (const std::string& line : echoed()) out += "[" + line + "]";
    return out;
  }
  std::string errors() {
    std::string out;
    for (const std::string& line : printed_errors()) out += "[" + line + "]";
    return out;
  }
  // Writes a plain alias file and loads it.
  script_file_rec* load_aliases(const char* name, const std::vector<std::string>& lines) {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    // A folder of this process's own: the tests run in parallel processes.
    std::string dir = std::string(folder) + "varn_cmd_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), nullptr);
    std::string path = dir + "\\" + name;
    FILE* file = std::fopen(path.c_str(), "w");
    for (const std::string& line : lines) std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
    // The path is recorded before loading so TearDown deletes the file even when the load fails.
    files.push_back(path);
    return alias_file_load(path.c_str());
  }
};

}  // namespace

TEST_F(CommandRun, SingleSlashLineIsOneCommand) {
  // A single slash keeps " | " as text; a double slash splits the line into two echo commands.
  EXPECT_EQ(run("/echo -s a | b"), COMMAND_DONE);
  EXPECT_EQ(echoes(), "[a | b]");
  echoed().clear();
  EXPECT_EQ(run("//echo -s a | echo -s b"), COMMAND_DONE);
  EXPECT_EQ(echoes(), "[a][b]");
}

TEST_F(CommandRun, CommandsThatAreNotBuiltInGoToTheServer) {
  // WHOIS is not built in, so it goes to the server and fails with no connection. The message
  // names it in lower case.
  EXPECT_EQ(run("/WHOIS somebody"), COMMAND_FAILED);
  EXPECT_EQ(errors(), "[* /whois: not connected to server]");
}

TEST_F(CommandRun, FailedCommandEndsTheRun) {
  // Once msg fails, the pieces after it are not run: only "one" is echoed.
  EXPECT_EQ(run("//echo -s one | msg nick hi | echo -s two"), COMMAND_FAILED);
  EXPECT_EQ(echoes(), "[one]");
  EXPECT_EQ(errors(), "[* /msg: not connected to server]");
}

TEST_F(CommandRun, IfElseifElse) {
  struct row {
    const char* line;
    const char* echoes;
  };
  // Only the first true branch runs. An if/else nests inside braces. A non-numeric word such as
  // "abc" counts as true, while 0 and $false count as false. "!" before an operator negates it.
  const row rows[] = {
      {"//if (1 == 1) echo -s yes | else echo -s no", "[yes]"},
      {"//if (1 == 2) echo -s yes | else echo -s no", "[no]"},
      {"//if (1 == 2) { echo -s a } | elseif (2 == 2) { echo -s b } | else { echo -s c }", "[b]"},
      {"//if (1 == 2) { echo -s a } | elseif (2 == 3) { echo -s b } | else { echo -s c }", "[c]"},
      {"//if (1 == 1) { echo -s a } | elseif (2 == 2) { echo -s b } | else { echo -s c }", "[a]"},
      {"//if (a isin bab) { if (x == y) { echo -s inner } | else echo -s other } | echo -s end",
       "[other][end]"},
      {"//if ((1 == 2) && (3 == 3)) echo -s yes | echo -s after", "[after]"},
      {"//if (abc) echo -s t | if (0) echo -s f | if ($false) echo -s f2", "[t]"},
      {"//if (a !isin b) echo -s negated", "[negated]"},
  };
  for (const row& r : rows) {
    echoed().clear();
    // The captured errors are appended so a failed row shows why.
    EXPECT_EQ(run(r.line), COMMAND_DONE) << r.line << errors();
    EXPECT_EQ(echoes(), r.echoes) << r.line;
  }
}

TEST_F(CommandRun, ConditionErrors) {
  struct row {
    const char* line;
    const char* error;
  };
  const row rows[] = {
      {"//if (a foo b) echo x", "[* /if: 'foo' unknown operator]"},
      {"//while () echo x", "[* /while: insufficient parameters]"},
      {"//if a == b echo x", "[* /if: ambiguous format]"},
      {"//if (1 == 1)", "[* /if: open bracket not found]"},
      {"//if (1 == 1) {", "[* /if: close bracket not found]"},
      {"//if (1 == 2) echo | else", "[* /else: insufficient parameters]"},
  };
  for (const row& r : rows) {
    printed_errors().clear();
    EXPECT_EQ(run(r.line), COMMAND_FAILED) << r.line;
    EXPECT_EQ(errors(), r.error) << r.line;
  }
}

TEST_F(CommandRun, WhileWithLocalsBreakAndContinue) {
  // The braces hold inc and echo, so the body runs three times. Locals made with var stay readable
  // after the loop ends.
  EXPECT_EQ(run("//var %i = 0 | while (%i < 3) { inc %i | echo -s n %i }"), COMMAND_DONE)
      << errors();
  EXPECT_EQ(echoes(), "[n 1][n 2][n 3]");
  echoed().clear();
  // For 2, continue skips the echo. For 5, break leaves the loop, and "out 5" shows %i kept its
  // value.
  EXPECT_EQ(run("//var %i = 0 | while (1) { inc %i | if (%i == 2) continue | if (%i > 4) break | "
                "echo -s n %i } | echo -s out %i"),
            COMMAND_DONE)
      << errors();
  EXPECT_EQ(echoes(), "[n 1][n 3][n 4][out 5]");
  echoed().clear();
  // Without braces the loop body is only "inc %i", so the echo runs once, after the loop, with 3.
  EXPECT_EQ(run("//var %i = 0 | while (%i < 3) inc %i | echo -s n %i"), COMMAND_DONE) << errors();
  EXPECT_EQ(echoes(), "[n 3]");
  echoed().clear();
  // Nested loops: /break leaves the inner one only.
  EXPECT_EQ(run("//var %i = 0, %out | while (%i < 2) { inc %i | var %j = 0 | "
                "while (1) { inc %j | if (%j > 2) break | var %out = %out %i $+ %j } } | "
                "echo -s r %out"),
            COMMAND_DONE)
      << errors();
  EXPECT_EQ(echoes(), "[r 11 12 21 22]");
}

// A loop's condition is cut once for the run; what it compares is evaluated every time round.
TEST_F(CommandRun, KeptConditionsSeeEveryChange) {
  struct row {
    const char* line;
    const char* echoes;
  };
  // In the first row %i starts at 0 and %n at 3. At %i = 1 "one" is echoed. At %i = 2, %n drops to
  // 2, so "2 < 2" fails and the loop ends with "end 2 2". In the second row, "2 // %i" is true for
  // %i = 2 and 4.
  const row rows[] = {
      {"//var %i = 0, %n = 3 | while ((%i < %n) && ($len(%i) == 1)) { inc %i | "
       "if (%i == 2) { dec %n } | elseif (%i == 1) { echo -s one } | else echo -s other %i } | "
       "echo -s end %i %n",
       "[one][end 2 2]"},
      {"//var %i = 0, %s | while (%i < 4) { inc %i | if (2 // %i) { var %s = %s e $+ %i } "
       "| elseif ($calc(%i % 3) == 0) var %s = %s t $+ %i | else var %s = %s o $+ %i } | "
       "echo -s %s",
       "[o1 e2 t3 e4]"},
      {"//var %i = 0, %j = 0 | while (%i < 3) { if (%i < 2) inc %i | inc %i | inc %j } | "
       "echo -s r %i %j",
       "[r 3 2]"},
      {"//var %i = 0 | while (%i < 3) if (%i < 5) inc %i | echo -s r %i", "[r 3]"},
      // A /var piece is cut once too; its values are new every time round.
      {"//var %i = 0 | while (%i < 3) { inc %i | var %x = %i * 2, %y = $calc(%x + 1) | "
       "echo -s r %x %y }",
       "[r 2 3][r 4 5][r 6 7]"},
  };
  for (const row& r : rows) {
    echoed().clear();
    EXPECT_EQ(run(r.line), COMMAND_DONE) << r.line << errors();
    EXPECT_EQ(echoes(), r.echoes) << r.line;
  }
}

TEST_F(CommandRun, UnsetTakesSwitchesLikeSet) {
  // The wildcard removes %xa and %xb, which then read as empty, leaving "r" joined to 3.
  EXPECT_EQ(run("//var %xa = 1, %xb = 2, %y = 3 | unset -s %x* | echo -s r $+ %xa $+ %xb $+ %y"),
            COMMAND_DONE)
      << errors();
  EXPECT_EQ(echoes(), "[r3]");
}

TEST_F(CommandRun, BreakOutsideALoopFails) {
  // break outside a loop fails at that piece, after "a" and before "b".
  EXPECT_EQ(run("//echo -s a | break | echo -s b"), COMMAND_FAILED);
  EXPECT_EQ(echoes(), "[a]");
  EXPECT_EQ(run("/continue"), COMMAND_FAILED);
}

namespace {

// The Break key through its seam: a clock that moves one millisecond each time it is asked
// (or stands still), and a key that is held from a given time on.
DWORD break_now = 0;
// Fake state behind the Break key seam: break_now is the clock, break_held_from is when the key
// goes down, break_clock_moves freezes the clock when zero, and break_key_reads counts reads.
DWORD break_held_from = 0;
int break_clock_moves = 1;
int break_key_reads = 0;
// Each ask advances the clock by one millisecond while it moves, so a loop's own asks carry time
// forward.
DWORD WINAPI break_test_clock() { return break_clock_moves ? ++break_now : break_now; }
SHORT WINAPI break_test_key(int key) {
  break_key_reads++;
  // Reports the high bit (key down in GetAsyncKeyState's form) only for VK_CANCEL once the clock
  // reaches break_held_from. Every read is counted.
  return key == VK_CANCEL && break_now >= break_held_from ? static_cast<SHORT>(0x8000) : 0;
}

class CommandBreak : public CommandRun {
 protected:
  void SetUp() override {
    CommandRun::SetUp();
    // Far from any time asked before: the first ask reads the key.
    break_now += 100000;
    // The largest DWORD: the key never goes down unless a test moves this.
    break_held_from = 0xFFFFFFFFu;
    break_clock_moves = 1;
    break_key_reads = 0;
    script_break_clock = break_test_clock;
    script_break_key_state = break_test_key;
  }
  void TearDown() override {
    // The real tick count and key state are put back so later tests read the actual key.
    script_break_clock = GetTickCount;
    script_break_key_state = GetAsyncKeyState;
    CommandRun::TearDown();
  }
};

}  // namespace

TEST_F(CommandBreak, HeldKeyStopsALoopWithinTheReadInterval) {
  const char* const loops[] = {
      "//var %i = 0 | while (1) { inc %i }",
      "//var %i = 0 | while (1) inc %i",
      "//var %i = 0 | while ($true) { if (%i >= 0) { inc %i } }",
  };
  for (const char* line : loops) {
    printed_errors().clear();
    break_now += SCRIPT_BREAK_READ_MS;  // the key read up again
    // The key goes down 500 ms on; the loop runs until a read on or after that time finds it.
    break_held_from = break_now + 500;
    EXPECT_EQ(run(line), COMMAND_FAILED) << line;
    EXPECT_EQ(errors(), "[* Break: command halted!]") << line;
    // Stopped no later than one read interval after the key went down.
    EXPECT_GE(break_now, break_held_from) << line;
    EXPECT_LE(break_now - break_held_from, SCRIPT_BREAK_READ_MS) << line;
  }
}

TEST_F(CommandBreak, KeyIsReadAtMostOnceAnInterval) {
  break_clock_moves = 0;
  // With the clock frozen, the whole run has a single moment, so the key is read once, at its
  // start.
  EXPECT_EQ(run("//var %i = 0 | while (%i < 1000) { inc %i }"), COMMAND_DONE) << errors();
  EXPECT_EQ(break_key_reads, 1);
  // One millisecond short of an interval since the last read: no new read. One more millisecond
  // reaches it and the key is read again.
  break_now += SCRIPT_BREAK_READ_MS - 1;
  EXPECT_EQ(run("//var %i = 0 | while (%i < 1000) { inc %i }"), COMMAND_DONE) << errors();
  EXPECT_EQ(break_key_reads, 1);
  break_now += 1;
  EXPECT_EQ(run("//var %i = 0 | while (%i < 1000) { inc %i }"), COMMAND_DONE) << errors();
  EXPECT_EQ(break_key_reads, 2);
  // A key held between two reads stops the run at the next read.
  break_held_from = break_now + 1;
  break_now += 1;
  EXPECT_EQ(run("//var %i = 0 | while (%i < 1000) { inc %i }"), COMMAND_DONE) << errors();
  break_now += SCRIPT_BREAK_READ_MS - 1;
  EXPECT_EQ(run("//var %i = 0 | while (%i < 1000) { inc %i }"), COMMAND_FAILED);
  EXPECT_EQ(errors(), "[* Break: command halted!]");
  EXPECT_EQ(break_key_reads, 3);
  // Let go: the loops run again once the next read finds the key up.
  break_held_from = 0xFFFFFFFFu;
  break_now += SCRIPT_BREAK_READ_MS;
  EXPECT_EQ(run("//var %i = 0 | while (%i < 1000) { inc %i }"), COMMAND_DONE) << errors();
}

TEST_F(CommandRun, GotoLabels) {
  EXPECT_EQ(run("//var %i = 0 | :top | inc %i | if (%i < 3) goto top | echo -s done %i"),
            COMMAND_DONE)
      << errors();
  EXPECT_EQ(echoes(), "[done 3]");
  echoed().clear();
  EXPECT_EQ(run("//goto skip | echo -s skipped | :skip | echo -s here"), COMMAND_DONE) << errors();
  EXPECT_EQ(echoes(), "[here]");
  echoed().clear();
  // The missing label fails the run, and the echo after the goto is not reached.
  EXPECT_EQ(run("//goto nowhere | echo -s x"), COMMAND_FAILED);
  EXPECT_EQ(echoes(), "");
  EXPECT_EQ(errors(), "[* /goto: 'nowhere' not found]");
  printed_errors().clear();
  // Two labels with one name fail the run as a goto error even though no goto is present.
  EXPECT_EQ(run("//:a | :a | echo -s x"), COMMAND_FAILED);
  EXPECT_EQ(errors(), "[* /goto: duplicate 'a' found]");
}

TEST_F(CommandRun, HaltAndHaltdef) {
  event_halt_flag = 0;
  // haltdef sets event_halt_flag and the run carries on. halt sets it too, stops the line, and
  // returns COMMAND_HALTED.
  EXPECT_EQ(run("//echo -s a | haltdef | echo -s b"), COMMAND_DONE);
  EXPECT_EQ(event_halt_flag, 1);
  EXPECT_EQ(echoes(), "[a][b]");
  event_halt_flag = 0;
  echoed().clear();
  EXPECT_EQ(run("//echo -s a | halt | echo -s b"), COMMAND_HALTED);
  EXPECT_EQ(event_halt_flag, 1);
  EXPECT_EQ(echoes(), "[a]");
  // The flag is global, so it is reset for later tests.
  event_halt_flag = 0;
}

TEST_F(CommandRun, TokenizeAndStar) {
  // Code 44 splits on commas, and empty fields are dropped: "a,b,,c" makes $2 b and $3 c.
  EXPECT_EQ(run("//tokenize 44 a,b,,c | echo -s $2 $3"), COMMAND_DONE) << errors();
  EXPECT_EQ(echoes(), "[b c]");
  echoed().clear();
  // The line runs once for each word of the parameters, with $* standing for that word.
  EXPECT_EQ(command_run_line(nullptr, "//echo -s item $*", "x y z", COMMAND_MODE_TYPED, nullptr,
                             nullptr),
            COMMAND_DONE)
      << errors();
  EXPECT_EQ(echoes(), "[item x][item y][item z]");
}

// /tokenize reads its text from the evaluated line as the line's words would join again:
// the blanks at its end go, those inside stay with the words, and an unknown code leaves no
// words. (Blanks inside a value come from $chr(32): the line's own blanks are single ones.)
TEST_F(CommandRun, TokenizeCutsTheRestOfTheLine) {
  // The echo prints $0 and then $1 to $3 joined by colons. The code is read from its leading
  // digits: "32x" is 32, and the long run of zeros is 44. A code of 0, 256 or a non-number gives
  // no words. A tab alone as the code word also gives none, while a tab joined before 44 reads as
  // 44.
  const struct {
    const char* line;
    const char* echoed;
  } cases[] = {
      {"tokenize 32 a b  c", "[3:a:b:c]"},
      {"tokenize 44 ,,a,,", "[1:a::]"},
      {"tokenize 44 $+(a,$chr(44),$chr(32),$chr(32),b,$chr(32),$chr(32))", "[2:a:  b:]"},
      {"tokenize 44 $+($chr(32),x,$chr(44),y,$chr(44),$chr(32))", "[2: x:y:]"},
      {"tokenize 32 $+($chr(32),x,$chr(32),$chr(32),y,$chr(32))", "[2:x:y:]"},
      {"TOKENIZE 44 p,q", "[2:p:q:]"},
      {".tokenize 44 p,q", "[2:p:q:]"},
      {"tokenize 44", "[0:::]"},
      {"tokenize 44 ", "[0:::]"},
      {"tokenize 44      ", "[0:::]"},
      {"tokenize", "[0:::]"},
      {"tokenize 0 a b", "[0:::]"},
      {"tokenize 256 a b", "[0:::]"},
      {"tokenize x a b", "[0:::]"},
      {"tokenize 32x a b", "[2:a:b:]"},
      {"tokenize 00000000000000000000000000000000000000044 p,q", "[2:p:q:]"},
      {"tokenize $+($chr(9),44) p,q", "[2:p:q:]"},
      {"tokenize $chr(9) 44 p,q", "[0:::]"},
  };
  for (const auto& c : cases) {
    echoed().clear();
    // Each case follows a tokenize of four old words, so a case giving no words shows the old ones
    // were cleared.
    std::string line = std::string("//tokenize 32 old words here | ") + c.line +
                       " | echo -s $0 $+ : $+ $1 $+ : $+ $2 $+ : $+ $3";
    EXPECT_EQ(run(line.c_str()), COMMAND_DONE) << c.line << errors();
    EXPECT_EQ(echoes(), c.echoed) << c.line;
  }
  // $0, $N, $N- and $N-M read the words.
  echoed().clear();
  // $0 counts 4. A reversed range ($3-2) and a start past the end ($5) are empty. An end past the
  // last word ($3-9) stops at it.
  EXPECT_EQ(run("//tokenize 32 a b c d | echo -s n $0 : $2- : $2-3 : $3-2 : $5 : $3-9 : $0-"),
            COMMAND_DONE)
      << errors();
  EXPECT_EQ(echoes(), "[n 4 : b c d : b c :  :  : c d : a b c d]");
  // Parameters longer than a value holds together are cut where the value ends.
  echoed().clear();
  std::string words;
  // 120 nine-letter words with single blanks make 1199 characters, so $1- is cut to 949. Word k
  // fills 10k to 10k+8, so the last three kept characters lie in word 94, whose letter is 'a' + 94
  // % 26 = 'q'.
  for (int i = 0; i < 120; i++) words += (i ? " " : "") + std::string(9, static_cast<char>('a' + i % 26));
  EXPECT_EQ(command_run_line(nullptr, "//echo -s n $len($1-) $right($1-,3)", words.c_str(),
                             COMMAND_MODE_TYPED, nullptr, nullptr),
            COMMAND_DONE)
      << errors();
  EXPECT_EQ(echoes(), "[n 949 qqq]");
  // As many words as a line holds.
  echoed().clear();
  std::string many = "//tokenize 32";
  for (int i = 0; i < 150; i++) many += " w" + std::to_string(1000 + i);
  // 150 words fill $1 to $150; $151 is past the end and prints nothing.
  many += " | echo -s n $0 $1 $150 $151";
  EXPECT_EQ(run(many.c_str()), COMMAND_DONE) << errors();
  EXPECT_EQ(echoes(), "[n 150 w1000 w1149]");
}

TEST_F(CommandRun, JoinedLinesAndTheirLimit) {
  // A line ending in "$&" joins the next one, whose leading blanks are dropped, giving "one two".
  line_list* lines = line_list_insert(nullptr, "echo -s one $&", LINE_APPEND, 0);
  lines = line_list_insert(lines, "  two", LINE_APPEND, 0);
  EXPECT_EQ(command_execute(nullptr, lines, nullptr, COMMAND_MODE_COMMAND, 0, nullptr, nullptr,
                            nullptr, nullptr, 1, 0, nullptr, nullptr, 1, nullptr, 0, nullptr,
                            nullptr),
            COMMAND_DONE)
      << errors();
  EXPECT_EQ(echoes(), "[one two]");
  line_list_free(lines);

  // Two 600-character halves joined pass the line limit, and the error is named after $&.
  std::string long_text(600, 'x');
  lines = line_list_insert(nullptr, ("echo -s " + long_text + " $&").c_str(), LINE_APPEND, 0);
  lines = line_list_insert(lines, long_text.c_str(), LINE_APPEND, 0);
  EXPECT_EQ(command_execute(nullptr, lines, nullptr, COMMAND_MODE_COMMAND, 0, nullptr, nullptr,
                            nullptr, nullptr, 1, 0, nullptr, nullptr, 1, nullptr, 0, nullptr,
                            nullptr),
            COMMAND_FAILED);
  EXPECT_EQ(errors(), "[* $&: line too long]");
  line_list_free(lines);
}

TEST_F(CommandRun, LineTooLongAfterEvaluation) {
  // The line is short before evaluation. Two 500-character values make it too long afterwards, and
  // the error names the command.
  std::string line = "//var %x = " + std::string(500, 'y') + " | echo -s %x %x";
  EXPECT_EQ(run(line.c_str()), COMMAND_FAILED);
  EXPECT_EQ(errors(), "[* /echo: line too long]");
  printed_errors().clear();
  // A long command name is cut to its first ten characters plus "..." in the message.
  line = "//var %x = " + std::string(500, 'y') + " | echoechoechoecho %x %x";
  EXPECT_EQ(run(line.c_str()), COMMAND_FAILED);
  EXPECT_EQ(errors(), "[* /echoechoec...: line too long]");
}

TEST_F(CommandRun, AliasesWithParameters) {
  ASSERT_NE(load_aliases("varn_exec_a1.txt",
                         {"greet echo -s hello $1 and $2-", "twice { greet $1 x y | greet $1 z }",
                          "pair return $2 $+ $1", "usepair { pair a b | echo -s got $result }",
                          "msg echo -s alias msg $1- | msg $1-",
                          "deepa deepb", "deepb deepa"}),
            nullptr);
  // $1 is the first word and $2- the rest, so "a b c" keeps its blanks.
  EXPECT_EQ(run("/greet you a b c"), COMMAND_DONE) << errors();
  EXPECT_EQ(echoes(), "[hello you and a b c]");
  echoed().clear();
  EXPECT_EQ(run("/twice me"), COMMAND_DONE) << errors();
  EXPECT_EQ(echoes(), "[hello me and x y][hello me and z]");
  echoed().clear();
  // pair returns "b" joined to "a", which usepair reads back through $result.
  EXPECT_EQ(run("/usepair"), COMMAND_DONE) << errors();
  EXPECT_EQ(echoes(), "[got ba]");
  echoed().clear();
  // An alias named like a built-in command reaches the built-in from its own body.
  EXPECT_EQ(run("/msg nick hi"), COMMAND_FAILED);
  EXPECT_EQ(echoes(), "[alias msg nick hi]");
  EXPECT_EQ(errors(), "[* /msg: not connected to server]");
  echoed().clear();
  printed_errors().clear();
  // "!" always reaches the built-in.
  EXPECT_EQ(run("/!msg nick hi"), COMMAND_FAILED);
  EXPECT_EQ(echoes(), "");
  printed_errors().clear();
  // Aliases nested past 100 levels stop without a message.
  EXPECT_EQ(run("/deepa"), COMMAND_FAILED);
  EXPECT_EQ(errors(), "");
}

// Every alias run starts with no locals and its own parameters, also when the runs before
// it ended in the same loop, and a run that called others keeps its own.
TEST_F(CommandRun, AliasRunsStartAfresh) {
  ASSERT_NE(load_aliases("varn_exec_a3.txt",
                         {"setlocal { echo -s before $+ %loc | var %loc = $1 | return %loc }",
                          "tally return $0 $+ : $+ $1-",
                          "outer { var %o = out | echo -s $setlocal(a) $setlocal(b) %o "
                          "$tally(x,y,z) $tally(p) %o }",
                          "loop { var %i = 0 | while (%i < 3) { inc %i | var %r = $tally(%i,q) "
                          "| tokenize 32 a b | echo -s n %r $0 } }"}),
            nullptr);
  // Each $setlocal call prints "before" with no %loc, so no local carries between calls. $tally
  // shows each call's own word count and words. %o of outer survives both.
  EXPECT_EQ(run("/outer"), COMMAND_DONE) << errors();
  EXPECT_EQ(echoes(), "[before][before][a b out 3:x y z 1:p out]");
  echoed().clear();
  EXPECT_EQ(run("/loop"), COMMAND_DONE) << errors();
  // The loop's tokenize sets $0 to 2, yet each $tally still counts only its own two words on every
  // pass.
  EXPECT_EQ(echoes(), "[n 2:1 q 2][n 2:2 q 2][n 2:3 q 2]");
}

TEST_F(CommandRun, ErrorsInAliasFilesCarryTheLine) {
  ASSERT_NE(load_aliases("varn_exec_a2.txt",
                         {"; comment", "first {", "  echo -s in first", "  msg nobody", "}",
                          "second goto nowhere", "third {", "  second", "}"}),
            nullptr);
  // The error is placed at the file line of "msg nobody", the fourth line counting the comment.
  EXPECT_EQ(run("/first"), COMMAND_FAILED);
  EXPECT_EQ(echoes(), "[in first]");
  EXPECT_EQ(errors(), "[* /msg: insufficient parameters (line 4, varn_exec_a2.txt)]");
  // A one-line body is placed by the line that called it.
  printed_errors().clear();
  EXPECT_EQ(run("/third"), COMMAND_FAILED);
  EXPECT_EQ(errors(), "[* /goto: 'nowhere' not found (line 8, varn_exec_a2.txt)]");
  printed_errors().clear();
  // A run typed directly, not called from a file, carries no location.
  EXPECT_EQ(run("/second"), COMMAND_FAILED);
  EXPECT_EQ(errors(), "[* /goto: 'nowhere' not found]");
}

TEST_F(CommandRun, PlainTextAndModes) {
  // A typed line without the command character is text for the window (which, outside a
  // channel or query, only says why it sends nothing).
  EXPECT_EQ(run("hello there"), COMMAND_DONE);
  EXPECT_EQ(echoes(), "");
  // Mode 1: every line is a command.
  EXPECT_EQ(run("echo -s as command", COMMAND_MODE_COMMAND), COMMAND_DONE) << errors();
  EXPECT_EQ(echoes(), "[as command]");
}
