// Paths, file tests, copying, the editor command, the clipboard, play-queue files, the
// system version name and list boxes.
#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"

namespace {

// Gives "<missing>" when the file cannot be opened, so the comparison fails visibly. "rt" turns
// CRLF into plain newlines.
std::string read_file(const std::string& path, const char* mode = "rb") {
  std::string text;
  FILE* in = fopen(path.c_str(), mode);
  if (!in) return "<missing>";
  char block[4096];
  size_t count;
  while ((count = fread(block, 1, sizeof block, in)) > 0) text.append(block, count);
  fclose(in);
  return text;
}

void write_file(const std::string& path, const std::string& text) {
  FILE* out = fopen(path.c_str(), "wb");
  // An ASSERT in a void helper ends only the helper, not the calling test.
  ASSERT_NE(out, nullptr) << path;
  fwrite(text.data(), 1, text.size(), out);
  fclose(out);
}

// The folder must end in a backslash; subfolders are emptied by recursion before RemoveDirectoryA
// removes each folder.
void remove_tree(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      std::string path = folder + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        remove_tree(path + "\\");
      else
        DeleteFileA(path.c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(folder.c_str());
}

// A fresh temporary folder that stands in for the program folder.
class UtilFiles : public ::testing::Test {
 protected:
  // The process id and tick count give a new folder per run. program_folder is saved, then pointed
  // at it so that names without a folder resolve there; TearDown restores it before deleting the
  // folder.
  void SetUp() override {
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
    char name[64];
    snprintf(name, sizeof name, "varn_util_%lu_%lu\\", GetCurrentProcessId(), GetTickCount());
    folder = std::string(temp) + name;
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
    memcpy(saved_program_folder, program_folder, sizeof saved_program_folder);
    str_copy(program_folder, folder.c_str(), sizeof program_folder);
  }
  void TearDown() override {
    memcpy(program_folder, saved_program_folder, sizeof saved_program_folder);
    remove_tree(folder);
  }
  std::string folder;
  char saved_program_folder[MAX_PATH] = {};
};

}  // namespace

// Drive-rooted, drive-relative, root-relative and UNC paths come back as given; only plain
// relative names get the program folder put in front.
TEST_F(UtilFiles, PathAbsoluteAndStrip) {
  struct absolute_case {
    const char* path;
    std::string expected;
  };
  const std::vector<absolute_case> cases = {
      {"C:\\x\\y.txt", "C:\\x\\y.txt"},
      {"d:y.txt", "d:y.txt"},
      {"\\x\\y.txt", "\\x\\y.txt"},
      {"\\\\server\\share\\y.txt", "\\\\server\\share\\y.txt"},
      {"sub\\y.txt", folder + "sub\\y.txt"},
      {"y.txt", folder + "y.txt"},
  };
  for (const absolute_case& c : cases) EXPECT_EQ(path_absolute(c.path), c.expected) << c.path;

  std::string inside = folder + "logs\\";
  // The program folder prefix is removed whatever its case; a path outside it is returned
  // unchanged.
  EXPECT_STREQ(path_strip_program_dir(inside.c_str()), "logs\\");
  std::string upper = inside;
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  EXPECT_STREQ(path_strip_program_dir(upper.c_str()), "LOGS\\");
  EXPECT_STREQ(path_strip_program_dir("C:\\elsewhere\\logs\\"), "C:\\elsewhere\\logs\\");
}

TEST_F(UtilFiles, PathCompose) {
  struct compose_case {
    const char* path;
    std::string plain;
    std::string with_default;
  };
  const std::vector<compose_case> cases = {
      {"f.txt", "f.txt", folder + "f.txt"},
      {"C:\\a\\f.txt", "C:\\a\\f.txt", "C:\\a\\f.txt"},
      {"sub\\f.txt", "sub\\f.txt", "sub\\f.txt"},
      {"C:f.txt", "C:f.txt", "C:f.txt"},
      {"noext", "noext", folder + "noext"},
  };
  // path_compose leaves every case as it is. path_compose_default adds the program folder only to
  // a bare name with no folder or drive part, so "sub\\f.txt" stays relative.
  for (const compose_case& c : cases) {
    char out[MAX_PATH];
    path_compose(out, c.path);
    EXPECT_EQ(out, c.plain) << c.path;
    path_compose_default(out, c.path);
    EXPECT_EQ(out, c.with_default) << c.path;
  }
  // A path longer than MAX_PATH is cut, never written past the buffer.
  std::string longer(3 * MAX_PATH, 'a');
  char out[MAX_PATH + 8];
  memset(out, 'z', sizeof out);
  path_compose_default(out, longer.c_str());
  // The result holds MAX_PATH - 1 characters plus the terminator, and the byte at MAX_PATH still
  // holds 'z', so nothing was written beyond the buffer.
  EXPECT_EQ(strlen(out), static_cast<size_t>(MAX_PATH - 1));
  EXPECT_EQ(out[MAX_PATH], 'z');
}

TEST_F(UtilFiles, Exists) {
  std::string file = folder + "here.txt";
  write_file(file, "x");
  CreateDirectoryA((folder + "sub").c_str(), nullptr);
  struct exists_case {
    std::string path;
    int mode;
    int expected;
  };
  // Wildcards never count as existing, device names like con give 0 even inside a folder, "C:"
  // counts as a folder, and an empty path gives 0.
  const std::vector<exists_case> cases = {
      {file, FILE_ANY, 1},
      {file, FILE_PLAIN, 1},
      {file, FILE_FOLDER, 0},
      {folder + "sub", FILE_ANY, 1},
      {folder + "sub\\", FILE_ANY, 1},  // completed before the test
      {folder + "sub\\", FILE_FOLDER, 1},
      {folder + "sub\\", FILE_PLAIN, 0},
      {folder + "*.txt", FILE_ANY, 0},
      {folder + "here.tx?", FILE_ANY, 0},
      {folder + "missing.txt", FILE_ANY, 0},
      {"C:", FILE_FOLDER, 1},
      {"con", FILE_ANY, 0},
      {folder + "con", FILE_ANY, 0},
      {"", FILE_ANY, 0},
  };
  for (const exists_case& c : cases) EXPECT_EQ(file_exists(c.path.c_str(), c.mode), c.expected) << c.path << " mode " << c.mode;
}

TEST_F(UtilFiles, Devices) {
  struct device_case {
    const char* name;
    int expected;
  };
  // Only the last part of the path is tested, and an extension is ignored ("con.txt"). COM and LPT
  // need exactly one digit; CON takes none ("CON\xB9" gives 0), and bare "com" gives 0.
  const std::vector<device_case> cases = {
      {"con", 1}, {"CON", 1}, {"aux", 1}, {"prn", 1}, {"con.txt", 1}, {"C:\\x\\Con", 1},
      {"nul", 1}, {"readme.txt", 0}, {"console", 0}, {"", 0},
      // A colon (and blanks) after a device name still name the device; a drive does not.
      {"COM1:", 1}, {"aux:", 1}, {"C:\\x\\lpt2 : ", 1}, {"nul::", 1}, {"C:", 0}, {"c :", 0},
      {"readme.txt:", 0}, {":", 0},
      // Superscript one, two and three count as digits (the code page's bytes B9, B2, B3).
      {"COM\xB9", 1}, {"com\xB2.txt", 1}, {"C:\\x\\LPT\xB3", 1}, {"lpt\xB9 :", 1},
      {"COM\xB9\xB9", 0}, {"COM\xBC", 0}, {"COM\xB0", 0}, {"LPT\xAA", 0}, {"CON\xB9", 0},
      {"com", 0},
  };
  for (const device_case& c : cases) EXPECT_EQ(file_is_device(c.name), c.expected) << c.name;

  // A device name gets "_" appended when the buffer has room. A second call changes nothing,
  // because "con_" is no longer a device.
  char name[16] = "con";
  file_name_fix_device(name, sizeof name);
  EXPECT_STREQ(name, "con_");
  EXPECT_EQ(file_is_device(name), 0);
  file_name_fix_device(name, sizeof name);
  EXPECT_STREQ(name, "con_");
  char tight[4] = "aux";
  file_name_fix_device(tight, sizeof tight);  // no room: left as it is
  EXPECT_STREQ(tight, "aux");
}

TEST_F(UtilFiles, BadCharacters) {
  // Path separators, drive colon, wildcards, quote, angle brackets, pipe, caret and control bytes
  // are refused; empty names and high-byte letters pass.
  const std::vector<const char*> bad = {"a\\b", "a/b", "a:b", "a*", "a?", "a\"b", "<a", "a>", "a|b",
                                        "a^b", "a\x02", "a\x03", "a\x0f", "a\x16", "a\x1f"};
  for (const char* name : bad) EXPECT_NE(file_name_has_bad_chars(name), 0) << name;
  const std::vector<const char*> good = {"file.txt", "my file (1).mp3", "a-b_c.d", "", "\xe9t\xe9"};
  for (const char* name : good) EXPECT_EQ(file_name_has_bad_chars(name), 0) << name;
}

TEST_F(UtilFiles, CopyAndAppend) {
  std::string source = folder + "source.bin";
  std::string target = folder + "target.bin";
  std::string data;
  // (i * 7) cut to a char cycles through varied byte values, zeros among them, over 20000 bytes.
  for (int i = 0; i < 20000; i++) data += static_cast<char>(i * 7);  // over many 512-byte blocks
  write_file(source, data);

  // The last argument 1 appends and 0 overwrites; 0 means success. A missing source and a target
  // in a folder that does not exist give their own codes.
  EXPECT_EQ(file_copy(source.c_str(), target.c_str(), 0), 0);
  EXPECT_EQ(read_file(target), data);
  EXPECT_EQ(file_copy(source.c_str(), target.c_str(), 1), 0);
  EXPECT_EQ(read_file(target), data + data);
  EXPECT_EQ(file_copy(source.c_str(), target.c_str(), 0), 0);
  EXPECT_EQ(read_file(target), data);

  EXPECT_EQ(file_copy((folder + "missing").c_str(), target.c_str(), 0), FILE_COPY_NO_SOURCE);
  EXPECT_EQ(file_copy(source.c_str(), (folder + "no\\such\\folder.bin").c_str(), 0), FILE_COPY_NO_TARGET);
}

TEST_F(UtilFiles, CopyOntoItselfKeepsTheFile) {
  // Copying a file onto itself would empty it, appending it to itself would grow it without
  // end: both are refused and the file is left as it was.
  std::string source = folder + "self.txt";
  write_file(source, "keep me");
  // A different spelling of the same file (".\\" and upper case) must still be caught.
  std::string other_spelling = folder + ".\\SELF.TXT";
  for (int append = 0; append <= 1; append++) {
    EXPECT_EQ(file_copy(source.c_str(), source.c_str(), append), FILE_COPY_SAME_FILE);
    EXPECT_EQ(file_copy(source.c_str(), other_spelling.c_str(), append), FILE_COPY_SAME_FILE);
    EXPECT_EQ(read_file(source), "keep me");
  }
}

TEST_F(UtilFiles, AppendLine) {
  std::string file = folder + "debug.log";
  file_append_line(file.c_str(), "one");
  file_append_line(file.c_str(), "two\n");
  file_append_line(file.c_str(), "");
  // A newline is added only when the text lacks one, so "two\n" gets no second one and "" becomes
  // a lone newline.
  EXPECT_EQ(read_file(file, "rt"), "one\ntwo\n\n");
  file_append_line((folder + "no\\folder.log").c_str(), "x");  // cannot open: nothing happens
}

TEST_F(UtilFiles, EditorCommandQuotesTheName) {
  std::string small = folder + "my notes.txt";
  std::string large = folder + "big file.txt";
  write_file(small, "short");
  write_file(large, std::string(60000, 'x'));
  struct editor_case {
    std::string file;
    std::string expected;
  };
  const std::vector<editor_case> cases = {
      {small, "notepad.exe \"" + small + "\""},
      {large, "write.exe \"" + large + "\""},  // over 59000 bytes: the second editor
      {folder + "missing file.txt", "notepad.exe \"" + folder + "missing file.txt\""},
  };
  for (const editor_case& c : cases) {
    char command[TEXT_MAX];
    file_editor_command(command, sizeof command, c.file.c_str());
    EXPECT_EQ(command, c.expected);
  }
  char tight[12];
  file_editor_command(tight, sizeof tight, small.c_str());
  // An 11-character result in a 12-byte buffer: the command is cut to fit, with the terminator.
  EXPECT_EQ(strlen(tight), sizeof tight - 1);
}

TEST(UtilSystem, VersionNames) {
  struct version_case {
    int platform, major, minor;
    const char* expected;
  };
  // The name is picked by platform, major and minor; an NT version with no name of its own, such
  // as 6.1, falls back to "NT".
  const std::vector<version_case> cases = {
      {VER_PLATFORM_WIN32s, 3, 10, "3.1"},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 0, "95"},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 10, "98"},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 90, "ME"},
      {VER_PLATFORM_WIN32_NT, 4, 0, "NT"},
      {VER_PLATFORM_WIN32_NT, 5, 0, "2000"},
      {VER_PLATFORM_WIN32_NT, 5, 1, "XP"},
      {VER_PLATFORM_WIN32_NT, 6, 1, "NT"},
  };
  for (const version_case& c : cases)
    EXPECT_STREQ(os_version_name_of(c.platform, c.major, c.minor), c.expected) << c.major << "." << c.minor;
  const std::string name = os_version_name();
  EXPECT_FALSE(name.empty());
}

