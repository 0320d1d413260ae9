// Script files: line classification, the event index, field splitting, the user list,
// loading, replacing and saving files with the [rfiles] list, the variables file, LOAD and
// START, and the event sounds.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/util.h"
#include "remote/events.h"
#include "remote/popup_files.h"
#include "remote/script_files.h"
#include "script/alias.h"
#include "script/command.h"
#include "script/variables.h"
#include "ui/event_sounds.h"

namespace {

// Files in a temporary program folder with a settings file of their own.
class ScriptFilesTest : public ::testing::Test {
 protected:
  // The temporary program folder, lowercased and ending in a backslash; expected paths in the
  // tests are built from it.
  std::string folder;
  // The program folder and settings path of the process, copied here in SetUp and put back in
  // TearDown so other tests see their own values.
  char saved_program_folder[MAX_PATH];
  char saved_ini_path[MAX_PATH];
  int saved_remote = 0;

  // GetTempFileNameA creates an empty file with a unique name; deleting it and making a directory
  // of that name gives each test a folder of its own.
  void SetUp() override {
    char temp[MAX_PATH], name[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    GetTempFileNameA(temp, "vs", 0, name);
    DeleteFileA(name);
    CreateDirectoryA(name, nullptr);
    folder = std::string(name) + "\\";
    for (char& c : folder) c = (char)tolower((unsigned char)c);
    // The globals are saved before they are pointed at the temporary folder, so every settings
    // read and write in the test goes to varn.ini there.
    memcpy(saved_program_folder, program_folder, MAX_PATH);
    memcpy(saved_ini_path, ini_path, MAX_PATH);
    str_copy(program_folder, folder.c_str(), MAX_PATH);
    str_copy(ini_path, (folder + "varn.ini").c_str(), MAX_PATH);
    // The remote option is remembered and switched on for the test, then restored in TearDown.
    saved_remote = option_get(OPT_REMOTE_ENABLED);
    option_set(OPT_REMOTE_ENABLED, 1);
    WritePrivateProfileStringA("warn", "script", "off", ini_path);
    // Starts each test with no remote files loaded.
    script_files_free_all();
  }
  // Files are freed before the globals are restored, and the settings cache is flushed before the
  // folder's files are deleted.
  void TearDown() override {
    script_files_free_all();
    line_list_free(event_sounds);
    event_sounds = nullptr;
    option_set(OPT_REMOTE_ENABLED, saved_remote);
    // With all three arguments null the call flushes the cached settings, so varn.ini is closed
    // before it is deleted.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini_path);
    memcpy(program_folder, saved_program_folder, MAX_PATH);
    memcpy(ini_path, saved_ini_path, MAX_PATH);
    // Only plain files are deleted; RemoveDirectoryA then fails if a subdirectory was left behind.
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
          DeleteFileA((folder + data.cFileName).c_str());
      } while (FindNextFileA(find, &data));
      FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
  }

  // Writes the lines with CR LF endings in binary mode, so no newline translation happens, and
  // returns the full path.
  std::string write(const char* name, const std::vector<std::string>& lines) {
    std::string path = folder + name;
    std::ofstream out(path, std::ios::binary);
    for (const std::string& l : lines) out << l << "\r\n";
    return path;
  }
  // Returns the file with every CR removed, so expectations can be written with "\n" alone.
  std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string out;
    for (char c : s.str())
      if (c != '\r') out += c;
    return out;
  }
  // Returns an empty string when the section or key is absent.
  std::string ini_get(const char* section, const char* key) {
    char value[TEXT_MAX];
    GetPrivateProfileStringA(section, key, "", value, sizeof value, ini_path);
    return value;
  }
  // A script file record made from lines, classified as the loader does.
  script_file_rec* script(const std::vector<std::string>& lines, const char* name) {
    // calloc zeroes every field, so next is null and the editor state starts at zero.
    script_file_rec* file = static_cast<script_file_rec*>(calloc(1, sizeof(script_file_rec)));
    str_copy(file->path, (folder + name).c_str(), sizeof file->path);
    file->kind = SCRIPT_FILE_SCRIPT;
    for (const std::string& text : lines)
      file->lines = line_list_insert(file->lines, text.c_str(), LINE_APPEND, 0);
    // Appending at the tail keeps remote_files in the order the tests create them; the event index
    // test depends on that order.
    script_file_rec** at = &remote_files;
    while (*at) at = &(*at)->next;
    *at = file;
    script_lines_classify(file);
    return file;
  }
  // Returns an empty string when the variable is unset.
  static std::string var(const char* name) {
    char value[LINE_TEXT_MAX + 1] = "";
    var_get(name, value, nullptr);
    return value;
  }
};

