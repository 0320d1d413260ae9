// List files: plain and ini forms, section replacement, load modes and paths.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/util.h"
#include "script/list_files.h"

namespace {

// Each test works in a fresh temporary folder that also serves as program_folder, so relative
// names resolve into it.
class ListFileTest : public ::testing::Test {
 protected:
  std::string folder;
  char saved_program_folder[MAX_PATH];

  void SetUp() override {
    char temp[MAX_PATH], name[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // GetTempFileNameA makes a file with a unique name, which is deleted so a folder of that name
    // can take its place.
    GetTempFileNameA(temp, "vl", 0, name);
    DeleteFileA(name);
    CreateDirectoryA(name, nullptr);
    folder = std::string(name) + "\\";
    memcpy(saved_program_folder, program_folder, MAX_PATH);
    str_copy(program_folder, folder.c_str(), MAX_PATH);
  }
  void TearDown() override {
    memcpy(program_folder, saved_program_folder, MAX_PATH);
    std::string cmd = folder + "*";
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(cmd.c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        // Only files are deleted here. The sub folder that PathsOfNames makes is removed by name
        // before the folder itself, since RemoveDirectoryA removes only empty folders.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((folder + data.cFileName).c_str());
      } while (FindNextFileA(find, &data));
      FindClose(find);
    }
    RemoveDirectoryA((folder + "sub").c_str());
    RemoveDirectoryA(folder.c_str());
  }

