// Binary variables: /bset, /bcopy, /breplace, /bunset, /bread, /bwrite, /btrunc, $bvar and
// $bfind, run as whole command lines; and their end with the top-level command.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "commands/window_commands.h"
#include "core/window_text.h"
#include "remote/script_files.h"
#include "script/alias.h"
#include "script/binvar.h"
#include "script/command.h"
#include "script/variables.h"

namespace {

// Function-local static lists collect the text given to capture_echo and capture_error. The
// fixture installs those two as echo_print and script_error_print.
std::vector<std::string>& echoed() {
  static std::vector<std::string> lines;
  return lines;
}
std::vector<std::string>& errors_shown() {
  static std::vector<std::string> lines;
  return lines;
}
void capture_echo(HWND, const char* text, int) { echoed().push_back(text); }
void capture_error(HWND, const char* text, int) { errors_shown().push_back(text); }

// A variables record is the only remote file, the variable index starts empty, output is captured,
// and files go into a folder of this process's own. TearDown frees the binary variables, unloads
// every alias file, deletes the files and the folder, and restores the output functions.
class Binvar : public ::testing::Test {
 protected:
  // Holds the script variables that lines such as "set %data" create. Its lines are freed in
  // TearDown.
  script_file_rec variables = {};
  std::string folder;
  // Paths given out by path(). They are deleted before the folder, which RemoveDirectoryA removes
  // only when empty.
  std::vector<std::string> files;

  void SetUp() override {
    variables.kind = SCRIPT_FILE_VARIABLES;
    remote_files = &variables;
    var_index_clear(0);
    echoed().clear();
    errors_shown().clear();
    echo_print = capture_echo;
    script_error_print = capture_error;
    error_text[0] = 0;
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // A folder of this process's own: the tests run in parallel processes.
    folder = std::string(temp) + "varn_binvar_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
  }
  void TearDown() override {
    binvar_free_all();
    while (alias_files) alias_file_unload(alias_files);
    for (const std::string& file : files) DeleteFileA(file.c_str());
    RemoveDirectoryA(folder.c_str());
    var_index_clear(0);
    line_list_free(variables.lines);
    remote_files = nullptr;
    // Restores the usual output functions, so later tests print normally.
    echo_print = window_add_text;
    script_error_print = window_print;
    error_text[0] = 0;
  }

  int run(const std::string& line) {
    // Clears the captured text, so each run's output is seen alone.
    echoed().clear();
    errors_shown().clear();
    return command_run_line(nullptr, line.c_str(), nullptr, COMMAND_MODE_TYPED, nullptr, nullptr);
  }
  // Runs the setup commands, then echoes `expression` in the same command line; the echoed
  // text, or the errors shown.
  std::string after(const std::string& setup, const std::string& expression) {
    // For example, setup "bset &v 1 65 66 67" with "$bvar(&v,1,3).text" runs "//bset &v 1 65 66 67
    // | echo -s = $bvar(&v,1,3).text". The "//" makes the line evaluated. The "= " lets echo have
    // text even when the expression is empty, and substr(2) removes it again, leaving "ABC".
    std::string line = "//" + setup + " | echo -s = " + expression;
    if (run(line) != COMMAND_DONE) return "error " + errors();
    std::string out;
    for (const std::string& text : echoed()) out += text;
    return out.size() >= 2 ? out.substr(2) : "";
  }
  std::string errors() {
    std::string out;
    // Each error is wrapped in brackets, so the number of errors and where each ends can be seen.
    for (const std::string& text : errors_shown()) out += "[" + text + "]";
    return out;
  }

