// The DCC dialogs' logic: the folder rule text, the DCC nick history and the file dialog's
// helpers.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/settings.h"
#include "core/util.h"
#include "dcc/dcc_options.h"
#include "ui/file_dialog.h"

namespace {

// One folder rule, both as the dialog's fields and as the stored text they build.
struct rule_row {
  const char* masks;
  const char* folder;
  const char* application;
  const char* command;
  int by_nick;
  const char* text;
};

}  // namespace

// dcc_folder_rule_build writes EXTAPP: and EXTCOM: only when their field has text, and EXTOPT:1
// only when by_nick is set. dcc_folder_rule_split must recover the same fields from that text.
TEST(DccFolderRuleText, BuiltFromTheFieldsThatAreFilled) {
  const rule_row rows[] = {
      {"*.txt,*.doc", "C:\\in\\", "", "", 0, "*.txt,*.doc" "EXTDIR:C:\\in\\"},
      {"*.mp3", "C:\\music\\", "C:\\play.exe", "", 0,
       "*.mp3" "EXTDIR:C:\\music\\" "EXTAPP:C:\\play.exe"},
      {"*.log", "C:\\logs\\", "", "/echo got", 1,
       "*.log" "EXTDIR:C:\\logs\\" "EXTCOM:/echo got" "EXTOPT:1"},
      {"default", "C:\\dl\\", "", "", 1, "default" "EXTDIR:C:\\dl\\" "EXTOPT:1"},
  };
  for (const rule_row& r : rows) {
    dcc_folder_rule_fields fields = {};
    str_copy(fields.masks, r.masks, sizeof fields.masks);
    str_copy(fields.folder, r.folder, sizeof fields.folder);
    str_copy(fields.application, r.application, sizeof fields.application);
    str_copy(fields.command, r.command, sizeof fields.command);
    fields.by_nick = r.by_nick;
    char text[TEXT_MAX * 3];
    dcc_folder_rule_build(&fields, text, sizeof text);
    EXPECT_STREQ(text, r.text);
    // And back again.
    dcc_folder_rule_fields back;
    dcc_folder_rule_split(text, &back);
    EXPECT_STREQ(back.masks, r.masks);
    EXPECT_STREQ(back.folder, r.folder);
    EXPECT_STREQ(back.application, r.application);
    EXPECT_STREQ(back.command, r.command);
    EXPECT_EQ(back.by_nick, r.by_nick);
  }
  char line[TEXT_MAX];
  // The list line shows the masks and the folder separated by a tab; the application does not
  // appear.
  dcc_folder_rule_display("*.txt,*.docEXTDIR:C:\\in\\EXTAPP:x.exe", line, sizeof line);
  EXPECT_STREQ(line, "*.txt,*.doc\tC:\\in\\");
}

namespace {

// Each test runs with an empty nick history and its own settings file in the temp folder, named
// after the process id. The real list and path are restored afterwards.
class DccNickHistory : public ::testing::Test {
 protected:
  line_list* saved = nullptr;
  char saved_ini[MAX_PATH];
  std::string ini;
  void SetUp() override {
    saved = dcc_nick_history;
    dcc_nick_history = nullptr;
    memcpy(saved_ini, ini_path, MAX_PATH);
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    ini = std::string(temp) + "varn_dccnicks_" + std::to_string(GetCurrentProcessId()) + ".ini";
    DeleteFileA(ini.c_str());
    str_copy(ini_path, ini.c_str(), MAX_PATH);
  }
  void TearDown() override {
    line_list_free(dcc_nick_history);
    dcc_nick_history = saved;
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
    DeleteFileA(ini.c_str());
    memcpy(ini_path, saved_ini, MAX_PATH);
  }
  // Joins the history with commas, head first, so the whole list compares in one check.
  std::string nicks() {
    std::string all;
    for (line_list* node = dcc_nick_history; node; node = node->next)
      all += std::string(all.empty() ? "" : ",") + node->text;
    return all;
  }
};

}  // namespace

// A push trims blanks and puts the nick at the front, and a blank nick is not kept. A nick already
// present, compared without regard to case, is moved up and takes the new spelling instead of
// appearing twice. Removal also ignores case and returns 1 only when a nick was found. After more
// than DCC_NICK_HISTORY_MAX pushes the count stays at that maximum, with the newest nick at the
// head.
TEST_F(DccNickHistory, MostRecentFirstWithoutDoubles) {
  dcc_nick_history_push("alice");
  dcc_nick_history_push("bob");
  dcc_nick_history_push("  ALICE  ");   // the same nick moves up, trimmed
  dcc_nick_history_push("   ");         // nothing kept
  EXPECT_EQ(nicks(), "ALICE,bob");
  EXPECT_EQ(dcc_nick_history_remove("Bob"), 1);
  EXPECT_EQ(dcc_nick_history_remove("carol"), 0);
  EXPECT_EQ(nicks(), "ALICE");
  for (int i = 0; i < DCC_NICK_HISTORY_MAX + 5; i++)
    dcc_nick_history_push(("n" + std::to_string(i)).c_str());
  EXPECT_EQ(line_list_count(dcc_nick_history), DCC_NICK_HISTORY_MAX);
  EXPECT_STREQ(dcc_nick_history->text, ("n" + std::to_string(DCC_NICK_HISTORY_MAX + 4)).c_str());
}