// Each row gives the tag, caret flag, numeric or event initial, group state and w9 value expected
// for that line. The rows run in order, so group and brace state carry from one row to the next.
TEST_F(ScriptFilesTest, LinesAreClassifiedByKindGroupBraceAndCaret) {
  struct line_case {
    const char* text;
    int kind;
    int caret;
    int numeric;     // raw numeric, or the initial of an event name
    int group_off;
    int depth;
  };
  const std::vector<line_case> cases = {
      {"raw 322:*:echo x", SCRIPT_KIND_RAW, 0, 322, 0, 0},
      {"raw *:*:echo", SCRIPT_KIND_RAW, 0, 0, 0, 0},
      {"on ^1:TEXT:*:#:haltdef", SCRIPT_KIND_ON, 1, 'T', 0, 0},
      {"on me:1:join:#:echo", SCRIPT_KIND_ON, 0, 'J', 0, 0},
      {"ctcp 1:PING:echo", SCRIPT_KIND_CTCP, 0, 'P', 0, 0},
      {"alias foo echo", SCRIPT_KIND_ALIAS, 0, 0, 0, 0},
      {"menu channel {", SCRIPT_KIND_MENU, 0, 0, 0, 0},
      {"  item:echo {", 0, 0, 0, 0, 1},
      {"  }", 0, 0, 0, 0, 2},
      {"}", 0, 0, 0, 0, 1},
      {"dialog x {", SCRIPT_KIND_DIALOG, 0, 0, 0, 0},
      {"}", 0, 0, 0, 0, 1},
      {"#g on", SCRIPT_KIND_GROUP_ON, 0, 0, 0, 0},
      {"on 1:TEXT:*:#:echo", SCRIPT_KIND_ON, 0, 'T', 0, 0},
      {"#h on", 0, 0, 0, 0, 0},   // another group is open: an ordinary line
      {"#g end", SCRIPT_KIND_GROUP_END, 0, 0, 0, 0},
      {"#g off", SCRIPT_KIND_GROUP_OFF, 0, 0, 0, 0},
      {"on 1:TEXT:*:#:echo", SCRIPT_KIND_ON, 0, 'T', 1, 0},
      {"#g end", SCRIPT_KIND_GROUP_END, 0, 0, 1, 0},
      {"on 1:TEXT:*:#:echo", SCRIPT_KIND_ON, 0, 'T', 0, 0},
      {"; a comment", 0, 0, 0, 0, 0},
      {"rem a comment", 0, 0, 0, 0, 0},
      {"", 0, 0, 0, 0, 0},
      {"something else", SCRIPT_KIND_OTHER, 0, 0, 0, 0},
      {"#nogroup", SCRIPT_KIND_OTHER, 0, 0, 0, 0},
      {"#g maybe", SCRIPT_KIND_OTHER, 0, 0, 0, 0},
      {"on 1:1TEXT:echo", SCRIPT_KIND_ON, 0, 0, 0, 0},
      // A block opened right after a field.
      {"on 1:TEXT:*:#:{", SCRIPT_KIND_ON, 0, 'T', 0, 0},
      {"  echo {a}", 0, 0, 0, 0, 1},
      {"}", 0, 0, 0, 0, 1},
      {"raw 001:*{", SCRIPT_KIND_RAW, 0, 1, 0, 0},
      {"}", 0, 0, 0, 0, 1},
      {"on 1:JOIN:#:{ echo one line }", SCRIPT_KIND_ON, 0, 'J', 0, 0},
      {"on 1:PART:#:echo", SCRIPT_KIND_ON, 0, 'P', 0, 0},
  };
  // All rows become one file, so classification sees them in sequence.
  std::vector<std::string> texts;
  for (const line_case& c : cases) texts.push_back(c.text);
  script_file_rec* file = script(texts, "classify.vrn");
  line_list* l = file->lines;
  line_list* last_definition = nullptr;
  // Walks the case table and the line list together, one line per row.
  for (const line_case& c : cases) {
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(c.kind, l->tag) << c.text;
    EXPECT_EQ(c.caret, script_line_caret(l)) << c.text;
    EXPECT_EQ(c.numeric, script_line_numeric(l)) << c.text;
    // group_off is 1 only for lines inside "#g off" ... "#g end", including that end line.
    EXPECT_EQ(c.group_off, !script_line_group_enabled(l)) << c.text;
    EXPECT_EQ(c.depth, l->w9) << c.text;
    EXPECT_EQ(file, script_line_file(l)) << c.text;
    // Lines with a nonzero kind form a chain through w11: each one's predecessor holds its
    // address. Lines of kind 0, such as block bodies, comments and blank lines, are skipped. For
    // example, "raw 322:*:echo x" must hold the address of "raw *:*:echo".
    if (c.kind) {
      if (last_definition) {
        EXPECT_EQ((intptr_t)l, last_definition->w11) << c.text;
      }
      last_definition = l;
    }
    l = l->next;
  }
}