  // A path in the test's folder (deleted at the end).
  std::string path(const char* name) {
    std::string p = folder + "\\" + name;
    files.push_back(p);
    return p;
  }
  void write_file(const std::string& p, const std::string& bytes) {
    // The file is written in binary mode, so bytes such as "\r\n" and "\0" arrive unchanged.
    // ASSERT_NE only leaves this helper, not the test.
    FILE* f = std::fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::string read_file(const std::string& p) {
    FILE* f = std::fopen(p.c_str(), "rb");
    // "<missing>" lets a test check that a file was never created.
    if (!f) return "<missing>";
    std::string bytes;
    char chunk[512];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
    std::fclose(f);
    return bytes;
  }
};

struct row {
  const char* setup;
  const char* expression;
  const char* expected;
};

TEST_F(Binvar, SetAndRead) {
  // Each row runs as its own command line. Binary variables are freed when the top-level command
  // ends, so no row sees another's variables.
  const row rows[] = {
      // A missing variable is made long enough, the bytes before the position are zeros.
      {"bset &v 10 1", "$bvar(&v,0) : $bvar(&v,1,10)", "10 : 0 0 0 0 0 0 0 0 0 1"},
      {"bset &v 1 65 66 67", "$bvar(&v,1,3).text", "ABC"},
      // Digits are byte values (taken modulo 256), other words the code of their first letter.
      {"bset &v 1 a bc 300 7x", "$bvar(&v,1,4)", "97 98 44 7"},
      {"bset -t &v 2 hi there", "$bvar(&v,0) : $bvar(&v,2,9).text", "9 : hi there"},
      {"bset &v 1 1 2 3 4 | bset &v 2 9", "$bvar(&v,1,9)", "1 9 3 4"},
      {"bset &v 1 1 2 3 4 | bset -c &v 2 9", "$bvar(&v,0) : $bvar(&v,1,9)", "2 : 1 9"},
      {"bset &V 1 7 | bset &v 2 8", "$bvar(&V,1,2)", "7 8"},
      {"bset &v 8192 1", "$bvar(&v,0) $bvar(&v,8192)", "8192 1"},
      // Nothing is written past 8192 bytes.
      {"bset &v 8191 1 2 3 4", "$bvar(&v,0) $bvar(&v,8191,9)", "8192 1 2"},
      // $bvar: ranges, properties, missing values.
      {"bset &v 1 1 2 3 4", "$bvar(&v,2,99) : $bvar(&v,4)", "2 3 4 : 4"},
      {"bset &v 1 1 2 3 4",
       "$bvar(&v,1).word $bvar(&v,1).nword $bvar(&v,1).long $bvar(&v,1).nlong",
       "513 258 67305985 16909060"},
      {"bset &v 1 255 255 255 255", "$bvar(&v,1).long $bvar(&v,1).word", "-1 65535"},
      {"bset &v 1 65 0 66", "$bvar(&v,1,3).text", "A"},
      {"bset &v 1 1 2 3",
       "$len($bvar(&v,3).word) $len($bvar(&v,1).long) $len($bvar(&v,4)) $len($bvar(&v,-1)) "
       "$len($bvar(&x,0)) $len($bvar(&x,1))",
       "0 0 0 0 0 0"},
      // Byte values in a long result stop at whole numbers within 949 characters.
      {"bset &v 3000 1", "$len($bvar(&v,1,3000))", "949"},
      // $bfind
      {"bset -t &v 1 abcABC",
       "$bfind(&v,1,66) $bfind(&v,1,98) $bfind(&v,2,97) $bfind(&v,0,a) $bfind(&v,7,67) "
       "$bfind(&x,1,1)",
       "5 2 0 1 0 0"},
      {"bset -t &v 1 xxHeLLo hello",
       "$bfind(&v,1,hello).text $bfind(&v,4,HELLO).text $bfind(&v,10,hello).text "
       "$bfind(&v,1,hellos).text",
       "3 9 0 0"},
  };
  for (const row& r : rows) EXPECT_EQ(after(r.setup, r.expression), r.expected) << r.setup;
}

TEST_F(Binvar, CopyReplaceUnset) {
  // bcopy takes: target, position, source, position, length. A length of -1 copies to the end, and
  // a length past the end is cut. "-c" cuts the target after the copied bytes. "-z" zeroes the
  // copied range in the source.
  const row rows[] = {
      {"bset &s 1 1 2 3 4 | bcopy &d 3 &s 2 2", "$bvar(&d,0) : $bvar(&d,1,9)", "4 : 0 0 2 3"},
      {"bset &s 1 1 2 3 4 | bcopy &d 1 &s 2 -1", "$bvar(&d,1,9)", "2 3 4"},
      {"bset &s 1 1 2 3 4 | bcopy &d 1 &s 3 99", "$bvar(&d,1,9)", "3 4"},
      {"bset &s 1 1 2 3 4 | bset &d 1 9 9 9 9 9 | bcopy &d 2 &s 1 2", "$bvar(&d,1,9)",
       "9 1 2 9 9"},
      {"bset &s 1 1 2 3 4 | bset &d 1 9 9 9 9 9 | bcopy -c &d 2 &s 1 2", "$bvar(&d,1,9)",
       "9 1 2"},
      {"bset &s 1 1 2 3 4 | bcopy -z &d 1 &s 2 2", "$bvar(&d,1,9) : $bvar(&s,1,9)",
       "2 3 : 1 0 0 4"},
      // Within one variable the copied bytes survive the clearing of the source range.
      {"bset &s 1 1 2 3 4 | bcopy -z &s 2 &s 1 2", "$bvar(&s,1,9)", "0 1 2 4"},
      {"bset &s 1 1 2 3 4 | bcopy &s 3 &s 1 4", "$bvar(&s,1,9)", "1 2 1 2 3 4"},
      // Each byte is replaced once, by the pair that names it first.
      {"bset &v 1 1 2 3 1 | breplace &v 1 2 2 5 1 7", "$bvar(&v,1,9)", "2 5 3 2"},
      {"bset -t &v 1 a-b-c | breplace &v - 32", "$bvar(&v,1,9).text", "a b c"},
      {"bset &a 1 1 | bset &b 1 2 | bunset &a &c", "$len($bvar(&a,0)) $bvar(&b,0)", "0 1"},
  };
  for (const row& r : rows) EXPECT_EQ(after(r.setup, r.expression), r.expected) << r.setup;
}

TEST_F(Binvar, ParameterErrors) {
  struct error_row {
    const char* line;
    const char* error;
  };
  // Positions must lie from 1 to 8192. Names must start with "&" and have more after it. bcopy
  // also checks that the source range lies inside its source.
  const error_row rows[] = {
      {"bset &v 1", "* /bset: insufficient parameters"},
      {"bset &v 0 1", "* /bset: invalid parameters"},
      {"bset &v 8193 1", "* /bset: invalid parameters"},
      {"bset &v -5 1", "* /bset: invalid parameters"},
      {"bset &v 99999999999999999999999999 1", "* /bset: invalid parameters"},
      {"bset &v x 1", "* /bset: invalid parameters"},
      {"bset v 1 1", "* /bset: invalid parameters"},
      {"bset & 1 1", "* /bset: invalid parameters"},
      {"bcopy &d 1 &s 1", "* /bcopy: insufficient parameters"},
      {"bcopy &d 1 &s 1 1", "* /bcopy: invalid parameters"},
      {"bset &s 1 1 | bcopy &d 1 &s 2 1", "* /bcopy: invalid parameters"},
      {"bset &s 1 1 | bcopy &d 1 &s 0 1", "* /bcopy: invalid parameters"},
      {"bset &s 1 1 | bcopy &d 1 &s 1 0", "* /bcopy: invalid parameters"},
      {"bset &s 1 1 | bcopy &d 1 &s 1 -2", "* /bcopy: invalid parameters"},
      {"bset &s 1 1 | bcopy &d 8193 &s 1 1", "* /bcopy: invalid parameters"},
      {"breplace &v 1 2", "* /breplace: invalid parameters"},
      {"bset &v 1 1 | breplace &v 1", "* /breplace: insufficient parameters"},
      {"bset &v 1 1 | breplace &v 1 2 3", "* /breplace: insufficient parameters"},
      {"bunset", "* /bunset: insufficient parameters"},
  };
  for (const error_row& r : rows) {
    // Each line must fail and show exactly one error, the given one.
    EXPECT_EQ(run(std::string("//") + r.line), COMMAND_FAILED) << r.line;
    EXPECT_EQ(errors(), std::string("[") + r.error + "]") << r.line;
  }
}

TEST_F(Binvar, ReadFromFiles) {
  std::string text = path("text.bin");
  write_file(text, std::string("hello\r\nworld\0!", 14));
  std::string big = path("big.bin");
  write_file(big, std::string(10000, 'x'));
  // bread takes: file, start, count, variable. "-t" stops at the line break but not at a zero
  // byte, so from offset 7 it reads all 7 bytes of "world\0!". Reads are cut at 8192 bytes and at
  // the end of the file: 10000 - 9000 = 1000.
  const row rows[] = {
      {"bread TEXT 0 100 &v", "$bvar(&v,0) $bvar(&v,1,5).text $bvar(&v,13,2)", "14 hello 0 33"},
      {"bread TEXT 7 3 &v", "$bvar(&v,1,3).text", "wor"},
      {"bread -t TEXT 0 100 &v", "$bvar(&v,0)", "5"},
      {"bread -t TEXT 7 100 &v", "$bvar(&v,0)", "7"},
      // A read past the end leaves no variable; an old one of the name is replaced.
      {"bset &v 1 1 2 3 | bread TEXT 100 3 &v", "$len($bvar(&v,0))", "0"},
      {"bset &v 1 1 2 3 4 5 6 7 8 | bread TEXT 0 2 &v", "$bvar(&v,0) $bvar(&v,1,2).text", "2 he"},
      {"bread BIG 0 10000 &v", "$bvar(&v,0)", "8192"},
      {"bread BIG 9000 99999999999999999999 &v", "$bvar(&v,0)", "1000"},
  };
  for (const row& r : rows) {
    std::string setup = r.setup;
    // The placeholders are replaced by the real paths. Only their first occurrence is replaced.
    size_t at = setup.find("TEXT");
    if (at != std::string::npos) setup.replace(at, 4, text);
    at = setup.find("BIG");
    if (at != std::string::npos) setup.replace(at, 3, big);
    EXPECT_EQ(after(setup, r.expression), r.expected) << r.setup;
  }

  std::string missing = folder + "\\missing.bin";
  // Failures name the file or the wrong parameter. An offset below zero and a name without "&" are
  // invalid.
  EXPECT_EQ(run("//bread " + missing + " 0 10 &v"), COMMAND_FAILED);
  EXPECT_EQ(errors(), "[* /bread: error accessing '" + missing + "']");
  EXPECT_EQ(run("//bread " + text + " -1 10 &v"), COMMAND_FAILED);
  EXPECT_EQ(errors(), "[* /bread: invalid parameters]");
  EXPECT_EQ(run("//bread " + text + " 0 10 v"), COMMAND_FAILED);
  EXPECT_EQ(errors(), "[* /bread: invalid parameters]");
  EXPECT_EQ(run("//bread " + text + " 0 10"), COMMAND_FAILED);
  EXPECT_EQ(errors(), "[* /bread: insufficient parameters]");
}

TEST_F(Binvar, WriteAndTruncateFiles) {
  std::string out = path("out.bin");
  struct write_row {
    const char* line;  // OUT stands for the file
    std::string file;  // the file's bytes afterwards
  };
  // bwrite takes: file, start, length, data. A start of -1 appends, and a length of -1 writes all
  // the data. Length 2 writes only "HE", and a length past the data is cut. "%data" writes the
  // variable's text, and "&b" writes its bytes, zeros included.
  const write_row rows[] = {
      {"bwrite OUT 0 -1 hello world", "hello world"},
      {"bwrite OUT -1 -1 !", "hello world!"},
      {"bwrite OUT 0 2 HELLO", "HEllo world!"},
      {"bwrite OUT 6 99999999999999999999999 W", "HEllo World!"},
      {"set %data a b | bwrite OUT -1 -1 %data", "HEllo World!a b"},
      {"bset &b 1 0 65 0 | bwrite OUT -1 -1 &b", std::string("HEllo World!a b\0A\0", 18)},
  };
  for (const write_row& r : rows) {
    std::string line = std::string("//") + r.line;
    line.replace(line.find("OUT"), 3, out);
    ASSERT_EQ(run(line), COMMAND_DONE) << r.line << errors();
    EXPECT_EQ(read_file(out), r.file) << r.line;
  }

  // btrunc cuts the file to 5 bytes. Growing it to 7 then pads with zero bytes.
  ASSERT_EQ(run("//btrunc " + out + " 5"), COMMAND_DONE) << errors();
  EXPECT_EQ(read_file(out), "HEllo");
  ASSERT_EQ(run("//btrunc " + out + " 7"), COMMAND_DONE) << errors();
  EXPECT_EQ(read_file(out), std::string("HEllo\0\0", 7));

  std::string nowhere = folder + "\\no folder\\x.bin";
  // The path contains a space, so it is quoted. Its folder does not exist, so the file cannot be
  // opened.
  EXPECT_EQ(run("//bwrite \"" + nowhere + "\" 0 -1 x"), COMMAND_FAILED);
  EXPECT_EQ(errors(), "[* /bwrite: error accessing '" + nowhere + "']");
  EXPECT_EQ(run("//bwrite " + out + " -2 -1 x"), COMMAND_FAILED);
  EXPECT_EQ(errors(), "[* /bwrite: invalid parameters]");
  EXPECT_EQ(run("//bwrite " + out + " 0 -1"), COMMAND_FAILED);
  EXPECT_EQ(errors(), "[* /bwrite: insufficient parameters]");
  std::string missing = folder + "\\missing.bin";
  EXPECT_EQ(run("//btrunc " + missing + " 5"), COMMAND_FAILED);
  EXPECT_EQ(errors(), "[* /btrunc: unable to open '" + missing + "']");
  EXPECT_EQ(run("//btrunc " + out + " -5"), COMMAND_FAILED);
  EXPECT_EQ(errors(), "[* /btrunc: invalid parameters]");
  // The failed commands left the file unchanged.
  EXPECT_EQ(read_file(out), std::string("HEllo\0\0", 7));
}

TEST_F(Binvar, FreedWhenTheTopLevelCommandEnds) {
  std::string file = path("aliases.txt");
  // The alias body creates a binary variable when it runs.
  write_file(file, "make bset &made 1 5\n");
  ASSERT_NE(alias_file_load(file.c_str()), nullptr);
  // Within the calling command the variable lives on after the alias returns ...
  EXPECT_EQ(after("make", "$bvar(&made,1)"), "5");
  // ... and is gone once that command has ended.
  EXPECT_EQ(binvar_list, nullptr);
  // A later command line no longer sees &made.
  EXPECT_EQ(after("bunset &other", "$len($bvar(&made,0))"), "0");
}

// Tests the store directly, outside any command.
TEST(BinvarStore, FindComparesTheWholeNameWithoutCase) {
  const unsigned char bytes[] = {1, 2, 3};
  ASSERT_TRUE(binvar_set("&abc", bytes, 3));
  ASSERT_TRUE(binvar_set("&ab", bytes, 2));
  char work[TEXT_MAX];
  EXPECT_EQ(binvar_length(binvar_find("&ABC", work)), 3u);
  // Leading blanks are skipped, and no work buffer is needed.
  EXPECT_EQ(binvar_length(binvar_find("  &aB", nullptr)), 2u);
  EXPECT_EQ(binvar_find("&a", work), nullptr);
  EXPECT_EQ(binvar_find("&abcd", work), nullptr);
  // Too long or too short is refused; the old contents stay.
  EXPECT_EQ(binvar_resize("&abc", BINVAR_MAX + 1), nullptr);
  EXPECT_EQ(binvar_resize("&abc", 0), nullptr);
  EXPECT_EQ(binvar_length(binvar_find("&abc", work)), 3u);
  // A failed allocation leaves the variable as it was.
  void* (*saved)(size_t, size_t) = line_list_alloc;
  // A capture-free lambda converts to the plain function pointer the hook needs. It makes every
  // allocation fail until the hook is restored.
  line_list_alloc = [](size_t, size_t) -> void* { return nullptr; };
  EXPECT_FALSE(binvar_set("&abc", bytes, 1));
  line_list_alloc = saved;
  EXPECT_EQ(binvar_length(binvar_find("&abc", work)), 3u);
  EXPECT_EQ(binvar_data(binvar_find("&abc", work))[2], 3);
  // Frees every binary variable and leaves the list empty.
  binvar_free_all();
  EXPECT_EQ(binvar_list, nullptr);
}

}  // namespace
