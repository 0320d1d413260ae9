// File identifiers over a folder of small fixture files.
#include <windows.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "script/text_value.h"

namespace {

// Each test gets a new folder under the temp path. The files are written in binary mode, so their
// line endings reach the disk exactly as written.
class IdFileTest : public ::testing::Test {
 protected:
  std::string folder;

  void SetUp() override {
    char temp[MAX_PATH], path[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // GetTempFileNameA creates a file under a unique name. It is deleted so that the same name can
    // be taken by the directory.
    GetTempFileNameA(temp, "vf", 0, path);
    DeleteFileA(path);
    ASSERT_TRUE(CreateDirectoryA(path, nullptr));
    folder = path;
    write("known.txt", "The quick brown fox jumps over the lazy dog");
    // A bare \n and a \r\n both end a line, and the last line has no ending: 3+1+3+2+5 = 14 bytes
    // in 3 lines.
    write("lines.txt", "one\ntwo\r\nthree");
    // A final line break does not add an empty line, so this file counts as 2 lines.
    write("ended.txt", "one\r\ntwo\r\n");
    write("empty.txt", "");
    // The first section has a comment line and an item written with blanks around "=". A blank
    // line comes before the second section.
    write("opts.ini", "[first]\r\na=1\r\n; a note\r\nb = 2\r\n\r\n[Second]\r\nc=3\r\n");
    CreateDirectoryA((folder + "\\sub").c_str(), nullptr);
  }
  void TearDown() override {
    // Only the files written in SetUp are removed. RemoveDirectoryA needs an empty directory, so
    // the files go first, then sub, then the folder.
    for (const char* name : {"known.txt", "lines.txt", "ended.txt", "empty.txt", "opts.ini"})
      DeleteFileA((folder + "\\" + name).c_str());
    RemoveDirectoryA((folder + "\\sub").c_str());
    RemoveDirectoryA(folder.c_str());
  }
  void write(const char* name, const std::string& text) {
    std::ofstream(folder + "\\" + name, std::ios::binary) << text;
  }
  std::string path(const char* name) const { return folder + "\\" + name; }

  static std::string value(const std::string& text) { return text_value(text); }
  static void check(const std::vector<text_value_row>& rows) { check_text_values(rows); }
};

// known.txt is 43 characters. $crc gives eight hexadecimal digits, and all zeros for an empty
// file.
TEST_F(IdFileTest, SizesLinesAndChecksums) {
  check({
      {"$file(" + path("known.txt") + ")", "43"},
      {"$file(" + path("known.txt") + ").size", "43"},
      {"$lof(" + path("lines.txt") + ")", "14"},
      {"$file(" + path("missing.txt") + ")", ""},
      {"$file(" + folder + ")", ""},
      {"$lines(" + path("known.txt") + ")", "1"},
      {"$lines(" + path("lines.txt") + ")", "3"},
      {"$lines(" + path("ended.txt") + ")", "2"},
      {"$lines(" + path("empty.txt") + ")", "0"},
      {"$lines(" + path("missing.txt") + ")", ""},
      {"$crc(" + path("known.txt") + ")", "414FA339"},
      {"$crc(" + path("empty.txt") + ")", "00000000"},
      // A file that cannot be read has no checksum at all.
      {"$crc(" + path("missing.txt") + ")", ""},
  });
  // The times of a file, as seconds since 1970.
  HANDLE file = CreateFileA(path("known.txt").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // A FILETIME counts 100-nanosecond ticks from 1601. Multiplying the seconds by 10^7 and adding
  // the ticks between 1601 and 1970 gives the time for 1234567890 seconds after 1970.
  unsigned long long ticks = 1234567890ULL * 10000000ULL + 116444736000000000ULL;
  FILETIME when = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  // Only the last-write time is set, and .mtime reads it back.
  SetFileTime(file, nullptr, nullptr, &when);
  CloseHandle(file);
  EXPECT_EQ(value("$file(" + path("known.txt") + ").mtime"), "1234567890");
}

TEST_F(IdFileTest, IniSectionsAndItems) {
  // Section numbers count from 1, and 0 gives the count. A section name gives its number, matched
  // without regard to case. The comment line is not an item, so first has 2 items, and "b = 2" is
  // read as the item b. "$ini(x,1,b)" gives b's position in section 1.
  std::string ini = folder + "\\opts";  // ".ini" is added to a name without one
  check({
      {"$ini(" + ini + ",0)", "2"},
      {"$ini(" + ini + ",2)", "Second"},
      {"$ini(" + ini + ",second)", "2"},
      {"$ini(" + ini + ",third)", ""},
      {"$ini(" + ini + ",first,0)", "2"},
      {"$ini(" + ini + ",first,2)", "b"},
      {"$ini(" + ini + ",1,b)", "2"},
      {"$initopic(" + ini + ".ini,second,1)", "c"},
      {"$ini(" + ini + ",second,5)", ""},
      {"$ini(" + folder + "\\none,0)", ""},
  });
}

TEST_F(IdFileTest, PathsAndNames) {
  // $mkfn turns each character a file name may not hold into "_", and adds "_" to a device name
  // such as con. $shortfn of a missing file is an error, not an empty value.
  check({
      {"$isfile(" + path("known.txt") + ")", "$true"},
      {"$isfile(" + folder + ")", "$false"},
      {"$isdir(" + path("sub") + ")", "$true"},
      {"$isdir(" + path("known.txt") + ")", "$false"},
      {"$exists(" + path("sub") + ") $exists(" + path("known.txt") + ") $exists(" + path("none") +
           ")",
       "$true $true $false"},
      {"$nofile(c:\\a\\b\\c.txt)", "c:\\a\\b\\"},
      {"$nopath(c:\\a\\b\\c.txt)", "c.txt"},
      {"$nopath(c.txt)", "c.txt"},
      {"$nofile(c.txt)", ""},
      {"$mkfn(a/b:c*?d)", "a_b_c__d"},
      {"$mknickfn(<nick|away>)", "_nick_away_"},
      {"$mkfn(con)", "con_"},
      {"$longfn($shortfn(" + path("known.txt") + "))", path("known.txt")},
      {"$shortfn(" + path("missing.txt") + ")", "FAILED: * Invalid parameters: $shortfn"},
  });
}

}  // namespace