// File a holds three TEXT lines, one of them lowercase and one opening a block. File b has one
// good TEXT line beside malformed or unknown events that must not be indexed. File c has a JOIN
// before its TEXT line.
TEST_F(ScriptFilesTest, TheEventIndexKeepsFileAndLineOrder) {
  script_file_rec* a = script({"on 1:TEXT:*:#:a1", "on 1:JOIN:#:aj", "on 2:text:*:#:a2",
                               "raw 1:*:r", "ctcp 1:PING:c", "menu status {", "}",
                               "on 1:TEXT{", "}"},
                              "a.vrn");
  script_file_rec* b = script({"on 1:TEXT:*:#:b1", "on 1:NOSUCHEVENT:b", "on TEXT",
                               "on 1:ABCDEFGHIJKLMNOPQRSTUVWXYZ:x"},
                              "b.vrn");
  script_file_rec* c = script({"on 1:JOIN:#:cj", "on 1:TEXT:*:#:c1"}, "c.vrn");
  event_index_build();
  std::vector<std::string> texts;
  std::vector<script_file_rec*> next_files;
  // Each node records its file and the first node of the next file that has this event.
  for (event_index_node* n = event_index_table[EVENT_CODE_TEXT]; n; n = n->next) {
    texts.push_back(n->line->text);
    next_files.push_back(n->next_file ? n->next_file->file : nullptr);
    EXPECT_EQ(n->file, script_line_file(n->line));
  }
  EXPECT_EQ((std::vector<std::string>{"on 1:TEXT:*:#:a1", "on 2:text:*:#:a2", "on 1:TEXT{",
                                      "on 1:TEXT:*:#:b1", "on 1:TEXT:*:#:c1"}),
            texts);
  // Trace: a's three nodes point to b's first TEXT node, b1 points to c, and c1, the last, has
  // none.
  EXPECT_EQ((std::vector<script_file_rec*>{b, b, b, c, nullptr}), next_files);
  int joins = 0;
  // JOIN comes from a and c only; a's node skips b, which has no JOIN, and points straight at c.
  for (event_index_node* n = event_index_table[EVENT_CODE_JOIN]; n; n = n->next) joins++;
  EXPECT_EQ(2, joins);
  EXPECT_EQ(c, event_index_table[EVENT_CODE_JOIN]->next_file->file);
  ASSERT_NE(event_index_table[EVENT_CODE_RAW], nullptr);
  ASSERT_NE(event_index_table[EVENT_CODE_CTCP], nullptr);
  ASSERT_NE(event_index_table[EVENT_CODE_MENU], nullptr);
  // The menu block of a is indexed under the menu code, and there is exactly one raw line.
  EXPECT_EQ(a, event_index_table[EVENT_CODE_MENU]->file);
  EXPECT_EQ(nullptr, event_index_table[EVENT_CODE_RAW]->next);
}

// The field runs up to the first colon or brace. Spaces after a colon are dropped from the rest,
// and colons inside $( ) stay in the field. When nothing follows, the rest is null.
TEST_F(ScriptFilesTest, FieldsSplitAtColonsAndBraces) {
  struct split_case {
    const char* text;
    const char* field;
    const char* rest;   // NULL: the field has nothing after it
  };
  // "$(a:b)x:rest" shows that text after a closing parenthesis keeps the whole line as the field.
  // "$(open:" shows that an unclosed parenthesis does the same.
  const std::vector<split_case> cases = {
      {"TEXT:*:#:echo", "TEXT", "*:#:echo"},
      {"TEXT:  *hi*:#", "TEXT", "*hi*:#"},
      {"TEXT{ echo }", "TEXT", "{ echo }"},
      {"START  {", "START", "{"},
      {"$(a:b):rest", "$(a:b)", "rest"},
      {"$(f($1)){", "$(f($1))", "{"},
      {"$(a:b)x:rest", "$(a:b)x:rest", nullptr},
      {"$(open:", "$(open:", nullptr},
      {"ONLY", "ONLY", nullptr},
      {"EMPTY:", "EMPTY", nullptr},
  };
  for (const split_case& c : cases) {
    char field[EVENT_TEXT_SIZE];
    const char* rest = event_field_split(c.text, field, sizeof field);
    EXPECT_STREQ(c.field, field) << c.text;
    if (c.rest)
      EXPECT_STREQ(c.rest, rest ? rest : "(none)") << c.text;
    else
      EXPECT_EQ(nullptr, rest) << c.text;
  }
}

