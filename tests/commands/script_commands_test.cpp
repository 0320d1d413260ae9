// File copies that never lose a file, and the command line of /run.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "commands/script_commands.h"
#include "core/util.h"

namespace {

// Each test gets its own empty folder in the temp directory, named by GetTempFileNameA and ending
// in a backslash so that file names can be appended to it directly.
class FileCopyTest : public ::testing::Test {
 protected:
  std::string folder;
  void SetUp() override {
    char temp[MAX_PATH], name[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    GetTempFileNameA(temp, "fc", 0, name);
    // With a unique number of 0, GetTempFileNameA creates an empty file of that name, so the file
    // is deleted before a directory of the same name can be made.
    DeleteFileA(name);
    CreateDirectoryA(name, nullptr);
    folder = std::string(name) + "\\";
  }
  // Only the three names the tests write are deleted, and RemoveDirectoryA fails on a folder that
  // is not empty, so any other file left behind also keeps the folder.
  void TearDown() override {
    for (const char* f : {"a.txt", "b.txt", "c.txt"}) DeleteFileA((folder + f).c_str());
    RemoveDirectoryA(folder.c_str());
  }
  std::string path(const char* name) { return folder + name; }
  void write(const char* name, const char* text) {
    FILE* f = std::fopen(path(name).c_str(), "wb");
    std::fputs(text, f);
    std::fclose(f);
  }
  std::string read(const char* name) {
    FILE* f = std::fopen(path(name).c_str(), "rb");
    if (!f) return "<none>";
    char buffer[256];
    size_t n = std::fread(buffer, 1, sizeof buffer, f);
    std::fclose(f);
    return std::string(buffer, n);
  }
};

}  // namespace

// The steps share the two files in order: a last argument of 1 appends the source after the
// target's text, and 0 replaces the target with the source.
TEST_F(FileCopyTest, CopiesAppendsAndNeverLosesTheTarget) {
  write("a.txt", "source\n");
  write("b.txt", "target\n");
  EXPECT_EQ(file_copy_safe(path("a.txt").c_str(), path("b.txt").c_str(), 1), 0);
  EXPECT_EQ(read("b.txt"), "target\nsource\n");
  EXPECT_EQ(file_copy_safe(path("a.txt").c_str(), path("b.txt").c_str(), 0), 0);
  EXPECT_EQ(read("b.txt"), "source\n");
  // Onto itself: refused, the file stays whole.
  EXPECT_EQ(file_copy_safe(path("a.txt").c_str(), path("a.txt").c_str(), 0), FILE_COPY_SAME_FILE);
  EXPECT_EQ(file_copy_safe(path("a.txt").c_str(), path("a.txt").c_str(), 1), FILE_COPY_SAME_FILE);
  EXPECT_EQ(read("a.txt"), "source\n");
  // A missing source leaves the target as it was; a missing folder makes nothing.
  EXPECT_EQ(file_copy_safe(path("c.txt").c_str(), path("b.txt").c_str(), 0), FILE_COPY_NO_SOURCE);
  EXPECT_EQ(read("b.txt"), "source\n");
  // The target's folder does not exist, so the copy must fail; only a nonzero result is checked,
  // not which code.
  EXPECT_NE(file_copy_safe(path("a.txt").c_str(), (folder + "none\\x.txt").c_str(), 0), 0);
  // No temporary file is left behind.
  WIN32_FIND_DATAA found;
  // Temporary files of the copy are looked for by their "vcp" prefix in the test folder, and
  // INVALID_HANDLE_VALUE means none matched.
  HANDLE search = FindFirstFileA((folder + "vcp*").c_str(), &found);
  EXPECT_EQ(search, INVALID_HANDLE_VALUE);
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

// The program path is wrapped in double quotes so a path with a blank stays one word, and the
// parameters follow after one blank unchanged, shell characters such as & and | included; with
// empty parameters nothing follows the closing quote.
TEST(RunCommandLine, TheProgramQuotedAndItsParametersAsOneString) {
  char out[256];
  run_command_line("C:\\My Tools\\tool.exe", "a & b | c", out, sizeof out);
  EXPECT_STREQ(out, "\"C:\\My Tools\\tool.exe\" a & b | c");
  run_command_line("tool.exe", "", out, sizeof out);
  EXPECT_STREQ(out, "\"tool.exe\"");
}
