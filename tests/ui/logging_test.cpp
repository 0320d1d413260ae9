// Logging: log names and file names, the session lines, trimming and merging.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/window_rec.h"
#include "core/window_fixture.h"
#include "irc/server.h"
#include "script/identifier.h"
#include "ui/logging.h"

namespace {

// A private logs folder and the logging options at their defaults.
class LoggingTest : public IniFixture {
 protected:
  char saved_log_dir[MAX_PATH];
  // A per-test logs folder beside the fixture's reserved path. It ends in a backslash so that file
  // names can be appended directly.
  std::string folder;
  // A zeroed record; a log_handle of -1 marks no open file, which is also what a closed session
  // leaves behind.
  window_rec rec;

  void SetUp() override {
    IniFixture::SetUp();
    memcpy(saved_log_dir, log_dir, MAX_PATH);
    folder = std::string(reserved) + ".logs\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    str_copy(log_dir, folder.c_str(), MAX_PATH);
    // Zeroes every option id from OPT_LOG_AUTO to OPT_LOG_EXCEPT_STATUS, so it relies on those ids
    // being consecutive.
    for (int field = OPT_LOG_AUTO; field <= OPT_LOG_EXCEPT_STATUS; field++) option_set(field, 0);
    // An empty network name keeps the network part out of file names until a test sets one.
    network_name[0] = 0;
    memset(&rec, 0, sizeof rec);
    rec.log_handle = -1;
  }
  void TearDown() override {
    // Any session still open is closed before its file is deleted.
    log_session_close(&rec);
    for (const std::string& file : files()) DeleteFileA((folder + file).c_str());
    RemoveDirectoryA(folder.c_str());
    memcpy(log_dir, saved_log_dir, MAX_PATH);
    for (int field = OPT_LOG_AUTO; field <= OPT_LOG_EXCEPT_STATUS; field++) option_set(field, 0);
    option_set(OPT_LOG_TRIM_KB, 100);
    network_name[0] = 0;
    log_timestamps = 0;
    IniFixture::TearDown();
  }

  // Lists only the plain files in the test folder, so that tests can prove nothing else was
  // created.
  std::vector<std::string> files() {
    std::vector<std::string> out;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return out;
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) out.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return out;
  }
  // Reads in binary so that CRLF pairs compare as stored; a missing file reads as "".
  static std::string read_file(const std::string& path) {
    std::string out;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return out;
    char block[512];
    size_t got;
    while ((got = fread(block, 1, sizeof block, file)) > 0) out.append(block, got);
    fclose(file);
    return out;
  }
  static void write_file(const std::string& path, const std::string& text) {
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
  }
  void name(const char* window_name, int type) {
    str_copy(rec.name, window_name, sizeof rec.name);
    rec.type = static_cast<unsigned char>(type);
  }
};

// Only the year, month and day are set; every other field is zero.
struct tm day_of(int year, int month, int day) {
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  return t;
}

}  // namespace

