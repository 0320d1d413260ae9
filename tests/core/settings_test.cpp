// Settings file: value writing, keys, numbered lists, option lines, paths, the start-up load
// with its migrations, the savers and the first-run folder move.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/settings_load.h"
#include "core/ini_cache.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_text.h"
#include "irc/finger.h"
#include "irc/ignore.h"
#include "irc/ports.h"
#include "remote/shell.h"
#include "script/autoop.h"
#include "ui/url_list.h"

namespace {

// Copies each node's text in list order. A null head gives an empty vector.
std::vector<std::string> list_texts(const line_list* head) {
  std::vector<std::string> texts;
  for (const line_list* node = head; node; node = node->next) texts.push_back(node->text);
  return texts;
}

// True only when the path exists and carries the directory attribute. A plain file gives false.
bool folder_exists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool file_present(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The folder must end in a backslash, because names are appended to it directly. Subfolders are
// emptied recursively, then the folder itself is removed. Failures are ignored, so anything still
// open is left behind without notice.
void remove_tree(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        remove_tree(folder + name + "\\");
      else
        DeleteFileA((folder + name).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(folder.c_str());
}

// Every test works in a fresh temporary folder that stands for the program folder, with
// ini_path pointing at "varn.ini" inside it.
class SettingsTest : public ::testing::Test {
 protected:
  std::string folder;
  std::string ini;
  // This field and the next hold the globals program_folder and ini_path, which SetUp points at
  // the temporary folder and TearDown puts back.
  char saved_program_folder[MAX_PATH];
  char saved_ini_path[MAX_PATH];
  int saved_strip[3];   // options_load sets the strip settings of the display
  // options_load and the round trips overwrite every option: the tests after this one get
  // the options they had before it.
  int saved_options[OPTION_LINES][OPTION_FIELDS_MAX];

  // SetUp saves the globals it will change and builds a folder name from the process id and a
  // counter. It removes any leftover folder of that name, creates a fresh one, and points
  // program_folder and ini_path into it. It then clears the ini cache before any test reads.
  void SetUp() override {
    memcpy(saved_options, option_values, sizeof saved_options);
    saved_strip[0] = strip_enabled;
    saved_strip[1] = strip_flags;
    saved_strip[2] = strip_threshold;
    memcpy(saved_program_folder, program_folder, MAX_PATH);
    memcpy(saved_ini_path, ini_path, MAX_PATH);
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // The counter is static, so each SetUp in one process gets a new number. Combined with the
    // process id, this keeps parallel processes apart.
    static int counter;
    folder = std::string(temp) + "varn_settings_" + std::to_string(GetCurrentProcessId()) + "_" +
             std::to_string(++counter) + "\\";
    remove_tree(folder);
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    ini = folder + "varn.ini";
    str_copy(program_folder, folder.c_str(), MAX_PATH);
    str_copy(ini_path, ini.c_str(), MAX_PATH);
    ini_cache_forget();
  }

  void TearDown() override {
    // An all-null WritePrivateProfileStringA makes the system write out and drop its cached copy
    // of the file before the folder is deleted.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
    remove_tree(folder);
    memcpy(program_folder, saved_program_folder, MAX_PATH);
    memcpy(ini_path, saved_ini_path, MAX_PATH);
    strip_enabled = saved_strip[0];
    strip_flags = saved_strip[1];
    strip_threshold = saved_strip[2];
    memcpy(option_values, saved_options, sizeof saved_options);
  }

  // Returns ABSENT when the key is missing. The escape "\x7f" is split from "absent" because a hex
  // escape would otherwise swallow the following "ab".
  std::string read(const char* section, const char* key, const char* file = nullptr) {
    char value[TEXT_MAX];
    GetPrivateProfileStringA(section, key, "\x7f" "absent", value, sizeof value,
                             file ? file : ini.c_str());
    return value;
  }
  static constexpr const char* ABSENT = "\x7f" "absent";

  void put(const char* section, const char* key, const char* value) {
    WritePrivateProfileStringA(section, key, value, ini.c_str());
  }

  // Flushes the system's copy first, so the raw bytes read back include every profile write made
  // so far.
  std::string file_text() {
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
    std::ifstream in(ini, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Creates the file, or replaces it, with one byte of content.
  void touch(const std::string& path) { std::ofstream(path) << "x"; }
};

// ---- ini_write

TEST_F(SettingsTest, IniWriteStoresCleanSingleLineValues) {
  // Bold, underline, reverse and reset codes are dropped. A colour code is dropped with its
  // digits, as in "04,12". A tab is dropped. CR and LF each become one space, so "two\r\nlines"
  // gives "two  lines" with two spaces. A value made only of codes writes nothing. An empty or
  // null value deletes the key.
  struct Case {
    const char* value;
    const char* stored;
  };
  const std::vector<Case> cases = {
      {"plain text", "plain text"},
      {"\x02" "bold\x02 and \x1funderline\x1f", "bold and underline"},
      {"\x03" "04,12red\x0f done", "red done"},
      {"\x16rev\x16\tx", "revx"},
      {"two\r\nlines\nhere", "two  lines here"},
      {"\x02\x1f\x0f\x16", "old"},  // only codes: nothing is written, the old value stays
      {"", ABSENT},                  // empty deletes the key
      {nullptr, ABSENT},             // NULL deletes the key
  };
  for (const Case& c : cases) {
    // Writing "old" before each case makes a skipped write show as "old" and a deletion show as
    // ABSENT.
    put("test", "key", "old");
    ini_write("test", "key", c.value, ini.c_str());
    EXPECT_EQ(read("test", "key"), c.stored) << (c.value ? c.value : "(null)");
  }
}

// 3000 characters are stored as TEXT_MAX - 1, the most the read buffer holds.
TEST_F(SettingsTest, IniWriteCutsOverlongValues) {
  std::string value(3000, 'v');
  ini_write("test", "long", value.c_str(), ini.c_str());
  EXPECT_EQ(read("test", "long"), std::string(TEXT_MAX - 1, 'v'));
}

// After the all-null call, the file on disk holds key=value, so a plain stream read finds it
// without any profile call.
TEST_F(SettingsTest, IniWriteAllNullFlushesTheFile) {
  ini_write("test", "key", "value", ini.c_str());
  ini_write(nullptr, nullptr, nullptr, ini.c_str());
  std::ifstream in(ini);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("key=value"), std::string::npos);
}

// ---- ini_key_safe

TEST(IniKeySafe, NeutralisesWhatCouldForgeAKeyOrSection) {
  // "=" anywhere becomes "_". So do a leading "[" or ";", CR, LF, any byte below 0x20 and 0x7f.
  // Null or empty gives "". A size of 4 keeps three characters and the terminator. The output is
  // prefilled with '#', so a missing terminator would show.
  struct Case {
    const char* name;
    size_t size;
    const char* key;
  };
  const std::vector<Case> cases = {
      {"#channel", 64, "#channel"},
      {"nick", 64, "nick"},
      {"a=b", 64, "a_b"},
      {"[evil]", 64, "_evil]"},
      {";comment", 64, "_comment"},
      {"x[y;z", 64, "x[y;z"},   // only a leading "[" or ";" starts a section or comment
      {"one\r\ntwo", 64, "one__two"},
      {"\x01\x1f\x7f", 64, "___"},
      {"", 64, ""},
      {nullptr, 64, ""},
      {"abcdef", 4, "abc"},
  };
  for (const Case& c : cases) {
    char out[64];
    memset(out, '#', sizeof out);
    ini_key_safe(out, c.size, c.name);
    EXPECT_STREQ(out, c.key) << (c.name ? c.name : "(null)");
  }
}

// A name built to open an [options] section and add an n0 key stays a single key inside [events].
// The section names come back NUL-separated, so the length counts the trailing NUL, and "events"
// is the only name. The section holds only that one key.
TEST_F(SettingsTest, SafeKeyFromAHostileNameWritesOneKeyOnly) {
  char key[TEXT_MAX];
  ini_key_safe(key, sizeof key, "[options]\nn0=1");
  ini_write("events", key, "1,1,1,1,1,1,1,1", ini.c_str());
  char names[4096];
  DWORD length = GetPrivateProfileSectionNamesA(names, sizeof names, ini.c_str());
  EXPECT_EQ(std::string(names, length), std::string("events") + '\0');
  char section[4096];
  length = GetPrivateProfileSectionA("events", section, sizeof section, ini.c_str());
  EXPECT_EQ(std::string(section, length), std::string("_options]_n0_1=1,1,1,1,1,1,1,1") + '\0');
}

// ---- ini_is_section_header

TEST(IniIsSectionHeader, Cases) {
  // A header must start with "[" and have only whitespace, including CR and LF, after its last
  // "]". "[a]b]" and "[]" count. A leading space, text after the bracket, a missing bracket, empty
  // text and null do not.
  struct Case {
    const char* line;
    bool header;
  };
  const std::vector<Case> cases = {
      {"[default]", true},  {"[nick]  \r\n", true}, {"[a]b]", true},   {"[]", true},
      {"[default] x", false}, {"default]", false},  {" [default]", false}, {"[default", false},
      {"", false},          {nullptr, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ini_is_section_header(c.line) != 0, c.header) << (c.line ? c.line : "(null)");
}

// ---- numbered lists

TEST_F(SettingsTest, ReadListStopsAtTheFirstGap) {
  // n2 is missing, so n3 is never reached: reading stops at the first gap.
  put("ignore", "n0", "a!*@*");
  put("ignore", "n1", "b!*@*");
  put("ignore", "n3", "d!*@*");
  line_list* list = ini_read_list("ignore", "n", nullptr, ini.c_str(), INI_LIST_PLAIN);
  EXPECT_EQ(list_texts(list), (std::vector<std::string>{"a!*@*", "b!*@*"}));
  line_list_free(list);
}

TEST_F(SettingsTest, ReadListChecksEntriesByKind) {
  // Servers entries holding "SERVER:" are kept. An old "host:ports" entry is rewritten into that
  // form, so "x:1" becomes "xSERVER:x:1". "nohost" and "empty:" are dropped. URL entries need
  // "URL:". Spaced-colon entries need " : ". Plain keeps everything. The list passed in holds
  // "stale", and none of it appears in the result.
  struct Case {
    int kind;
    std::vector<const char*> stored;
    std::vector<std::string> read;
  };
  const std::vector<Case> cases = {
      {INI_LIST_SERVERS,
       {"Net: RandomSERVER:irc.net:6667GROUP:Net", "irc.old.org:6665,6667", "nohost", "empty:",
        "x:1"},
       {"Net: RandomSERVER:irc.net:6667GROUP:Net", "irc.old.orgSERVER:irc.old.org:6665,6667",
        "xSERVER:x:1"}},
      {INI_LIST_URLS,
       {"?:URL:http://a", "no marker", "x:descURL:www.b"},
       {"?:URL:http://a", "x:descURL:www.b"}},
      {INI_LIST_SPACED_COLON, {"a : b", "a:b", "c : d"}, {"a : b", "c : d"}},
      {INI_LIST_PLAIN, {"anything", "at all"}, {"anything", "at all"}},
  };
  for (const Case& c : cases) {
    // Empties the section, so keys from the previous case do not remain.
    ini_write("list", nullptr, nullptr, ini.c_str());
    for (size_t i = 0; i < c.stored.size(); i++)
      put("list", ("n" + std::to_string(i)).c_str(), c.stored[i]);
    line_list* old_list = line_list_insert(nullptr, "stale", LINE_APPEND, 0);
    line_list* list = ini_read_list("list", "n", old_list, ini.c_str(), c.kind);
    EXPECT_EQ(list_texts(list), c.read) << "kind " << c.kind;
    line_list_free(list);
  }
}

// ini_write_list clears the whole section first. A stale numbered key beyond the new list and an
// unrelated key are both gone. Reading back gives the texts in the same order.
TEST_F(SettingsTest, WriteListReplacesTheSection) {
  put("autoop", "n5", "stale");
  put("autoop", "other", "stale");
  line_list* list = nullptr;
  for (const char* text : {"a!*@*,#x", "b!*@*", "c!*@*"})
    list = line_list_insert(list, text, LINE_APPEND, 0);
  ini_write_list("autoop", "n", list, ini.c_str());
  EXPECT_EQ(read("autoop", "n5"), ABSENT);
  EXPECT_EQ(read("autoop", "other"), ABSENT);
  line_list* back = ini_read_list("autoop", "n", nullptr, ini.c_str(), INI_LIST_PLAIN);
  EXPECT_EQ(list_texts(back), list_texts(list));
  line_list_free(back);
  line_list_free(list);
}

// The empty middle text is written as no key. n2 still holds "third", but reading stops at the gap
// at n1.
TEST_F(SettingsTest, WriteListEmptyTextLeavesAGapThatEndsTheList) {
  line_list* list = nullptr;
  for (const char* text : {"first", "", "third"}) list = line_list_insert(list, text, LINE_APPEND, 0);
  ini_write_list("finger", "n", list, ini.c_str());
  EXPECT_EQ(read("finger", "n2"), "third");
  line_list* back = ini_read_list("finger", "n", nullptr, ini.c_str(), INI_LIST_PLAIN);
  EXPECT_EQ(list_texts(back), (std::vector<std::string>{"first"}));
  line_list_free(back);
  line_list_free(list);
}

// ---- ini_get

TEST_F(SettingsTest, IniGetAnswersAsTheProfileCodeDoes) {
  // ini_get is checked against GetPrivateProfileStringA on the same file. The file has padding,
  // quotes, an unclosed quote, empty values, a key without "=", a key in two cases, a
  // 1500-character value, an accented key, a comment line and a second header of the same section
  // in other case. Lookups use other cases, leading or trailing spaces, small buffers, missing
  // keys and null or padded fallbacks.
  std::string long_value(1500, 'L');
  {
    std::ofstream out(ini, std::ios::binary);
    out << "[windows]\r\n"
           "wquery=1,2,3,4,0,1,0\r\n"
           "  spaced  =  padded value  \r\n"
           "Quoted=\"in quotes\"\r\n"
           "single='in single'\r\n"
           "half=\"only one\r\n"
           "empty=\r\n"
           "novalue\r\n"
           "twice=first\r\n"
           "TWICE=second\r\n"
           "long=" << long_value << "\r\n"
           "caf\xe9=accented\r\n"
           "; note=comment\r\n"
           "[Fonts]\r\n"
           "fquery=Courier,10\r\n"
           "[WINDOWS]\r\n"
           "later=in a second header\r\n";
  }
  struct Case {
    const char* section;
    const char* key;
    const char* fallback;
    size_t size;
  };
  const std::vector<Case> cases = {
      {"windows", "wquery", "", TEXT_MAX},      {"Windows", "WQUERY", "x", TEXT_MAX},
      {"windows", "spaced", "", TEXT_MAX},      {"windows", "quoted", "", TEXT_MAX},
      {"windows", "single", "", TEXT_MAX},      {"windows", "half", "", TEXT_MAX},
      {"windows", "empty", "fb", TEXT_MAX},     {"windows", "novalue", "fb", TEXT_MAX},
      {"windows", "twice", "", TEXT_MAX},       {"windows", "long", "", TEXT_MAX},
      {"windows", "long", "", 2000},            {"windows", "wquery", "", 5},
      {"windows", "caf\xe9", "", TEXT_MAX},     {"windows", "CAF\xc9", "", TEXT_MAX},
      {"windows", "; note", "", TEXT_MAX},      {"windows", "later", "", TEXT_MAX},
      {"windows", "missing", "", TEXT_MAX},     {"windows", "missing", "fallback", TEXT_MAX},
      {"windows", "missing", "trailing  ", TEXT_MAX},
      {"windows", "missing", "too long for it", 6},
      {"windows", "missing", nullptr, TEXT_MAX}, {"nosuch", "wquery", "fb", TEXT_MAX},
      {"fonts", "FQUERY", "", TEXT_MAX},        {"fonts", " fquery", "", TEXT_MAX},
      {"fonts", "fquery ", "", TEXT_MAX},
  };
  // Twice over: the first answer fills the cache, the second comes from it.
  for (int round = 0; round < 2; round++) {
    for (const Case& c : cases) {
      // Both buffers are filled with 0x01, so neither result can pass by a terminator left over in
      // the buffer.
      std::vector<char> expected(c.size, '\x01'), got(c.size, '\x01');
      GetPrivateProfileStringA(c.section, c.key, c.fallback, expected.data(),
                               static_cast<DWORD>(c.size), ini.c_str());
      ini_get(c.section, c.key, c.fallback, got.data(), c.size);
      EXPECT_STREQ(got.data(), expected.data())
          << "[" << c.section << "] " << c.key << " round " << round;
    }
  }
}

// ini_get must follow every change. That includes changes made through ini_write, through
// WritePrivateProfileStringA, by rewriting the file from outside, and by pointing ini_path at
// another file.
TEST_F(SettingsTest, IniGetSeesEveryChangeOfTheFile) {
  char value[TEXT_MAX];
  auto get = [&](const char* key) {
    ini_get("timestamp", key, "none", value, sizeof value);
    return std::string(value);
  };
  EXPECT_EQ(get("#chan"), "none");  // no file yet
  put("timestamp", "#chan", "on");
  EXPECT_EQ(get("#chan"), "on");
  ini_write("timestamp", "#chan", "off", ini.c_str());
  EXPECT_EQ(get("#chan"), "off");
  ini_write("timestamp", "other", "on", ini.c_str());
  EXPECT_EQ(get("other"), "on");
  ini_write("timestamp", "#chan", nullptr, ini.c_str());
  EXPECT_EQ(get("#chan"), "none");
  // Written past ini_write, by the profile code or by another program.
  put("timestamp", "#chan", "written directly");
  EXPECT_EQ(get("#chan"), "written directly");
  {
    std::ofstream out(ini, std::ios::binary);
    out << "[timestamp]\r\nnew=from outside\r\n";
  }
  EXPECT_EQ(get("new"), "from outside");
  // The rewrite from outside dropped #chan, so the fallback comes back.
  EXPECT_EQ(get("#chan"), "none");
  // Another file.
  std::string second = folder + "second.ini";
  WritePrivateProfileStringA("timestamp", "new", "second file", second.c_str());
  str_copy(ini_path, second.c_str(), MAX_PATH);
  EXPECT_EQ(get("new"), "second file");
  // Flushes the second file so the system drops its copy before the fixture deletes the folder.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, second.c_str());
}

// ---- ini_read_dir

TEST_F(SettingsTest, ReadDirCompletesOrFallsBack) {
  // An existing folder, absolute or relative to program_folder, comes back with one trailing
  // backslash. A missing folder, a path naming a file, an empty value and a 990-character value
  // all give the default as passed.
  CreateDirectoryA((folder + "logs").c_str(), nullptr);
  CreateDirectoryA((folder + "sub").c_str(), nullptr);
  std::string deflt = folder + "default\\";
  struct Case {
    std::string stored;  // empty: no key
    std::string result;
  };
  const std::vector<Case> cases = {
      {folder + "logs", folder + "logs\\"},
      {folder + "logs\\", folder + "logs\\"},
      {"sub", folder + "sub\\"},              // relative to the program folder
      {"sub\\", folder + "sub\\"},
      {folder + "missing\\", deflt},
      {folder + "varn.ini", deflt},           // a file is not a folder
      {"", deflt},
      {std::string(990, 'x'), deflt},         // too long for a path
  };
  // Makes varn.ini exist as a file before the case that names it as a folder.
  put("x", "y", "z");  // makes varn.ini exist as a file
  for (const Case& c : cases) {
    ini_write("dirs", "d", c.stored.c_str(), ini.c_str());
    char buffer[MAX_PATH];
    ini_read_dir("dirs", "d", deflt.c_str(), buffer);
    EXPECT_EQ(buffer, c.result) << c.stored;
  }
}

// ---- option lines

TEST(OptionsNextField, ParsesFieldsWithDefaults) {
  // options_cursor_set must come before the reads, which then walk its text. A missing or empty
  // field gives the default. Leading spaces and text after the digits are skipped. A field with no
  // digits, such as "abc", gives 0, not the default. "+4" is accepted. 4294967295 reads as -1.
  // Reads past the last field keep giving the default.
  struct Case {
    const char* line;
    std::vector<int> fields;  // read with default 9
  };
  const std::vector<Case> cases = {
      {"1,,5", {1, 9, 5, 9, 9}},
      {"", {9, 9}},
      {" 7 ,  -3x, abc,+4", {7, -3, 0, 4, 9}},
      {"4294967295,-1", {-1, -1}},  // a field written unsigned reads back the same
      {",", {9, 9, 9}},
  };
  for (const Case& c : cases) {
    options_cursor_set(c.line);
    std::vector<int> fields;
    for (size_t i = 0; i < c.fields.size(); i++) fields.push_back(options_next_field(9));
    EXPECT_EQ(fields, c.fields) << c.line;
  }
}

TEST_F(SettingsTest, OptionsLoadGivesDefaultsForMissingFields) {
  // Only n3 and n7 are stored. Every field not given, on these lines or on lines absent from the
  // file, takes its default.
  put("options", "n3", "300,1");
  put("options", "n7", "0,,1");
  options_load();
  EXPECT_EQ(option_get(OPT_BUFFER_SIZE), 300);
  EXPECT_EQ(option_get(OPT_ESC_MINIMISES), 1);
  EXPECT_EQ(option_get(OPT_CONFIRM_CHANNELS), 0);
  EXPECT_EQ(option_get(OPT_CONFIRM_QUERIES), 0);   // empty field: default 0
  EXPECT_EQ(option_get(OPT_CONFIRM_CONNECTED), 1);
  EXPECT_EQ(option_get(OPT_CONFIRM_DCC_SENDS), 1);  // missing: default
  EXPECT_EQ(option_get(OPT_CONFIRM_DCC_CHATS), 1);
  EXPECT_EQ(option_get(OPT_OPTIONS_AT_START), 1);
  EXPECT_EQ(option_get(OPT_REMOTE_ENABLED), 1);
  EXPECT_EQ(option_get(OPT_BEEP_COUNT), 1);
  EXPECT_EQ(option_get(OPT_BEEP_INTERVAL), 1000);
  EXPECT_EQ(option_get(OPT_BEEP_SOUND), 0);
  EXPECT_EQ(option_get(OPT_CONNECT_ON_START), 0);
}

// The third field holds the codes to strip. In the third case, 16 names none of them, so stripping
// is off and the flags are 0. The threshold is the fifth field only when the fourth is non-zero: 4
// with "1,4", but 0 with "0,4".
TEST_F(SettingsTest, OptionsLoadSetsTheStripSettings) {
  const struct {
    const char* n3;
    int enabled, flags, threshold;
  } cases[] = {
      {"5000,0,9,0,4", 1, STRIP_BOLD | STRIP_COLOUR, 0},
      {"5000,0,6,1,4", 1, STRIP_UNDERLINE | STRIP_REVERSE, 4},
      {"5000,0,16,1,4", 0, 0, 4},   // no code it strips: stripping is off
      {"5000,0", 0, 0, 0},
  };
  for (const auto& c : cases) {
    put("options", "n3", c.n3);
    options_load();
    EXPECT_EQ(strip_enabled, c.enabled) << c.n3;
    EXPECT_EQ(strip_flags, c.flags) << c.n3;
    EXPECT_EQ(strip_threshold, c.threshold) << c.n3;
  }
}

TEST_F(SettingsTest, OptionsRoundTripWithFieldCounts) {
  for (int line = 0; line < OPTION_LINES; line++)
    for (int i = 0; i < OPTION_FIELDS_MAX; i++)
      option_values[line][i] = i < option_field_count[line] ? line * 1000 + i - 7 : 0;
  option_values[4][5] = -1;
  option_values[5][6] = 2147483647;
  int saved[OPTION_LINES][OPTION_FIELDS_MAX];
  memcpy(saved, option_values, sizeof saved);
  options_save();
  for (int line = 0; line < OPTION_LINES; line++) {
    std::string value = read("options", ("n" + std::to_string(line)).c_str());
    EXPECT_EQ(std::count(value.begin(), value.end(), ','), option_field_count[line] - 1);
    EXPECT_EQ(value.find(' '), std::string::npos);
  }
  memset(option_values, 0, sizeof option_values);
  options_load();
  EXPECT_EQ(memcmp(saved, option_values, sizeof saved), 0);
}

TEST_F(SettingsTest, DisplayAndDdeFieldsReadTheirDefaultsAndKeepTheirPlaces) {
  // Files written before these fields existed read their defaults.
  put("options", "n3", "5000,0");
  put("options", "n5", "1,0");
  options_load();
  EXPECT_EQ(option_get(OPT_TITLEBAR_NEEDS_SHIFT), 1);
  EXPECT_EQ(option_get(OPT_DDE_DELAY), 50);
  EXPECT_EQ(option_get(OPT_MULTILINE_EDITBOX), 0);
  EXPECT_EQ(option_get(OPT_DUAL_MONITOR), 1);
  EXPECT_EQ(option_get(OPT_LINE_SPACING), 0);
  EXPECT_EQ(option_get(OPT_EDITOR_DESKTOP), 0);
  // n3 [5] and [6], n5 [6] to [9]; the line spacing is the one the text windows draw with.
  put("options", "n3", "5000,0,0,0,0,0,250");
  put("options", "n5", "1,0,0,0,0,0,1,0,2,1");
  options_load();
  EXPECT_EQ(option_get(OPT_TITLEBAR_NEEDS_SHIFT), 0);
  EXPECT_EQ(option_get(OPT_DDE_DELAY), 250);
  EXPECT_EQ(option_get(OPT_MULTILINE_EDITBOX), 1);
  EXPECT_EQ(option_get(OPT_DUAL_MONITOR), 0);
  EXPECT_EQ(option_get(OPT_LINE_SPACING), 2);
  EXPECT_EQ(line_spacing_global, 2);
  EXPECT_EQ(option_get(OPT_EDITOR_DESKTOP), 1);
  // options_save takes the spacing from line_spacing_global, not from the option. After the global
  // is set to 1, n5 field 8 is written as 1 even though the option still holds 2.
  line_spacing_global = 1;
  options_save();
  EXPECT_EQ(read("options", "n5").substr(0, 19), "1,0,0,0,0,0,1,0,1,1");
  options_load();
  EXPECT_EQ(option_get(OPT_LINE_SPACING), 1);
  // Puts the globals and options back to their defaults for later tests in the process.
  line_spacing_global = 0;
  option_set(OPT_DUAL_MONITOR, 1);
  option_set(OPT_TITLEBAR_NEEDS_SHIFT, 1);
  option_set(OPT_DDE_DELAY, 50);
  option_set(OPT_MULTILINE_EDITBOX, 0);
  option_set(OPT_EDITOR_DESKTOP, 0);
}

// Every field number here falls outside a line or past its fields. Setting one is ignored, and
// reading one gives 0. OPT_BUFFER_SIZE lands in option_values[3][0], and its old value is put back
// afterwards.
TEST(OptionStore, FieldsOutsideTheLinesAreIgnored) {
  int before = option_get(OPT_BUFFER_SIZE);
  for (int field : {-1, 800, 7 * 100 + 16, 2 * 100 + 31, 99}) {
    option_set(field, 12345);
    EXPECT_EQ(option_get(field), 0) << field;
  }
  option_set(OPT_BUFFER_SIZE, 777);
  EXPECT_EQ(option_get(OPT_BUFFER_SIZE), 777);
  EXPECT_EQ(option_values[3][0], 777);
  option_set(OPT_BUFFER_SIZE, before);
}

// ---- paths

TEST_F(SettingsTest, IniPathFromArgument) {
  // Slashes become backslashes. ".ini" is added when the last name has no extension, and a dot in
  // a folder name does not count. Relative names go under program_folder, and UNC paths stay
  // absolute. An empty name, a name ending in a backslash, or one too long for a path once joined
  // gives program_folder plus "varn.ini".
  str_copy(program_folder, "C:\\prog\\", MAX_PATH);
  struct Case {
    const char* argument;
    const char* path;
  };
  const std::vector<Case> cases = {
      {"foo", "C:\\prog\\foo.ini"},
      {"foo.cfg", "C:\\prog\\foo.cfg"},
      {"c:/x/y.ini", "c:\\x\\y.ini"},
      {"d:\\x\\y", "d:\\x\\y.ini"},
      {"\\\\server\\share\\a.ini", "\\\\server\\share\\a.ini"},
      {"//server/share/a", "\\\\server\\share\\a.ini"},
      {"sub\\a", "C:\\prog\\sub\\a.ini"},
      {"sub.d\\a", "C:\\prog\\sub.d\\a.ini"},  // a dot in a folder is not an extension
      {"", "C:\\prog\\varn.ini"},
      {"sub\\", "C:\\prog\\varn.ini"},
  };
  for (const Case& c : cases) {
    str_copy(ini_path, c.argument, MAX_PATH);
    ini_path_from_arg();
    EXPECT_STREQ(ini_path, c.path) << c.argument;
  }
  // A name that would not fit a path gives the default file.
  std::string long_name(MAX_PATH - 5, 'n');
  str_copy(ini_path, long_name.c_str(), MAX_PATH);
  ini_path_from_arg();
  EXPECT_STREQ(ini_path, "C:\\prog\\varn.ini");
}

TEST_F(SettingsTest, IniPathDefaultIsBesideTheProgram) {
  // ini_path_default sets program_folder to the folder of the running module, with its trailing
  // backslash, and puts varn.ini inside it.
  ini_path_default();
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, sizeof exe);
  std::string expected_folder(exe, strrchr(exe, '\\') + 1);
  EXPECT_EQ(program_folder, expected_folder);
  EXPECT_EQ(ini_path, expected_folder + "varn.ini");
}

// ---- settings_load and the savers

TEST_F(SettingsTest, LoadOfAMissingFileGivesTheDefaults) {
  // With no file present, the first load reports a first run, fills the defaults and writes the
  // version key. The second load finds the file it wrote, so settings_first_run drops to 0.
  settings_load();
  EXPECT_EQ(settings_first_run, 1);
  EXPECT_STREQ(command_char, "/");
  EXPECT_STREQ(timestamp_format, "[HH:nn]");
  EXPECT_STREQ(line_separator, "-");
  EXPECT_STREQ(servers_file, "servers.ini");
  EXPECT_STREQ(urls_file, "urls.ini");
  EXPECT_EQ(addrbk_file, folder + "addrbk.ini");
  EXPECT_EQ(finger_file, folder + "finger.txt");
  EXPECT_STREQ(channel_list_file, "channels.txt");
  EXPECT_EQ(log_dir, folder + "logs\\");
  EXPECT_EQ(waves_dir, folder + "sounds\\");
  EXPECT_EQ(send_dir, folder);
  EXPECT_EQ(pics_dir, folder);
  EXPECT_EQ(list_texts(accepted_files).size(), 10u);
  EXPECT_EQ(list_texts(accepted_files).front(), "*.jpg");
  EXPECT_EQ(list_texts(ignored_files).size(), 15u);
  EXPECT_EQ(list_texts(ignored_files).back(), "*.html");
  EXPECT_EQ(multibyte_enabled, 0);
  EXPECT_EQ(sjis_enabled, 0);
  EXPECT_EQ(warn_dcc, 1);
  EXPECT_EQ(warn_fserve, 1);
  EXPECT_EQ(option_get(OPT_BUFFER_SIZE), 5000);
  EXPECT_EQ(read("about", "version"), "5.91");
  settings_load();
  EXPECT_EQ(settings_first_run, 0);
}

TEST_F(SettingsTest, LineSeparatorSetting) {
  struct Case {
    const char* stored;  // nullptr: no key
    const char* separator;
    const char* saved;
  };
  // "none" and "space" stand for "" and " ". A missing key gives "-". Saving writes the words
  // back. The key is deleted before each save, so the saved value comes from line_separator alone.
  const std::vector<Case> cases = {
      {"none", "", "none"}, {"space", " ", "space"}, {nullptr, "-", "-"}, {"=-=", "=-=", "=-="},
  };
  for (const Case& c : cases) {
    put("text", "linesep", c.stored);
    settings_load();
    EXPECT_STREQ(line_separator, c.separator) << (c.stored ? c.stored : "(missing)");
    put("text", "linesep", nullptr);
    settings_save();
    EXPECT_EQ(read("text", "linesep"), c.saved);
  }
}

// Each old key is moved to its new section and deleted from the old one. The browser path is
// lowercased only in memory. The "off" warning maps to warn_fserve 0. The old link key is removed,
// and the version key is updated.
TEST_F(SettingsTest, LoadMigratesOldKeys) {
  put("text", "wwwbrowser", "C:\\Web\\Browser.EXE");
  put("text", "fingerfile", "C:\\f.txt");
  put("fileserver", "warning", "off");
  put("sjis", "enabled", "1");
  put("varnlink", "exe", "c:\\link.exe");
  put("about", "version", "5.02");
  settings_load();
  EXPECT_EQ(read("text", "wwwbrowser"), ABSENT);
  EXPECT_EQ(read("files", "browser"), "C:\\Web\\Browser.EXE");
  EXPECT_STREQ(browser_path, "c:\\web\\browser.exe");
  EXPECT_EQ(read("text", "fingerfile"), ABSENT);
  EXPECT_EQ(read("files", "finger"), "C:\\f.txt");
  EXPECT_STREQ(finger_file, "C:\\f.txt");
  EXPECT_EQ(read("fileserver", "warning"), ABSENT);
  EXPECT_EQ(read("warn", "fserve"), "off");
  EXPECT_EQ(warn_fserve, 0);
  EXPECT_EQ(read("sjis", "enabled"), ABSENT);
  EXPECT_EQ(read("language", "sjis"), "1");
  EXPECT_EQ(sjis_enabled, 1);
  EXPECT_EQ(read("varnlink", "exe"), ABSENT);
  EXPECT_EQ(read("about", "version"), "5.91");
}

// A moved "on" stays on, and the warn/dcc key is read on its own as off.
TEST_F(SettingsTest, MigrationKeepsAnExistingFileServerWarningOn) {
  put("fileserver", "warning", "on");
  put("warn", "dcc", "off");
  settings_load();
  EXPECT_EQ(read("warn", "fserve"), "on");
  EXPECT_EQ(warn_fserve, 1);
  EXPECT_EQ(warn_dcc, 0);
}

// autoop stops at the gap, so n2 is skipped. The url list comes from the file named under
// files/urls, resolved in the program folder, and keeps only entries with "URL:". An overlong user
// is cut to TEXT_MAX - 1. "on" and "off" read as 1 and 0. The largest unsigned 32-bit longip is
// kept whole.
TEST_F(SettingsTest, LoadReadsListsSectionsAndOverlongValuesSafely) {
  put("ignore", "n0", "*!*@bad.host,all");
  put("autoop", "n0", "*!*@good.host,#chan");
  put("autoop", "n2", "after the gap");
  put("finger", "n0", "user@host");
  put("files", "urls", "myurls.ini");
  WritePrivateProfileStringA("urls", "n0", "?:URL:http://a.b", (folder + "myurls.ini").c_str());
  WritePrivateProfileStringA("urls", "n1", "not an url entry", (folder + "myurls.ini").c_str());
  put("varn", "user", std::string(3000, 'u').c_str());
  put("local", "longip", "4294967295");
  put("ports", "random", "on");
  put("ports", "bind", "off");
  put("ports", "address", "10.0.0.1");
  put("language", "multibyte", "1");
  settings_load();
  EXPECT_EQ(list_texts(ignore_list), (std::vector<std::string>{"*!*@bad.host,all"}));
  EXPECT_EQ(list_texts(autoop_list), (std::vector<std::string>{"*!*@good.host,#chan"}));
  EXPECT_EQ(list_texts(finger_history), (std::vector<std::string>{"user@host"}));
  EXPECT_EQ(list_texts(urls), (std::vector<std::string>{"?:URL:http://a.b"}));
  EXPECT_EQ(strlen(identity_full_name), static_cast<size_t>(TEXT_MAX - 1));
  EXPECT_EQ(local_address_number, 4294967295UL);
  EXPECT_EQ(random_ports, 1);
  EXPECT_EQ(bind_local_ip, 0);
  EXPECT_STREQ(local_ip_text, "10.0.0.1");
  EXPECT_EQ(multibyte_enabled, 1);
  // The fixture does not restore multibyte_enabled, so the test clears it.
  multibyte_enabled = 0;
}

TEST_F(SettingsTest, SaveAndLoadRoundTrip) {
  CreateDirectoryA((folder + "logs").c_str(), nullptr);
  CreateDirectoryA((folder + "snd").c_str(), nullptr);
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  // The temp folder lies outside the program folder, so it must be saved and loaded as an absolute
  // path.
  std::string outside = temp;  // a folder outside the program folder, kept whole
  settings_load();

  str_copy(identity_full_name, "\x02" "Full\x02 Name", TEXT_MAX);
  str_copy(identity_email, "me@example.org", TEXT_MAX);
  str_copy(identity_nick, "nick", TEXT_MAX);
  str_copy(identity_alt_nick, "", TEXT_MAX);
  str_copy(identity_server, "Net: RandomSERVER:irc.net:6667GROUP:Net", TEXT_MAX);
  str_copy(command_char, "!", TEXT_MAX);
  str_copy(quit_message, "bye\r\nnow", TEXT_MAX);
  str_copy(timestamp_format, "[HH:nn:ss]", TEXT_MAX);
  str_copy(title_text, "my title", TEXT_MAX);
  str_copy(servers_file, "srv.ini", MAX_PATH);
  // The mail program is kept only while it names a file that exists.
  std::string mail = folder + "mail.exe";
  // Creates an empty mail.exe, so the mail path names a file that exists.
  CloseHandle(CreateFileA(mail.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  str_copy(mail_program_path, mail.c_str(), MAX_PATH);
  str_copy(log_dir, (folder + "logs\\").c_str(), MAX_PATH);
  str_copy(waves_dir, (folder + "snd\\").c_str(), MAX_PATH);
  str_copy(pics_dir, outside.c_str(), MAX_PATH);
  line_list_free(accepted_files);
  accepted_files = nullptr;
  // Replaces the default accepted-file masks, so the reload can show the saved list.
  for (const char* mask : {"*.a", "*.b"}) accepted_files = line_list_insert(accepted_files, mask, 0, 0);
  option_set(OPT_BUFFER_SIZE, 1234);
  option_set(OPT_CONFIRM_MP3, 1);
  settings_save();

  EXPECT_EQ(read("varn", "user"), "Full Name");  // control codes stripped
  EXPECT_EQ(read("varn", "anick"), ABSENT);       // empty value: no key
  // Folders inside the program folder are stored relative to it, and the load adds the folder
  // back.
  EXPECT_EQ(read("dirs", "logdir"), "logs\\");    // stored without the program folder
  EXPECT_EQ(read("dirs", "waves"), "snd\\");
  EXPECT_EQ(read("text", "quit"), "bye  now");

  // These are cleared before the load, so their values must come from the file.
  str_copy(identity_nick, "", TEXT_MAX);
  str_copy(command_char, "", TEXT_MAX);
  str_copy(log_dir, "", MAX_PATH);
  option_set(OPT_BUFFER_SIZE, 0);
  option_set(OPT_CONFIRM_MP3, 0);
  settings_load();
  EXPECT_STREQ(identity_full_name, "Full Name");
  EXPECT_STREQ(identity_email, "me@example.org");
  EXPECT_STREQ(identity_nick, "nick");
  EXPECT_STREQ(identity_alt_nick, "");
  EXPECT_STREQ(identity_server, "Net: RandomSERVER:irc.net:6667GROUP:Net");
  EXPECT_STREQ(command_char, "!");
  EXPECT_STREQ(quit_message, "bye  now");
  EXPECT_STREQ(timestamp_format, "[HH:nn:ss]");
  EXPECT_STREQ(title_text, "my title");
  EXPECT_STREQ(servers_file, "srv.ini");
  std::string lower_mail = mail;
  // The mail path comes back lowercased, so the expected text is lowercased to match.
  CharLowerA(&lower_mail[0]);
  EXPECT_EQ(mail_program_path, lower_mail);
  EXPECT_EQ(log_dir, folder + "logs\\");
  EXPECT_EQ(waves_dir, folder + "snd\\");
  // midis_dir was never set, so it takes the default sounds folder.
  EXPECT_EQ(midis_dir, folder + "sounds\\");
  EXPECT_EQ(pics_dir, outside);
  EXPECT_EQ(list_texts(accepted_files), (std::vector<std::string>{"*.a", "*.b"}));
  EXPECT_EQ(option_get(OPT_BUFFER_SIZE), 1234);
  EXPECT_EQ(option_get(OPT_CONFIRM_MP3), 1);
  // These globals are not restored by the fixture, so they are cleared here.
  title_text[0] = 0;
  timestamp_format[0] = 0;
}

TEST_F(SettingsTest, LocalAddressRoundTrip) {
  // settings_save_local_address writes the host, the dotted address and the number. After clearing
  // all three, settings_load restores them.
  str_copy(local_host_setting, "myhost", TEXT_MAX);
  str_copy(local_address_setting, "192.168.1.1", TEXT_MAX);
  local_address_number = 3232235777UL;
  settings_save_local_address();
  EXPECT_EQ(read("local", "local"), "myhost");
  EXPECT_EQ(read("local", "localip"), "192.168.1.1");
  EXPECT_EQ(read("local", "longip"), "3232235777");
  local_host_setting[0] = 0;
  local_address_setting[0] = 0;
  local_address_number = 0;
  settings_load();
  EXPECT_STREQ(local_host_setting, "myhost");
  EXPECT_STREQ(local_address_setting, "192.168.1.1");
  EXPECT_EQ(local_address_number, 3232235777UL);
}

// A file written before the dotted address was kept holds only its number: the address is
// known again from it at the next start, so the connection does not show it as unknown.
TEST_F(SettingsTest, LocalAddressFromItsNumberWhenTheDottedFormIsMissing) {
  put("local", "local", "myhost");
  put("local", "longip", "2130706433");
  local_address_setting[0] = 0;
  settings_load();
  EXPECT_STREQ(local_address_setting, "127.0.0.1");
  EXPECT_EQ(local_address_number, 2130706433UL);
}

TEST(SettingsPlacement, KeepsTheLastTwoNumbersOfTheEntry) {
  // The rect is written as left, width, top, height. So {10, 20, 110, 220} gives "10,100,20,200".
  // Next comes the state. Last come the last two numbers of an existing seven-number entry, or
  // "0,0" when the entry is missing, empty or shorter.
  RECT rect = {10, 20, 110, 220};
  struct Case {
    const char* existing;
    int state;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"1,2,3,4,0,7,8", 2, "10,100,20,200,2,7,8"},
      {"", 0, "10,100,20,200,0,0,0"},
      {nullptr, 3, "10,100,20,200,3,0,0"},
      {"1,2,3", 1, "10,100,20,200,1,0,0"},
  };
  for (const Case& c : cases) {
    char text[TEXT_MAX];
    settings_placement_text(text, sizeof text, rect, c.state, c.existing);
    EXPECT_STREQ(text, c.text);
  }
}

// ---- first-run folders

TEST_F(SettingsTest, FolderCreateMovesMatchingFiles) {
  // The patterns match without regard to case, so B.LOG moves with a.log. Files that match no
  // pattern stay in the program folder.
  for (const char* name : {"a.log", "B.LOG", "keep.txt", "tune.wav", "song.mid", "x.mp3"})
    touch(folder + name);
  const char* const log_patterns[] = {"*.log"};
  std::string logs = folder + "logs\\";
  // Creates the target folder, moves the matching files and returns 1.
  EXPECT_EQ(settings_folder_create_and_move(logs.c_str(), folder.c_str(), log_patterns, 1), 1);
  EXPECT_TRUE(folder_exists(logs));
  EXPECT_TRUE(file_present(logs + "a.log"));
  EXPECT_TRUE(file_present(logs + "B.LOG"));
  EXPECT_FALSE(file_present(folder + "a.log"));
  EXPECT_TRUE(file_present(folder + "keep.txt"));
  EXPECT_TRUE(file_present(folder + "tune.wav"));

  const char* const sound_patterns[] = {"*.wav", "*.mid", "*.mp3"};
  std::string sounds = folder + "sounds\\";
  EXPECT_EQ(settings_folder_create_and_move(sounds.c_str(), folder.c_str(), sound_patterns, 3), 1);
  for (const char* name : {"tune.wav", "song.mid", "x.mp3"}) {
    EXPECT_TRUE(file_present(sounds + name)) << name;
    EXPECT_FALSE(file_present(folder + name)) << name;
  }
  // An existing folder is used as it is.
  EXPECT_EQ(settings_folder_create_and_move(sounds.c_str(), folder.c_str(), sound_patterns, 3), 1);
}

// A file named "blocker" occupies the name, so no folder can be made there and the call returns 0.
TEST_F(SettingsTest, FolderCreateFailsWhereNoFolderCanBe) {
  touch(folder + "blocker");
  const char* const patterns[] = {"*.log"};
  std::string target = folder + "blocker\\";
  EXPECT_EQ(settings_folder_create_and_move(target.c_str(), folder.c_str(), patterns, 1), 0);
}

}  // namespace