// Nicks are saved under "dccnicks" as n0, n1 and so on in list order, most recent first. Loading
// rebuilds the list from those keys.
TEST_F(DccNickHistory, SavedAsNumberedKeysAndLoadedBack) {
  dcc_nick_history_push("first");
  dcc_nick_history_push("second");
  dcc_nicks_save();
  char value[100];
  GetPrivateProfileStringA("dccnicks", "n0", "", value, sizeof value, ini.c_str());
  EXPECT_STREQ(value, "second");
  GetPrivateProfileStringA("dccnicks", "n1", "", value, sizeof value, ini.c_str());
  EXPECT_STREQ(value, "first");
  // Fewer nicks leave no stale keys behind.
  dcc_nick_history_remove("first");
  dcc_nicks_save();
  GetPrivateProfileStringA("dccnicks", "n1", "gone", value, sizeof value, ini.c_str());
  EXPECT_STREQ(value, "gone");
  line_list_free(dcc_nick_history);
  dcc_nick_history = nullptr;
  dcc_nicks_load();
  EXPECT_EQ(nicks(), "second");
}

// A multiple selection arrives as the folder followed by each file name, each ending in a zero
// byte, with an extra zero after the last. Joining gives full paths separated by tabs. A single
// full path passes through unchanged, and a result that does not fit makes the call return 0.
TEST(FileDialogHelpers, MultipleSelectionBecomesTabSeparatedPaths) {
  const char several[] = "C:\\files\0a.txt\0b c.doc\0";
  char out[200];
  ASSERT_EQ(file_dialog_join_selection(several, out, sizeof out), 1);
  EXPECT_STREQ(out, "C:\\files\\a.txt\tC:\\files\\b c.doc");
  const char root[] = "C:\\\0a.txt\0b.txt\0";
  ASSERT_EQ(file_dialog_join_selection(root, out, sizeof out), 1);
  EXPECT_STREQ(out, "C:\\a.txt\tC:\\b.txt");   // one backslash after a drive root
  const char one[] = "C:\\files\\a.txt\0";
  ASSERT_EQ(file_dialog_join_selection(one, out, sizeof out), 1);
  EXPECT_STREQ(out, "C:\\files\\a.txt");
  char tiny[12];
  EXPECT_EQ(file_dialog_join_selection(several, tiny, sizeof tiny), 0);   // does not fit
}

// The count says "file" only for exactly one. A total of 3 × 1024 × 10 = 30720 bytes shows as
// "30k", while 500 stays in bytes.
TEST(FileDialogHelpers, CountAndTotalTexts) {
  struct row {
    int count;
    unsigned long long total;
    const char* count_text;
    const char* total_text;
  } rows[] = {
      {0, 0, "0 files", "0 bytes"},
      {1, 500, "1 file", "500 bytes"},
      {3, 3 * 1024 * 10, "3 files", "30k"},
  };
  for (const row& r : rows) {
    char count[40], total[40];
    file_dialog_count_text(r.count, r.total, count, sizeof count, total, sizeof total);
    EXPECT_STREQ(count, r.count_text);
    EXPECT_STREQ(total, r.total_text);
  }
}

// The '|'-separated list becomes zero-separated texts: "All" at 0, "*.*" at 4, "Text" at 8 and
// "*.txt" at 13. The zero ending "*.txt" is at 18, followed by a second zero at 19.
TEST(FileDialogHelpers, FilterAndSplit) {
  char filter[100];
  file_dialog_filter("All|*.*|Text|*.txt|", filter, sizeof filter);
  EXPECT_STREQ(filter, "All");
  EXPECT_STREQ(filter + 4, "*.*");
  EXPECT_STREQ(filter + 8, "Text");
  EXPECT_STREQ(filter + 13, "*.txt");
  EXPECT_EQ(filter[19], 0);   // the list ends with two zero bytes
  char folder[MAX_PATH], name[MAX_PATH];
  // The path is cut after the last backslash, which stays with the folder. A path ending in a
  // backslash gives an empty name, and a bare name gives an empty folder.
  file_dialog_split("C:\\dl\\file.txt", folder, sizeof folder, name, sizeof name);
  EXPECT_STREQ(folder, "C:\\dl\\");
  EXPECT_STREQ(name, "file.txt");
  file_dialog_split("C:\\dl\\", folder, sizeof folder, name, sizeof name);
  EXPECT_STREQ(folder, "C:\\dl\\");
  EXPECT_STREQ(name, "");
  file_dialog_split("file.txt", folder, sizeof folder, name, sizeof name);
  EXPECT_STREQ(folder, "");
  EXPECT_STREQ(name, "file.txt");
}

// With a folder that already ends in a backslash, the file name is appended directly.
TEST(DccRequestDialogs, SaveAsPathIsFolderThenFile) {
  char path[MAX_PATH];
  dcc_get_target_path("C:\\dl\\", "a.zip", path, sizeof path);
  EXPECT_STREQ(path, "C:\\dl\\a.zip");
}
