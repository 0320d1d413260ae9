// /filter between files and windows, with its switches, numbering and sorting; and the
// folder search of $findfile and $finddir.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "remote/custom_window.h"
#include "script/alias.h"
#include "script/data_fixture.h"
#include "script/filter.h"

namespace {

class Filter : public DataFixture {
 protected:
  // Runs a /filter line whose IN and OUT stand for files of the test's folder.
  int filter(std::string line) {
    for (const char* name : {"IN", "OUT"}) {
      size_t at = line.find(std::string(" ") + name + " ");
      if (at != std::string::npos)
        line.replace(at + 1, strlen(name), path(name[0] == 'I' ? "in.txt" : "out.txt"));
    }
    return run(line);
  }
  std::string out() const { return read_file(path("out.txt")); }
  HWND channel(const char* name) {
    HWND window = window_create(name, WINDOW_CHANNEL, CHANNEL_JOINED, 0);
    EXPECT_NE(window, nullptr);
    return window;
  }
};

struct filter_row {
  const char* line;
  std::string out;
};

TEST_F(Filter, FileToFile) {
  write_file(path("in.txt"), "abc one\r\nxyz two\r\nabc three\r\nplain \x02" "abc\x02\r\n");
  const std::vector<filter_row> rows = {
      {"/filter -ff IN OUT *abc*", "old\r\nabc one\r\nabc three\r\nplain \x02" "abc\x02\r\n"},
      {"/filter -ffc IN OUT *abc*", "abc one\r\nabc three\r\nplain \x02" "abc\x02\r\n"},
      {"/filter -ffcx IN OUT *abc*", "xyz two\r\n"},
      {"/filter -ffcb IN OUT *n abc", "plain abc\r\n"},  // codes taken out before matching
      {"/filter -ffc IN OUT *n abc", ""},
      {"/filter -ffcn IN OUT *", "1 abc one\r\n2 xyz two\r\n3 abc three\r\n4 plain \x02" "abc\x02\r\n"},
      {"/filter -ffcnx IN OUT abc*", "2 xyz two\r\n4 plain \x02" "abc\x02\r\n"},
      {"/filter -ffcr IN OUT 2-3 *", "xyz two\r\nabc three\r\n"},
      {"/filter -ffcr IN OUT 3-1 *", "abc three\r\n"},  // an end below the start is the start
      {"/filter -ffcg IN OUT /^abc/", "abc one\r\nabc three\r\n"},
      {"/filter -ffc IN OUT /^abc/", ""},  // without g the pattern is a wildcard mask
      {"/filter -ffcg IN OUT /T[WH]/i", "xyz two\r\nabc three\r\n"},
      {"/filter -ffc IN OUT *c t*", "abc three\r\n"},  // the pattern may hold blanks
  };
  for (const filter_row& r : rows) {
    write_file(path("out.txt"), "old\r\n");
    ASSERT_EQ(filter(r.line), COMMAND_DONE) << r.line << errors();
    EXPECT_EQ(out(), r.out) << r.line;
  }
  EXPECT_EQ(value("$filtered"), "1");
  // A file may be its own destination: it is read whole first.
  ASSERT_EQ(run("/filter -ffc " + path("in.txt") + " " + path("in.txt") + " *abc*"), COMMAND_DONE);
  EXPECT_EQ(read_file(path("in.txt")), "abc one\r\nabc three\r\nplain \x02" "abc\x02\r\n");
}

TEST_F(Filter, Sorting) {
  write_file(path("in.txt"), "b 10\r\na 9\r\nc 100\r\nd\r\n");
  write_file(path("aliases.txt"), "bylength return $calc($len($2) - $len($1))\n");
  ASSERT_NE(alias_file_load(path("aliases.txt").c_str()), nullptr);
  const std::vector<filter_row> rows = {
      {"/filter -ffcu IN OUT *", "a 9\r\nb 10\r\nc 100\r\nd\r\n"},
      {"/filter -ffce IN OUT *", "d\r\nc 100\r\nb 10\r\na 9\r\n"},
      {"/filter -ffct IN OUT * 2 32", "b 10\r\nc 100\r\na 9\r\nd\r\n"},  // a line without it last
      {"/filter -ffctu IN OUT * 2 32", "a 9\r\nb 10\r\nc 100\r\nd\r\n"},
      {"/filter -ffctue IN OUT * 2 32", "d\r\nc 100\r\nb 10\r\na 9\r\n"},
      {"/filter -ffcnt IN OUT * 2 32", "1 b 10\r\n3 c 100\r\n2 a 9\r\n4 d\r\n"},
      {"/filter -ffcnu IN OUT *", "2 a 9\r\n1 b 10\r\n3 c 100\r\n4 d\r\n"},
      {"/filter -ffct IN OUT * 2 49", "b 10\r\nc 100\r\na 9\r\nd\r\n"},  // tokens cut at "1"
      // The comparison alias gets whole lines: here the longest first.
      {"/filter -ffca IN OUT * bylength", "c 100\r\nb 10\r\na 9\r\nd\r\n"},
      {"/filter -ffcar IN OUT 2-4 * bylength", "c 100\r\na 9\r\nd\r\n"},
  };
  for (const filter_row& r : rows) {
    ASSERT_EQ(filter(r.line), COMMAND_DONE) << r.line << errors();
    EXPECT_EQ(out(), r.out) << r.line;
  }
}

TEST_F(Filter, WindowsAsSourceAndDestination) {
  HWND chan = channel("#data");
  const std::string long_line = "long " + std::string(600, 'w') + " end";
  for (const char* text : {"first abc", "second", "third abc"}) window_add_text(chan, text, 1);
  window_add_text(chan, long_line.c_str(), 1);
  ASSERT_GT(window_find_by_hwnd(chan)->line_count, 4);  // the long line is wrapped

  ASSERT_EQ(filter("/filter -wfc #data OUT *abc*"), COMMAND_DONE) << errors();
  EXPECT_EQ(out(), "first abc\r\nthird abc\r\n");
  // A wrapped line is one line again.
  ASSERT_EQ(filter("/filter -wfc #DATA OUT *end"), COMMAND_DONE) << errors();
  EXPECT_EQ(out(), long_line + "\r\n");
  // The active window and the Status window.
  active_window = chan;
  ASSERT_EQ(filter("/filter -dfc OUT second"), COMMAND_DONE) << errors();
  EXPECT_EQ(out(), "second\r\n");
  window_add_text(status, "in the status window", 1);
  ASSERT_EQ(filter("/filter -sfc OUT *status*"), COMMAND_DONE) << errors();
  EXPECT_EQ(out(), "");  // run() emptied the Status window first

  // Into a window: added, or in place of its lines with "c"; a window may be its own source.
  write_file(path("in.txt"), "one\r\ntwo\r\n");
  HWND other = channel("#other");
  ASSERT_EQ(filter("/filter -fw IN #other *"), COMMAND_DONE) << errors();
  ASSERT_EQ(filter("/filter -fw IN #other *o"), COMMAND_DONE) << errors();
  EXPECT_EQ(lines_of(other), (std::vector<std::string>{"one", "two", "two"}));
  ASSERT_EQ(filter("/filter -fwc IN #other one"), COMMAND_DONE) << errors();
  EXPECT_EQ(lines_of(other), (std::vector<std::string>{"one"}));
  ASSERT_EQ(filter("/filter -ww #other #other *"), COMMAND_DONE) << errors();
  EXPECT_EQ(lines_of(other), (std::vector<std::string>{"one", "one"}));
  EXPECT_EQ(value("$filtered"), "1");
  ASSERT_EQ(run("/filter -ww \"#other\" \"#data\" *"), COMMAND_DONE) << errors();

  // A custom window's side list, as destination ("L") and as source ("l").
  window_create_custom_options = CUSTOM_LISTBOX;
  HWND custom = window_create("@list", WINDOW_CUSTOM, 0, 0);
  window_create_custom_options = 0;
  ASSERT_NE(custom, nullptr);
  HWND box = window_find_by_hwnd(custom)->listbox;
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(filter("/filter -fwL IN @list *"), COMMAND_DONE) << errors();
  ASSERT_EQ(filter("/filter -fwLc IN @list t*"), COMMAND_DONE) << errors();
  EXPECT_EQ(SendMessageA(box, LB_GETCOUNT, 0, 0), 1);
  ASSERT_EQ(filter("/filter -fwL IN @list o*"), COMMAND_DONE) << errors();
  ASSERT_EQ(filter("/filter -wfcl @list OUT *"), COMMAND_DONE) << errors();
  EXPECT_EQ(out(), "two\r\none\r\n");  // in the order they were added
  EXPECT_TRUE(lines_of(custom).empty());
}

TEST_F(Filter, Errors) {
  write_file(path("in.txt"), "x\r\n");
  std::string missing = path("missing.txt");
  std::string nowhere = path("no folder\\out.txt");
  struct error_row {
    std::string line;
    std::string error;
  };
  std::string port = path("COM1"), sink = path("nul.txt");
  const std::vector<error_row> rows = {
      {"/filter -ff " + missing + " OUT *", "[* /filter: unable to open '" + missing + "']"},
      // Device names are no files: reading or writing one would wait on it for good.
      {"/filter -ff " + port + " OUT *", "[* /filter: '" + port + "' is a device, not a file]"},
      {"/filter -ff IN " + sink + " *", "[* /filter: '" + sink + "' is a device, not a file]"},
      {"/filter -ffr IN OUT 1-99999999999 *", "[* /filter: number out of range: 99999999999]"},
      {"/filter -fft IN OUT * 4294967297 32", "[* /filter: number out of range: 4294967297]"},
      {"/filter -ff IN \"" + nowhere + "\" *", "[* /filter: unable to open '" + nowhere + "']"},
      {"/filter -wf #none OUT *", "[* /filter: invalid window]"},
      {"/filter -fw IN #none *", "[* /filter: invalid window]"},
      {"/filter -fwL IN \"Status Window\" *", "[* /filter: invalid window]"},  // no side list
      {"/filter IN OUT *", "[* /filter: invalid parameters]"},
      {"/filter -f IN OUT *", "[* /filter: invalid parameters]"},
      {"/filter -ff IN OUT", "[* /filter: insufficient parameters]"},
      {"/filter -ff IN", "[* /filter: insufficient parameters]"},
      {"/filter -ffr IN OUT 2 *", "[* /filter: invalid parameters]"},
      {"/filter -ffr IN OUT x-3 *", "[* /filter: invalid parameters]"},
      {"/filter -fft IN OUT * 0 32", "[* /filter: invalid parameters]"},
      {"/filter -fft IN OUT * 1 256", "[* /filter: invalid parameters]"},
      {"/filter -fft IN OUT * 1", "[* /filter: insufficient parameters]"},
      {"/filter -ffa IN OUT *", "[* /filter: insufficient parameters]"},
      {"/filter -if dialog 5 OUT *", "[* /filter: invalid window]"},  // no such dialog
      {"/filter -fo IN dialog 5 *", "[* /filter: invalid window]"},
  };
  for (const error_row& r : rows) {
    EXPECT_EQ(filter(r.line), COMMAND_FAILED) << r.line;
    EXPECT_EQ(errors(), r.error) << r.line;
  }
  EXPECT_EQ(read_file(path("out.txt")), "<missing>");
}

// ---------------------------------------------------------------- the folder search

class FolderSearch : public DataFixture {
 protected:
  std::string top;
  void SetUp() override {
    DataFixture::SetUp();
    top = path("top");
    for (const char* dir : {"", "\\sub1", "\\sub1\\deep", "\\sub2"})
      CreateDirectoryA((top + dir).c_str(), nullptr);
    for (const char* file : {"\\a.txt", "\\b.log", "\\sub1\\c.txt", "\\sub1\\deep\\d.txt", "\\sub2\\e.txt"})
      write_file(top + file, "x");
  }
};

TEST_F(FolderSearch, CountsAndFindsFilesAndFolders) {
  struct row {
    std::string text;
    std::string value;
  };
  const std::vector<row> rows = {
      {"$findfile(" + top + ",*.txt,0)", "4"},
      {"$findfile(" + top + "\\,*.txt,0)", "4"},
      {"$findfile(" + top + ",*.txt,0,1)", "1"},  // the top folder only
      {"$findfile(" + top + ",*.txt,0,2)", "3"},
      {"$findfile(" + top + ",*.TXT,1)", top + "\\a.txt"},  // the top folder comes first
      {"$findfile(" + top + ",*.txt,5)", ""},
      {"$findfile(" + top + ",*,0)", "5"},
      {"$finddir(" + top + ",*,0)", "3"},
      {"$finddir(" + top + ",sub*,0,1)", "2"},
      {"$finddir(" + top + ",deep,1)", top + "\\sub1\\deep"},
      {"$findfile(" + path("nothing") + ",*,0)", "0"},
  };
  for (const row& r : rows) EXPECT_EQ(value(r.text), r.value) << r.text;
  EXPECT_NE(value("$findfile(" + top + ",a.txt,1).shortfn"), "");
  EXPECT_EQ(value("$findfile(" + top + ",*.txt,x)"), "FAILED * Invalid parameters: $findfile");
  EXPECT_EQ(value("$findfile(" + top + ",*.txt)"), "FAILED * Invalid parameters: $findfile");
  // Every path found is handed to the command as $1-.
  EXPECT_EQ(value("$findfile(" + top + ",*.txt,0,0,echo -s = found $1-)"), "4");
  std::vector<std::string> lines = status_lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "= found " + top + "\\a.txt");
  // The walk stops at the N-th entry: the command ran for the first two only.
  window_clear(status, 0, 0);
  EXPECT_EQ(value("$findfile(" + top + ",*.txt,2,0,echo -s $1-)"), value("$findfile(" + top + ",*.txt,2)"));
  EXPECT_EQ(status_lines().size(), 2u);
}

TEST_F(FolderSearch, DeepTreesEnd) {
  // Folders nested 70 deep: the walk goes down 64 levels.
  std::string deep = path("deep");
  std::string dir = deep;
  for (int level = 1; level <= 70; level++) {
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) << level;
    write_file(dir + "\\f.txt", "x");
    dir += "\\d";
  }
  EXPECT_EQ(value("$findfile(" + deep + ",f.txt,0)"), "64");
  EXPECT_EQ(value("$findfile(" + deep + ",f.txt,0,100)"), "64");
  EXPECT_EQ(value("$findfile(" + deep + ",f.txt,0,3)"), "3");
}

}  // namespace