// Each row passes a user line, a nickname, an optional user@host, an optional named level and the
// strict flag, and says whether the line matches.
TEST_F(ScriptFilesTest, UserLinesMatchAddressesAndMasks) {
  struct user_case {
    const char* line;
    const char* address;
    const char* userhost;
    const char* named;
    int strict;
    bool matches;
  };
  // Lines starting with ";" or "rem", lines without a colon, and lines with an empty mask never
  // match. A named level matches only when it is in the comma list before the colon, with or
  // without "=".
  const std::vector<user_case> cases = {
      {"5:peer!*@*.example", "peer", "u@host.example", nullptr, 0, true},
      {"5:peer!*@*.example", "peer", "u@host.other", nullptr, 0, false},
      {"5:Peer", "peer", nullptr, nullptr, 0, true},
      {"5:peer!u@h comment here", "peer", "u@h", nullptr, 0, true},
      {"5:*!*@10.0.0.*", "x", "u@10.0.0.7", nullptr, 0, true},
      {"; 5:peer", "peer", nullptr, nullptr, 0, false},
      {"rem 5:peer", "peer", nullptr, nullptr, 0, false},
      {"5 peer", "peer", nullptr, nullptr, 0, false},
      {"5:", "peer", nullptr, nullptr, 0, false},
      {"op,=friend:peer!*@*", "peer", "u@h", "friend", 0, true},
      {"op,friend:peer!*@*", "peer", "u@h", "enemy", 0, false},
      {"friend:*", "anyone", nullptr, "friend", 0, true},
      // With a named level, two masks that overlap match.
      {"friend:*!*@*.example", "*", "*@host.example", "friend", 0, true},
      {"friend:*!*@10.0.0.*", "*", "*@host.example", "friend", 0, false},
      {"friend:*!*@*.example", "*", "*@*", "friend", 0, true},
      {"friend:*!*@*.example", "*", "*@*", "friend", 1, false},
  };
  for (const user_case& c : cases) {
    const char* field = user_line_match(c.line, c.address, c.userhost, c.named, c.strict, nullptr);
    EXPECT_EQ(c.matches, field != nullptr) << c.line << " / " << c.address;
  }
  // The level of a user: the first matching line of the users file.
  script_file_rec* users = static_cast<script_file_rec*>(calloc(1, sizeof(script_file_rec)));
  users->kind = SCRIPT_FILE_USERS;
  for (const char* text : {"; comment", "=7,friend:peer!*@*.example info", "3:peer"})
    users->lines = line_list_insert(users->lines, text, LINE_APPEND, 0);
  remote_files = users;
  char levels[EVENT_LEVELS_SIZE], mask[EVENT_MASK_SIZE];
  EXPECT_EQ(7, user_level_of("peer", "u@a.example", levels, mask, nullptr));
  EXPECT_STREQ("=7,friend", levels);
  EXPECT_STREQ("peer!*@*.example", mask);
  // Without a userhost the first line's host mask does not match, so "3:peer" gives 3.
  EXPECT_EQ(3, user_level_of("peer", nullptr, levels, mask, nullptr));
  // When no line matches the result is 1, and the levels text is "1".
  EXPECT_EQ(1, user_level_of("nobody", "u@h", levels, mask, nullptr));
  EXPECT_STREQ("1", levels);
}