namespace {

// A hidden parent window with a multi-selection list box, id 100.
class UtilListBox : public ::testing::Test {
 protected:
  void SetUp() override {
    parent = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPED, 0, 0, 200, 200, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
    list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | LBS_MULTIPLESEL | LBS_HASSTRINGS, 0, 0, 100, 100,
                           parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(100)),
                           GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(list, nullptr);
    // Keys are the text before a tab. "Beta" and "beta" differ only in case, so a search for
    // "BETA" finds the first one, row 1.
    for (const char* row : {"alpha\tone", "Beta\ttwo", "gamma", "beta"})
      SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
  }
  void TearDown() override { DestroyWindow(parent); }
  bool selected(int row) { return SendMessageA(list, LB_GETSEL, static_cast<WPARAM>(row), 0) > 0; }
  HWND parent = nullptr, list = nullptr;
};

}  // namespace

TEST_F(UtilListBox, FindByKey) {
  struct key_case {
    const char* key;
    int expected;
  };
  const std::vector<key_case> cases = {
      {"alpha", 0}, {"BETA", 1}, {"gamma", 2}, {"delta", -1}, {"alpha\tone", -1}, {"", -1},
  };
  // A whole row with its tab part is not a key, an empty key finds nothing, and a control id that
  // is absent gives -1.
  for (const key_case& c : cases) EXPECT_EQ(listbox_find_by_key(parent, 100, c.key), c.expected) << c.key;
  EXPECT_EQ(listbox_find_by_key(parent, 999, "alpha"), -1);
}