TEST(LogNames, FromWindowNames) {
  struct Case {
    const char* window;
    const char* log;   // "" refused
  };
  const std::string long_name(120, 'a'), cut_name(90, 'a');
  const std::vector<Case> cases = {
      {"Status Window", "status"},   {"status window", "status"},    {"Message Window", "messages"},
      {"Finger Window", "finger"},   {"Links List", "links"},         {"URL List", "urls"},
      {"Notify List", "notify"},     {"Channels List", "chanlist"},   {"#varn", "#varn"},
      {"bob", "bob"},                {"@my window", "@my"},           {"#..\\..\\x", "#.._.._x"},
      {"a/b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},                     {"tab\there", "tab_here"},
      {"..", ""},                    {".", ""},                       {"", ""},
      {" leading", ""},              {long_name.c_str(), cut_name.c_str()},
  };
  for (const Case& c : cases) {
    char out[200];
    int ok = log_name_for_window(c.window, out, sizeof out);
    EXPECT_STREQ(out, c.log) << c.window;
    EXPECT_EQ(ok, c.log[0] ? 1 : 0) << c.window;
  }
}

// Mode 0 keeps the day. Mode 1 moves it back to the nearest of 1, 7, 14 and 21, so 13 gives 7, 20
// gives 14 and 31 gives 21. Mode 2 always gives 1.
TEST(LogNames, WeekAndMonthDays) {
  struct Case {
    int day, mode, expected;
  };
  const std::vector<Case> cases = {
      {13, 0, 13}, {13, 1, 7}, {31, 1, 21}, {21, 1, 21}, {20, 1, 14},
      {6, 1, 1},   {1, 1, 1},  {14, 1, 14}, {25, 2, 1},  {1, 2, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(log_file_day(c.day, c.mode), c.expected) << c.day << " mode " << c.mode;
}

TEST_F(LoggingTest, FileNamesForEveryDateModeAndKind) {
  struct Case {
    const char* window;
    int type;
    int dated, mode, except_status, network;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"Status Window", WINDOW_STATUS, 0, 0, 0, 0, "status.log"},
      {"Status Window", WINDOW_STATUS, 1, 0, 0, 0, "status.20011225.log"},
      {"Status Window", WINDOW_STATUS, 1, 0, 1, 0, "status.log"},
      {"Status Window", WINDOW_STATUS, 1, 1, 0, 1, "status.20011221.log"},
      {"#varn", WINDOW_CHANNEL, 1, 0, 1, 0, "#varn.20011225.log"},
      {"#varn", WINDOW_CHANNEL, 1, 1, 0, 0, "#varn.20011221.log"},
      {"#varn", WINDOW_CHANNEL, 1, 2, 0, 0, "#varn.20011201.log"},
      {"#varn", WINDOW_CHANNEL, 0, 0, 0, 1, "#varn.TestNet.log"},
      {"#varn", WINDOW_CHANNEL, 1, 0, 0, 1, "#varn.TestNet.20011225.log"},
      {"bob", WINDOW_QUERY, 1, 1, 0, 1, "bob.TestNet.20011221.log"},
      {"Message Window", WINDOW_QUERY, 1, 2, 0, 0, "messages.20011201.log"},
      {"Finger Window", WINDOW_FINGER, 0, 0, 0, 1, "finger.log"},
      {"Channels List", WINDOW_CHANNELS_LIST, 1, 0, 0, 0, "chanlist.20011225.log"},
      {"URL List", WINDOW_URL_LIST, 0, 0, 0, 0, "urls.log"},
      {"Notify List", WINDOW_NOTIFY, 0, 0, 0, 0, "notify.log"},
      {"Links List", WINDOW_LINKS, 0, 0, 0, 0, "links.log"},
      {"@pad", WINDOW_CUSTOM, 1, 0, 0, 1, "@pad.20011225.log"},
      {"#..\\..\\x", WINDOW_CHANNEL, 0, 0, 0, 0, "#.._.._x.log"},
      {"con", WINDOW_QUERY, 0, 0, 0, 0, "con_.log"},
  };
  struct tm christmas = day_of(2001, 12, 25);
  str_copy(network_name, "TestNet", sizeof network_name);
  for (const Case& c : cases) {
    name(c.window, c.type);
    option_set(OPT_LOG_DATED, c.dated);
    option_set(OPT_LOG_DATE_MODE, c.mode);
    option_set(OPT_LOG_EXCEPT_STATUS, c.except_status);
    option_set(OPT_LOG_NETWORK, c.network);
    char path[MAX_PATH];
    ASSERT_EQ(log_file_name(&rec, &christmas, path, sizeof path), 1) << c.window;
    EXPECT_EQ(std::string(path), folder + c.expected) << c.window;
  }
  // A network name that is no safe file name part is left out.
  str_copy(network_name, "..", sizeof network_name);
  name("#varn", WINDOW_CHANNEL);
  option_set(OPT_LOG_DATED, 0);
  option_set(OPT_LOG_NETWORK, 1);
  char path[MAX_PATH];
  ASSERT_EQ(log_file_name(&rec, &christmas, path, sizeof path), 1);
  EXPECT_EQ(std::string(path), folder + "#varn.log");
  name("..", WINDOW_QUERY);
  // A name refused by log_name_for_window gives no path: the result is 0 and the buffer is
  // emptied.
  EXPECT_EQ(log_file_name(&rec, &christmas, path, sizeof path), 0);
  EXPECT_STREQ(path, "");
}

// $mklogfn(window) gives the log file the settings give that window, open or not.
TEST_F(LoggingTest, MklogfnGivesTheLogFileOfAWindowName) {
  struct {
    const char* text;
    std::string expected;
  } cases[] = {
      {"$mklogfn(#chan)", folder + "#chan.log"},
      {"$mklogfn(bob)", folder + "bob.log"},
      {"$mklogfn(a/b)", folder + "a_b.log"},
      {"$mklogfn(..)", ""},
  };
  for (const auto& c : cases) {
    char text[TEXT_MAX];
    str_copy(text, c.text, sizeof text);
    // The identifier is expanded in place in text; for a refused name the result is the empty
    // string.
    identifier_evaluate_text(nullptr, text, sizeof text, nullptr, nullptr);
    EXPECT_EQ(std::string(text), c.expected) << c.text;
  }
}

TEST_F(LoggingTest, SessionLinesAndOneTimestamp) {
  name("#varn", WINDOW_CHANNEL);
  ASSERT_EQ(log_window_start(&rec, nullptr, 0), 1);
  EXPECT_EQ(std::string(rec.log_name), folder + "#varn.log");
  log_write_line(&rec, "<bob> \x02hello\x02 there");
  log_write_line(&rec, "cut here\x1a and not this");
  log_session_close(&rec);
  // Without options the banners are bare, control codes are kept, and a line is cut at its first
  // \x1a byte. Each session opens with a blank line and ends with one after Session Close.
  EXPECT_EQ(read_file(rec.log_name),
            "\r\nSession Start\r\n<bob> \x02hello\x02 there\r\ncut here\r\nSession Close\r\n\r\n");

  // Timestamps: the banners carry the date, each line one stamp; codes stripped on request.
  DeleteFileA(rec.log_name);
  option_set(OPT_LOG_TIMESTAMP, 1);
  option_set(OPT_LOG_STRIP, 1);
  option_set(OPT_LOG_LOCK, 1);
  ASSERT_EQ(log_window_start(&rec, nullptr, 0), 1);
  // With these options the record keeps an open handle after the start, and closing sets it back
  // to -1.
  EXPECT_NE(rec.log_handle, -1);
  log_write_line(&rec, "\x03" "4red\x0f text");
  log_session_close(&rec);
  EXPECT_EQ(rec.log_handle, -1);
  std::string text = read_file(rec.log_name);
  char stamp[64];
  timestamp_text(stamp, sizeof stamp);
  EXPECT_EQ(text.rfind("\r\nSession Start: ", 0), 0u) << text;
  EXPECT_NE(text.find(std::string("\r\n") + stamp + " red text\r\nSession Close: "), std::string::npos)
      << text;
  EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");
}

TEST_F(LoggingTest, AMissingLogsFolderIsMadeWithTheFoldersAboveIt) {
  name("#varn", WINDOW_CHANNEL);
  std::string made = folder + "made\\", deeper = made + "deeper\\";
  str_copy(log_dir, deeper.c_str(), MAX_PATH);
  // Both missing folders, made and deeper, are created before the file is written.
  ASSERT_EQ(log_window_start(&rec, nullptr, 0), 1);
  EXPECT_EQ(std::string(rec.log_name), deeper + "#varn.log");
  log_write_line(&rec, "<bob> first line");
  log_session_close(&rec);
  EXPECT_EQ(read_file(deeper + "#varn.log"), "\r\nSession Start\r\n<bob> first line\r\nSession Close\r\n\r\n");
  // A folder that goes while the window logs comes back with the next line.
  DeleteFileA((deeper + "#varn.log").c_str());
  ASSERT_TRUE(RemoveDirectoryA(deeper.c_str()));
  log_write_line(&rec, "<bob> after the folder went");
  // The recreated file holds only the new line; no Session Start banner is written again.
  EXPECT_EQ(read_file(deeper + "#varn.log"), "<bob> after the folder went\r\n");
  // The name is cleared so that nothing later in the test or in TearDown writes to this path
  // again.
  rec.log_name[0] = 0;
  DeleteFileA((deeper + "#varn.log").c_str());
  RemoveDirectoryA(deeper.c_str());
  RemoveDirectoryA(made.c_str());

  // A file in the folder's place: nothing logs, no folder is made.
  write_file(folder + "blocker", "");
  std::string blocked = folder + "blocker\\logs\\";
  str_copy(log_dir, blocked.c_str(), MAX_PATH);
  // Folder creation stops at the file named blocker. The start fails, the name stays empty and no
  // folder appears.
  EXPECT_EQ(log_window_start(&rec, nullptr, 0), 0);
  EXPECT_STREQ(rec.log_name, "");
  EXPECT_EQ(GetFileAttributesA(blocked.c_str()), INVALID_FILE_ATTRIBUTES);
}

// A given file name is refused if it holds "..", "." or an empty part between backslashes. A plain
// name is placed in the logs folder and also kept, as given, in log_work.
TEST_F(LoggingTest, GivenFilesStayInTheLogsFolder) {
  name("#varn", WINDOW_CHANNEL);
  const char* refused[] = {"..\\escape.log", "sub\\..\\..\\escape.log", ".\\x.log", "a\\\\b.log"};
  for (const char* file : refused) {
    EXPECT_EQ(log_window_start(&rec, file, 0), 0) << file;
    EXPECT_STREQ(rec.log_name, "") << file;
  }
  EXPECT_TRUE(files().empty());
  ASSERT_EQ(log_window_start(&rec, "mine.log", 0), 1);
  EXPECT_EQ(std::string(rec.log_name), folder + "mine.log");
  EXPECT_STREQ(rec.log_work, "mine.log");
}

// In these cases OPT_LOG_AUTO 1 starts logs for channels, 2 for private queries, and 3 for both
// and for chats; the status window never logs automatically. A [logging] value keyed by the
// window's log name, "on" or "off", overrides the option either way.
TEST_F(LoggingTest, SettingsDecideWhichWindowsLog) {
  struct Case {
    const char* window;
    int type, subtype, automatic;
    const char* key;   // [logging] value, or NULL
    bool logs;
  };
  const std::vector<Case> cases = {
      {"#varn", WINDOW_CHANNEL, 0, 0, nullptr, false},
      {"#varn", WINDOW_CHANNEL, 0, 1, nullptr, true},
      {"#varn", WINDOW_CHANNEL, 0, 2, nullptr, false},
      {"#varn", WINDOW_CHANNEL, 0, 3, nullptr, true},
      {"#varn", WINDOW_CHANNEL, 0, 3, "off", false},
      {"bob", WINDOW_QUERY, QUERY_PRIVATE, 2, nullptr, true},
      {"bob", WINDOW_QUERY, QUERY_PRIVATE, 1, nullptr, false},
      {"=bob", WINDOW_QUERY, QUERY_CHAT, 3, nullptr, true},
      {"Status Window", WINDOW_STATUS, 0, 3, nullptr, false},
      {"Status Window", WINDOW_STATUS, 0, 0, "on", true},
  };
  for (const Case& c : cases) {
    name(c.window, c.type);
    rec.subtype = static_cast<unsigned char>(c.subtype);
    option_set(OPT_LOG_AUTO, c.automatic);
    char key[100];
    log_name_for_window(c.window, key, sizeof key);
    ini_set("logging", key, c.key);
    log_settings_read(&rec);
    EXPECT_EQ(rec.log_name[0] != 0, c.logs) << c.window << " " << c.automatic;
    // The session is closed and the name cleared, so each case starts with no log open.
    log_session_close(&rec);
    rec.log_name[0] = 0;
    ini_set("logging", key, nullptr);
  }
}

TEST_F(LoggingTest, TrimmingKeepsWholeLines) {
  std::string path = folder + "trim.log";
  std::string text;
  for (int i = 0; i < 200; i++) text += "line number " + std::to_string(i) + "\r\n";
  write_file(path, text);
  // Each line is 15 to 17 bytes. The last 58 lines are all 17 bytes and make 986 bytes; a 59th
  // would pass 1000, so the kept tail starts at a line boundary.
  EXPECT_EQ(log_copy_file(path.c_str(), 1000), 1);
  std::string kept = read_file(path);
  EXPECT_LE(kept.size(), 1000u);
  EXPECT_GT(kept.size(), 900u);
  EXPECT_EQ(kept.rfind("line number ", 0), 0u) << kept.substr(0, 30);
  EXPECT_EQ(text.substr(text.size() - kept.size()), kept);
  // Within the limit nothing changes.
  EXPECT_EQ(log_copy_file(path.c_str(), 5000), 0);
  EXPECT_EQ(read_file(path), kept);
  EXPECT_EQ(files().size(), 1u);   // no temporary file left behind
}

TEST_F(LoggingTest, MergeNeverAppendsTheTargetToItselfNorDeletesIt) {
  std::string a = folder + "a.log", b = folder + "b.log", target = folder + "all.log";
  write_file(a, "from a\r\n");
  write_file(b, "from b\r\n");
  write_file(target, "first\r\n");
  line_list* list = nullptr;
  // The list holds the target itself and ALL.log, which is the same file in another case. Both are
  // skipped, so only a.log and b.log count, appended in list order.
  for (const std::string& file : {a, target, b, folder + "ALL.log"})
    list = line_list_insert(list, file.c_str(), LINE_APPEND, 0);
  EXPECT_EQ(log_files_merge(target.c_str(), list, 1), 2);
  EXPECT_EQ(read_file(target), "first\r\nfrom a\r\nfrom b\r\n");
  // With removal on, each appended source is deleted, but the target never is.
  EXPECT_EQ(GetFileAttributesA(a.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA(b.c_str()), INVALID_FILE_ATTRIBUTES);
  // Without removal the sources stay.
  write_file(a, "again\r\n");
  line_list_free(list);
  list = line_list_insert(nullptr, a.c_str(), LINE_APPEND, 0);
  EXPECT_EQ(log_files_merge(target.c_str(), list, 0), 1);
  EXPECT_EQ(read_file(a), "again\r\n");
  EXPECT_EQ(read_file(target), "first\r\nfrom a\r\nfrom b\r\nagain\r\n");
  line_list_free(list);
}

// The viewer's list: the match text and every sort order, and the folders below.
TEST_F(LoggingTest, ViewerListsMatchesAndSorts) {
  // name.network.date.log, written oldest first.
  const char* names[] = {"#b.net2.20011225.log", "#a.net1.20011226.log", "#a.net2.20011224.log",
                         "status.log"};
  // Each file's write time is 0x100 later in the high word than the one before, so the files are
  // written oldest first in array order.
  FILETIME when = {0, 0x01C00000};
  for (const char* n : names) {
    write_file(folder + n, "x\n");
    HANDLE file = CreateFileA((folder + n).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    SetFileTime(file, nullptr, nullptr, &when);
    CloseHandle(file);
    when.dwHighDateTime += 0x100;
  }
  write_file(folder + "notes.txt", "not a log\n");
  auto list = [&](const char* match, int sort) {
    std::vector<std::string> out;
    // The caller owns the returned list and frees it.
    line_list* files = log_viewer_list(folder.c_str(), match, sort);
    for (const line_list* node = files; node; node = node->next) out.push_back(node->text);
    line_list_free(files);
    return out;
  };
  using V = std::vector<std::string>;
  // Mode 0 sorts by whole name. Mode 1 sorts by the part before the first dot and then by the
  // date. Mode 6 puts the latest write time first.
  EXPECT_EQ(list("", 0), (V{"#a.net1.20011226.log", "#a.net2.20011224.log", "#b.net2.20011225.log", "status.log"}));
  EXPECT_EQ(list("", 1), (V{"#a.net2.20011224.log", "#a.net1.20011226.log", "#b.net2.20011225.log", "status.log"}));
  EXPECT_EQ(list("", 4).front(), "status.log");   // no date part sorts first
  EXPECT_EQ(list("", 6), (V{"status.log", "#a.net2.20011224.log", "#a.net1.20011226.log", "#b.net2.20011225.log"}));
  // notes.txt never appears, only .log files. "#a" keeps just the two #a files, * matches any run
  // of characters, and a folder that doesn't exist gives a null list.
  EXPECT_EQ(list("#a", 0), (V{"#a.net1.20011226.log", "#a.net2.20011224.log"}));
  EXPECT_EQ(list("*net2*", 0), (V{"#a.net2.20011224.log", "#b.net2.20011225.log"}));
  EXPECT_EQ(list("nothing", 0), V{});
  EXPECT_EQ(log_viewer_list((folder + "missing\\").c_str(), "", 0), nullptr);
}