// The same remote.ini is loaded once as the users file and once as the variables file, so it
// appears twice in the list.
TEST_F(ScriptFilesTest, LoadReplaceUnloadAndTheFileList) {
  std::string a = write("a.vrn", {"on 1:TEXT:*:#:echo a"});
  std::string b = write("b.vrn", {"on 1:TEXT:*:#:echo b"});
  ASSERT_NE(nullptr, script_file_load((folder + "remote.ini").c_str(), SCRIPT_FILE_USERS, 0));
  ASSERT_NE(nullptr, script_file_load((folder + "remote.ini").c_str(), SCRIPT_FILE_VARIABLES, 0));
  script_file_rec* first = script_file_load(a.c_str(), SCRIPT_FILE_SCRIPT, 0);
  ASSERT_NE(nullptr, script_file_load(b.c_str(), SCRIPT_FILE_SCRIPT, 0));
  ASSERT_NE(first, nullptr);
  // A nonzero editor position is set so the reload can show it is carried over.
  first->editor_top_line = 12;
  // Loading it again replaces it in its place with its editor state.
  write("a.vrn", {"on 1:TEXT:*:#:echo a again", "on 1:JOIN:#:echo j"});
  script_file_rec* again = script_file_load(a.c_str(), SCRIPT_FILE_SCRIPT, 0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(12, again->editor_top_line);
  // The reloaded record keeps the third place in the list, after the two remote.ini records.
  EXPECT_EQ(again, remote_files->next->next);
  // The index is rebuilt on reload, so the first TEXT node now holds the new line.
  EXPECT_STREQ("on 1:TEXT:*:#:echo a again", event_index_table[EVENT_CODE_TEXT]->line->text);
  // The name lookup ignores case and matches only files of the given kind.
  EXPECT_EQ(again, script_file_find("A.VRN", SCRIPT_FILE_SCRIPT));
  EXPECT_EQ(nullptr, script_file_find("a.vrn", SCRIPT_FILE_USERS));

  // Globals go to the variables file and are written with the list.
  var_set(nullptr, "%kept", "a value", nullptr, 0, VAR_SET, 0, 0, nullptr);
  // The list is written in list order as n0 to n3, with names relative to the program folder, and
  // the variables file gets a [variables] section holding the global.
  script_files_save_list(1);
  EXPECT_EQ("remote.ini", ini_get("rfiles", "n0"));
  EXPECT_EQ("remote.ini", ini_get("rfiles", "n1"));
  EXPECT_EQ("a.vrn", ini_get("rfiles", "n2"));
  EXPECT_EQ("b.vrn", ini_get("rfiles", "n3"));
  EXPECT_NE(std::string::npos, read(folder + "remote.ini").find("[variables]\nn0=%kept a value"));

  // Unloading rebuilds the index: b's line heads TEXT, and JOIN, which only a had, is empty.
  script_file_unload(again);
  EXPECT_STREQ("on 1:TEXT:*:#:echo b", event_index_table[EVENT_CODE_TEXT]->line->text);
  EXPECT_EQ(nullptr, event_index_table[EVENT_CODE_JOIN]);

  // A start-up load reads the list back: the variable is there again.
  script_files_save_list(0);
  script_files_load_all();
  EXPECT_EQ("a value", var("%kept"));
  ASSERT_NE(nullptr, script_file_find("b.vrn", SCRIPT_FILE_SCRIPT));
  EXPECT_EQ(nullptr, script_file_find("a.vrn", SCRIPT_FILE_SCRIPT));
}

// /load -pX and /save -pX take the popup kind from the letter after "p".
TEST_F(ScriptFilesTest, PopupFilesLoadAndSaveByKindLetter) {
  write("chan.ini", {"[cpopup]", "n0=Op:/mode # +o $1"});
  struct Case {
    const char* line;
    int ok;
  };
  // Only the letter c names a popup kind here. An unknown letter, a missing letter or a missing
  // file makes the command fail.
  const Case cases[] = {
      {"/load -pc chan.ini", 1},  {"/load -px chan.ini", 0},  {"/load -p chan.ini", 0},
      {"/load -pc missing.ini", 0}, {"/save -pq q.ini", 0}, {"/save -p chan2.ini", 0},
  };
  for (const Case& c : cases) {
    popup_files_free_all();
    // Before each failing save a kind 1 popup file is loaded, so only the kind letter can cause
    // the failure.
    if (c.ok == 0 && strstr(c.line, "save")) popup_file_load((folder + "chan.ini").c_str(), 1);
    int code = command_run_line(nullptr, c.line, nullptr, COMMAND_MODE_COMMAND, nullptr, nullptr);
    EXPECT_EQ(c.ok, code != COMMAND_FAILED) << c.line;
  }
  popup_files_free_all();
  ASSERT_NE(COMMAND_FAILED,
            command_run_line(nullptr, "/load -pc chan.ini", nullptr, COMMAND_MODE_COMMAND, nullptr, nullptr));
  // "-pc" loads into kind 1, and kind 0 stays empty.
  ASSERT_NE(nullptr, popup_file_lines(1));
  EXPECT_STREQ("Op:/mode # +o $1", popup_file_lines(1)->text);
  EXPECT_EQ(nullptr, popup_file_of_kind(0));
  // The [pfiles] list records the file under n1 by name only.
  EXPECT_EQ("chan.ini", ini_get("pfiles", "n1"));
  // Saving under a new name writes the lines there and the list follows.
  ASSERT_NE(COMMAND_FAILED,
            command_run_line(nullptr, "/save -pc copy.ini", nullptr, COMMAND_MODE_COMMAND, nullptr, nullptr));
  // Saving rewrites the popup in its section format and moves the n1 entry to the new name.
  EXPECT_EQ("[cpopup]\nn0=Op:/mode # +o $1\n", read(folder + "copy.ini"));
  EXPECT_EQ("copy.ini", ini_get("pfiles", "n1"));
  popup_files_free_all();
}

// first.vrn is listed at n2 and a missing file at n3. The missing file has no record, so later
// /load lines never see it.
TEST_F(ScriptFilesTest, StartRunsAtStartUpLoadThenStartForNewFiles) {
  write("first.vrn", {"on 1:LOAD:set %log %log first-load", "on 1:START:{",
                      "  set %log %log first-start", "}"});
  WritePrivateProfileStringA("rfiles", "n2", "first.vrn", ini_path);
  WritePrivateProfileStringA("rfiles", "n3", "missing.vrn", ini_path);
  // A start-up load runs START but not LOAD, so only "first-start" is logged.
  script_files_load_all();
  EXPECT_EQ("first-start", var("%log"));
  std::string second = write("second.vrn", {"on 1:START:set %log %log second-start",
                                            "on 1:LOAD:{ set %log %log second-load }"});
  ASSERT_NE(nullptr, script_file_load(second.c_str(), SCRIPT_FILE_SCRIPT, 0));
  // A newly loaded file runs LOAD, then START, once; first.vrn does not run again. Result:
  // "second-load second-start" after "first-start".
  script_init_events_run(EVENT_CODE_LOAD);
  EXPECT_EQ("first-start second-load second-start", var("%log"));
  // After the load the list is written again with second.vrn under n3.
  EXPECT_EQ("second.vrn", ini_get("rfiles", "n3"));
  // Nothing is pending any more.
  script_init_events_run(EVENT_CODE_LOAD);
  EXPECT_EQ("first-start second-load second-start", var("%log"));

  // With no script file listed an empty script.ini record stands in.
  WritePrivateProfileStringA("rfiles", nullptr, nullptr, ini_path);
  script_files_load_all();
  script_file_rec* only = script_file_first_of_kind(SCRIPT_FILE_SCRIPT);
  ASSERT_NE(nullptr, only);
  // The empty record is named script.ini in the program folder.
  EXPECT_EQ(folder + "script.ini", only->path);
}

// Paths stored relative to the program folder are returned in full, and a path outside it is kept
// as written.
TEST_F(ScriptFilesTest, EventSoundsKeepPathsShortInTheSettings) {
  WritePrivateProfileStringA("waves", "notice", "sounds\\ding.wav", ini_path);
  WritePrivateProfileStringA("waves", "flash", "c:\\elsewhere\\flash.wav", ini_path);
  event_sounds_load();
  char path[MAX_PATH];
  // The full path is returned and also copied into path.
  EXPECT_EQ(folder + "sounds\\ding.wav", event_sound_for(EVENT_SOUND_ID_NOTICE, path));
  EXPECT_EQ(folder + "sounds\\ding.wav", std::string(path));
  // A null buffer is accepted.
  EXPECT_STREQ("c:\\elsewhere\\flash.wav", event_sound_for(EVENT_SOUND_ID_FLASH, nullptr));
  // An unset sound gives an empty string and empties the buffer.
  EXPECT_STREQ("", event_sound_for(EVENT_SOUND_ID_QUERY, path));
  EXPECT_STREQ("", path);
  event_sound_set(EVENT_SOUND_ID_FLASH, "");
  event_sound_set(EVENT_SOUND_ID_INVITE, (folder + "invite.wav").c_str());
  // On save the program folder is cut from paths inside it, and the empty flash path leaves its
  // key empty.
  event_sounds_save();
  EXPECT_EQ("sounds\\ding.wav", ini_get("waves", "notice"));
  EXPECT_EQ("invite.wav", ini_get("waves", "invite"));
  EXPECT_EQ("", ini_get("waves", "flash"));
}

}  // namespace