TEST_F(UtilListBox, Select) {
  // Arguments after the id: row, clear-first, select. Rows 2 and 1 end up selected, and the caret
  // moves to the last row touched.
  listbox_select(parent, 100, 2, 0, 1);
  listbox_select(parent, 100, 1, 0, 1);
  EXPECT_TRUE(selected(1));
  EXPECT_TRUE(selected(2));
  EXPECT_EQ(SendMessageA(list, LB_GETCARETINDEX, 0, 0), 1);
  listbox_select(parent, 100, 1, 0, 0);
  EXPECT_FALSE(selected(1));
  EXPECT_TRUE(selected(2));
  // Clear-first drops every selection before row 0 is selected, so row 2 is unselected and the
  // caret is 0.
  listbox_select(parent, 100, 0, 1, 1);  // clears every row first
  EXPECT_TRUE(selected(0));
  EXPECT_FALSE(selected(2));
  EXPECT_EQ(SendMessageA(list, LB_GETCARETINDEX, 0, 0), 0);
}

namespace {

// Reads CF_TEXT without the helpers under test; gives "<closed>" when the clipboard cannot be
// opened.
std::string clipboard_read_directly() {
  std::string text;
  if (!OpenClipboard(nullptr)) return "<closed>";
  HANDLE data = GetClipboardData(CF_TEXT);
  if (data) {
    const char* locked = static_cast<const char*>(GlobalLock(data));
    if (locked) text = locked;
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

}  // namespace

TEST_F(UtilFiles, ClipboardAndPlayQueue) {
  clipboard_set_text("first", 0);
  EXPECT_EQ(clipboard_read_directly(), "first");
  // A 1 appends to the clipboard's current text instead of replacing it.
  clipboard_set_text(" second", 1);
  EXPECT_EQ(clipboard_read_directly(), "first second");
  clipboard_set_text("third", 0);
  EXPECT_EQ(clipboard_read_directly(), "third");
  EXPECT_EQ(clipboard_text(), "third");

  // A reading inside a session of the program's own (a script line taken while a copy
  // waits on the clipboard's last owner) leaves the clipboard open for the copy.
  ASSERT_TRUE(clipboard_open());
  EXPECT_EQ(clipboard_text(), "third");
  EXPECT_TRUE(EmptyClipboard());
  clipboard_close();
  EXPECT_FALSE(EmptyClipboard());  // the outermost session closed it
  EXPECT_EQ(clipboard_read_directly(), "");
  clipboard_set_text("third", 0);

  std::string long_line(2000, 'q');
  // CRLF and LF both end lines, blank lines are kept, and the 2000-character line is cut to
  // LINE_TEXT_MAX. The file is written as playq1.txt in the program folder.
  clipboard_set_text(("a\r\nb\r\n\r\nc\nd\r\n" + long_line).c_str(), 0);
  const char* name = play_queue_file_from_clipboard();
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::string(name), folder + "playq1.txt");
  EXPECT_EQ(read_file(name, "rt"), "a\nb\n\nc\nd\n" + std::string(LINE_TEXT_MAX, 'q') + "\n");

  clipboard_set_text("only\r\n", 0);
  name = play_queue_file_from_clipboard();
  ASSERT_NE(name, nullptr);
  // playq1.txt still exists, so the next number is taken.
  EXPECT_EQ(std::string(name), folder + "playq2.txt");  // the first unused name
  EXPECT_EQ(read_file(name, "rt"), "only\n");

  clipboard_set_text("", 0);
  // An empty clipboard gives no file and a null name.
  EXPECT_EQ(play_queue_file_from_clipboard(), nullptr);
}