  std::string path(const char* name) { return folder + name; }
  void write_file(const std::string& p, const std::string& content) {
    std::ofstream(p, std::ios::binary) << content;
  }
  // Carriage returns are dropped, so the expectations are written with \n alone however the file
  // ended its lines.
  std::string read_file(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    std::string out;
    for (char c : text)
      if (c != '\r') out += c;
    return out;
  }
  // Collects the texts and frees the list, so a load can be checked inline.
  static std::vector<std::string> texts(line_list* list) {
    std::vector<std::string> out;
    for (line_list* l = list; l; l = l->next) out.push_back(l->text);
    line_list_free(list);
    return out;
  }
  static line_list* make(const std::vector<const char*>& items) {
    line_list* list = nullptr;
    for (const char* t : items) list = line_list_insert(list, t, LINE_APPEND, 0);
    return list;
  }
};

TEST_F(ListFileTest, WritesASectionOfANewIniFile) {
  line_list* list = make({"a", "b"});
  EXPECT_EQ(list_file_write(path("new.ini").c_str(), "[aliases]", list), 1);
  line_list_free(list);
  // Items are numbered from n0 in list order under the section name.
  EXPECT_EQ(read_file(path("new.ini")), "[aliases]\nn0=a\nn1=b\n");
}

TEST_F(ListFileTest, WritingASectionAgainReplacesItAtTheEnd) {
  write_file(path("two.ini"), "[aliases]\nn0=old\nn1=older\n[other]\nn0=keep\n");
  line_list* list = make({"new"});
  EXPECT_EQ(list_file_write(path("two.ini").c_str(), "[aliases]", list), 1);
  line_list_free(list);
  // The old section goes from where it stood, and the new one is written after the sections that
  // are kept.
  EXPECT_EQ(read_file(path("two.ini")), "[other]\nn0=keep\n[aliases]\nn0=new\n");
}

TEST_F(ListFileTest, AFileWithoutALastLineEndGetsOneBeforeTheSection) {
  write_file(path("noend.ini"), "[other]\nn0=keep");
  line_list* list = make({"x"});
  EXPECT_EQ(list_file_write(path("noend.ini").c_str(), "[aliases]", list), 1);
  line_list_free(list);
  // A line end is added to the last line before the section is appended.
  EXPECT_EQ(read_file(path("noend.ini")), "[other]\nn0=keep\n[aliases]\nn0=x\n");
}

// Has GetTempFileNameA's signature and always fails with ERROR_ACCESS_DENIED, for use as
// list_file_temp_name.
UINT WINAPI no_temp_name(LPCSTR, LPCSTR, UINT, LPSTR) {
  SetLastError(ERROR_ACCESS_DENIED);
  return 0;
}

TEST_F(ListFileTest, WithoutATemporaryFileTheWriteFailsAndTheFileStays) {
  const std::string before = "[aliases]\nn0=old\n[other]\nn0=keep\n";
  write_file(path("locked.ini"), before);
  line_list* list = make({"new"});
  list_file_temp_name = no_temp_name;
  int written = list_file_write(path("locked.ini").c_str(), "[aliases]", list);
  // The hook is put back right after the call so that later tests use the real function.
  list_file_temp_name = GetTempFileNameA;
  line_list_free(list);
  EXPECT_EQ(0, written);
  EXPECT_EQ(before, read_file(path("locked.ini")));
}

TEST_F(ListFileTest, AnEmptyListMakesNoFile) {
  // An empty list counts as success for both the ini and the plain form, yet creates neither file.
  EXPECT_EQ(list_file_write(path("none.ini").c_str(), "[aliases]", nullptr), 1);
  EXPECT_EQ(list_file_write(path("none.txt").c_str(), nullptr, nullptr), 1);
  EXPECT_FALSE(file_exists(path("none.ini").c_str(), FILE_PLAIN));
  EXPECT_FALSE(file_exists(path("none.txt").c_str(), FILE_PLAIN));
}

TEST_F(ListFileTest, LoadsItemsAfterTheirFirstEquals) {
  write_file(path("items.ini"), "[first]\nn0=no\n[aliases]\nn5=x\nn0=a=b\nnot an item\nn1=\n[next]\nn0=no\n");
  // Items come in file order rather than by their numbers, and each text starts after the first =.
  // A line with no = and the empty n1= are skipped, and the section ends at the next heading.
  EXPECT_EQ(texts(list_file_load(path("items.ini").c_str(), "[aliases]", LIST_LOAD_SKIP_EMPTY)),
            (std::vector<std::string>{"x", "a=b"}));
  // A section that is not in the file gives no list.
  EXPECT_EQ(list_file_load(path("items.ini").c_str(), "[missing]", 0), nullptr);
}

TEST_F(ListFileTest, LoadModesForEmptyLines) {
  write_file(path("plain.txt"), "one\n\ntwo\r\n\n\n");
  struct {
    int mode;
    std::vector<std::string> expected;
  } cases[] = {
      {LIST_LOAD_SKIP_EMPTY, {"one", "two"}},
      {LIST_LOAD_KEEP_EMPTY, {"one", "", "two"}},
  };
  // Both \n and \r\n end lines. Even when empty lines are kept, the two empty lines at the end of
  // the file are not returned.
  for (auto& c : cases)
    EXPECT_EQ(texts(list_file_load(path("plain.txt").c_str(), nullptr, c.mode)), c.expected) << c.mode;
}

TEST_F(ListFileTest, UrlModeRemovesTheMarker) {
  write_file(path("urls.txt"), "URL:http://a.example/\nplain\n");
  // Only the URL: prefix is removed, and lines without it are kept as they are.
  EXPECT_EQ(texts(list_file_load(path("urls.txt").c_str(), nullptr, LIST_LOAD_URLS)),
            (std::vector<std::string>{"http://a.example/", "plain"}));
}

TEST_F(ListFileTest, AnOverlongLineIsCutAndItsRestDropped) {
  std::string longline(1500, 'x');
  write_file(path("long.txt"), longline + "\nnext\n");
  // The 1500-character line is cut to LINE_TEXT_MAX. What is left of it does not become a line of
  // its own, so "next" is the second item.
  std::vector<std::string> got = texts(list_file_load(path("long.txt").c_str(), nullptr, 0));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], std::string(LINE_TEXT_MAX, 'x'));
  EXPECT_EQ(got[1], "next");
}

TEST_F(ListFileTest, ANulByteIsDroppedAndTheRestOfItsLineKept) {
  // The length 51 is given so that the embedded nul bytes are kept in the string that is written.
  write_file(path("zero.vrn"), std::string("alias n2 { echo -s t\0wo }\r\nalias n3 return \0\0three\n", 51));
  EXPECT_EQ(texts(list_file_load(path("zero.vrn").c_str(), nullptr, 0)),
            (std::vector<std::string>{"alias n2 { echo -s two }", "alias n3 return three"}));
}

// A Ctrl-Z (26) is a byte like any other: it stays in its line, the lines after it are
// loaded, and a section written into the file keeps it and everything after it.
TEST_F(ListFileTest, ACtrlZIsKeptWithEverythingAfterIt) {
  const std::string z = "\x1a";
  struct row {
    const char* name;
    std::string content;
    const char* section;
    std::vector<std::string> expected;
  };
  const std::vector<row> rows = {
      {"cut.vrn", "on *:TEXT:*:*:{\r\n  echo x" + z + "y\r\n}\r\n", nullptr,
       {"on *:TEXT:*:*:{", "  echo x" + z + "y", "}"}},
      {"alone.vrn", z + "\nafter\n", nullptr, {z, "after"}},
      {"last.txt", "one\n" + z, nullptr, {"one", z}},
      {"vars.ini", "[variables]\r\nn0=%b2 x" + z + "y\r\nn1=%c3 z\r\n[users]\r\nn0=1:a\r\n",
       "[variables]", {"%b2 x" + z + "y", "%c3 z"}},
      {"later.ini", "[users]\nn0=1:" + z + "\n[variables]\nn0=%v kept\n", "[variables]",
       {"%v kept"}},
  };
  for (const row& r : rows) {
    write_file(path(r.name), r.content);
    // A Ctrl-Z in the [users] section of later.ini does not stop its [variables] section, which
    // comes after it, from loading.
    EXPECT_EQ(texts(list_file_load(path(r.name).c_str(), r.section, LIST_LOAD_KEEP_EMPTY)),
              r.expected)
        << r.name;
  }
  // Saving one section copies the others byte for byte.
  line_list* list = make({"1:*!*@host"});
  // [users] was the last section, so the rewrite leaves [variables], Ctrl-Z included, first.
  EXPECT_EQ(list_file_write(path("vars.ini").c_str(), "[users]", list), 1);
  line_list_free(list);
  EXPECT_EQ(read_file(path("vars.ini")),
            "[variables]\nn0=%b2 x" + z + "y\nn1=%c3 z\n[users]\nn0=1:*!*@host\n");
  list = make({"%v again"});
  EXPECT_EQ(list_file_write(path("later.ini").c_str(), "[variables]", list), 1);
  line_list_free(list);
  EXPECT_EQ(read_file(path("later.ini")), "[users]\nn0=1:" + z + "\n[variables]\nn0=%v again\n");
}

TEST_F(ListFileTest, PathsOfNames) {
  CreateDirectoryA((folder + "sub").c_str(), nullptr);
  write_file(folder + "sub\\in.txt", "inside\n");
  struct {
    const char* name;
    std::string expected;
    int exists;
  } cases[] = {
      {"sub/In.TXT", folder + "sub\\in.txt", 1},
      {"sub\\in.txt", folder + "sub\\in.txt", 1},
      {"bare.txt", folder + "bare.txt", 0},
      {"C:\\Some\\File.ini", "c:\\some\\file.ini", 0},
  };
  for (auto& c : cases) {
    std::string lower = c.expected;
    for (char& ch : lower) ch = (char)tolower((unsigned char)ch);
    EXPECT_EQ(list_file_path(c.name), c.exists) << c.name;
    EXPECT_EQ(std::string(list_file_path_buffer), lower) << c.name;
  }
  EXPECT_EQ(texts(list_file_load("sub\\in.txt", nullptr, 0)), (std::vector<std::string>{"inside"}));
}

TEST_F(ListFileTest, PlainFilesAreWrittenWhole) {
  line_list* list = make({"x", "y"});
  // A .txt name is written as plain lines, and the section given is ignored.
  EXPECT_EQ(list_file_write(path("p.txt").c_str(), "[ignored]", list), 1);
  line_list_free(list);
  EXPECT_EQ(read_file(path("p.txt")), "x\ny\n");
}

}  // namespace
