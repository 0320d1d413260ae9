// The script editor's text handling: the brace check, text to lines and back, storing an
// edited text into a loaded file, and saving or re-reading the edited files.
#include <winsock2.h>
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
#include "remote/editor.h"
#include "remote/script_files.h"
#include "script/alias.h"

namespace {

// line_list_insert returns the list's head, and LINE_APPEND keeps the texts in vector order. An
// empty vector gives nullptr.
line_list* lines_of(const std::vector<std::string>& texts) {
  line_list* head = nullptr;
  for (const std::string& t : texts) head = line_list_insert(head, t.c_str(), LINE_APPEND, 0);
  return head;
}

std::vector<std::string> texts_of(const line_list* lines) {
  std::vector<std::string> out;
  for (const line_list* l = lines; l; l = l->next) out.push_back(l->text);
  return out;
}

TEST(EditorBraceTest, TheLineWhereTheImbalanceStarts) {
  struct Case {
    std::vector<std::string> lines;
    int line;
  } cases[] = {
      {{}, 0},
      {{"alias a {", "  echo a", "}"}, 0},
      {{"on 1:TEXT:*:#:{ if (a) { echo a } }"}, 0},
      // A block left open: the line that opened it.
      {{"alias a {", "  echo a", "}", "alias b {", "  echo b"}, 4},
      {{"alias a {", "  if (x) {", "  echo", "}"}, 1},
      // A "}" without its "{": its own line.
      {{"alias a {", "}", "  echo }", "alias b { }"}, 3},
      {{"}", "{"}, 1},
  };
  // Each list is freed after its case, so no case sees another's lines.
  for (const Case& c : cases) {
    line_list* lines = lines_of(c.lines);
    EXPECT_EQ(c.line, editor_brace_check(lines)) << (c.lines.empty() ? "" : c.lines[0]);
    line_list_free(lines);
  }
}

// "\r\n" and a lone "\n" both end a line, and a lone "\r" stays inside the line. A trailing break
// gives an empty last line. Lines are joined back with "\r\n", so "one\ntwo\r\n" comes back as
// "one\r\ntwo\r\n".
TEST(EditorTextTest, TextAndLinesRoundTrip) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
    const char* back;  // the text the lines give back
  } cases[] = {
      {"", {}, ""},
      {"one", {"one"}, "one"},
      {"one\r\ntwo", {"one", "two"}, "one\r\ntwo"},
      {"one\ntwo\r\n", {"one", "two", ""}, "one\r\ntwo\r\n"},
      {"\r\n\r\nx", {"", "", "x"}, "\r\n\r\nx"},
      {"a\rb", {"a\rb"}, "a\rb"},
  };
  for (const Case& c : cases) {
    // failed starts at 1, so the check proves the call itself set it to 0.
    int failed = 1;
    line_list* lines = editor_text_to_lines(c.text, &failed);
    EXPECT_EQ(0, failed);
    EXPECT_EQ(c.lines, texts_of(lines)) << c.text;
    // The joined text belongs to the caller and is freed below.
    char* back = editor_lines_to_text(lines);
    ASSERT_NE(nullptr, back);
    EXPECT_STREQ(c.back, back);
    free(back);
    line_list_free(lines);
  }
}

// The part past LINE_TEXT_MAX is dropped rather than made into a line of its own, so "next" is
// still the second of only two lines.
TEST(EditorTextTest, ALongLineIsCutAtTheLongestLineText) {
  std::string text(LINE_TEXT_MAX + 50, 'x');
  text += "\r\nnext";
  line_list* lines = editor_text_to_lines(text.c_str());
  std::vector<std::string> got = texts_of(lines);
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ((size_t)LINE_TEXT_MAX, got[0].size());
  EXPECT_EQ("next", got[1]);
  line_list_free(lines);
}

// The result is an offset into the whole text, not into the part after from. For example, "return
// a\r\nreturn b" searched from 1 skips the first match at 0 and finds the second at 8 + 2 = 10. An
// empty needle, a start at or past the end, or a needle longer than the text all give -1.
TEST(EditorFindTest, CaseIsIgnoredFromTheGivenOffset) {
  struct Case {
    const char* text;
    int from;
    const char* what;
    int at;
  } cases[] = {
      {"alias a RETURN x", 0, "return", 8},
      {"return a\r\nreturn b", 1, "Return", 10},
      {"return", 6, "return", -1},
      {"abc", 0, "abcd", -1},
      {"abc", 0, "", -1},
      {"abc", 9, "a", -1},
      {"x\xe9y", 0, "\xe9Y", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.at, editor_find_in(c.text, c.from, c.what)) << c.text << " / " << c.what;
}

// The second field carries the weight's hundreds plus the height: 712 is weight 700 and height 12.
// A bare height, such as "12", keeps weight 400. A height of 0 or below falls back to 12. The name
// Terminal is replaced by Courier New, as an empty value is. Here a third field of 300 leaves the
// charset at 1. Formatting writes name,weight+height,charset, so Mono with weight 400 and height 9
// gives "Mono,409,1".
TEST(EditorFontTest, TheSettingsValueGivesNameHeightWeightAndCharset) {
  struct Case {
    const char* value;
    const char* name;
    int height, weight, charset;
    const char* back;
  } cases[] = {
      {"Courier New,12", "Courier New", 12, 400, 1, "Courier New,412,1"},
      {"Lucida Console,712,0", "Lucida Console", 12, 700, 0, "Lucida Console,712,0"},
      {"Fixedsys,0,1", "Fixedsys", 12, 400, 1, "Fixedsys,412,1"},
      {"Fixedsys,-5", "Fixedsys", 12, 400, 1, "Fixedsys,412,1"},
      {"Terminal", "Courier New", 12, 400, 1, "Courier New,412,1"},
      {"", "Courier New", 12, 400, 1, "Courier New,412,1"},
      {"Mono,9,300", "Mono", 9, 400, 1, "Mono,409,1"},
  };
  for (const Case& c : cases) {
    editor_font_rec font;
    editor_font_parse(c.value, &font);
    EXPECT_STREQ(c.name, font.name) << c.value;
    EXPECT_EQ(c.height, font.height) << c.value;
    EXPECT_EQ(c.weight, font.weight) << c.value;
    EXPECT_EQ(c.charset, font.charset) << c.value;
    char back[96];
    editor_font_format(&font, back, sizeof back);
    EXPECT_STREQ(c.back, back) << c.value;
  }
}

// Files in a temporary program folder with a settings file of their own.
class EditorFilesTest : public ::testing::Test {
 protected:
  std::string folder;
  char saved_program_folder[MAX_PATH];
  char saved_ini_path[MAX_PATH];

  // GetTempFileNameA creates a file with a unique name. It is deleted so that a folder of that
  // name can take its place.
  void SetUp() override {
    char temp[MAX_PATH], name[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    GetTempFileNameA(temp, "ve", 0, name);
    DeleteFileA(name);
    CreateDirectoryA(name, nullptr);
    folder = std::string(name) + "\\";
    for (char& c : folder) c = (char)tolower((unsigned char)c);
    // program_folder and ini_path are globals shared with the code under test. They are saved
    // whole and restored in TearDown.
    memcpy(saved_program_folder, program_folder, MAX_PATH);
    memcpy(saved_ini_path, ini_path, MAX_PATH);
    str_copy(program_folder, folder.c_str(), MAX_PATH);
    str_copy(ini_path, (folder + "varn.ini").c_str(), MAX_PATH);
    WritePrivateProfileStringA("warn", "script", "off", ini_path);
    // Files left loaded by earlier tests are dropped, so each case starts with none.
    script_files_free_all();
    alias_files_free_all();
  }
  void TearDown() override {
    script_files_free_all();
    alias_files_free_all();
    // With all three arguments null, this flushes the cached profile writes for the settings file
    // before that file is deleted below.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini_path);
    memcpy(program_folder, saved_program_folder, MAX_PATH);
    memcpy(ini_path, saved_ini_path, MAX_PATH);
    // Only plain files are deleted, because RemoveDirectoryA succeeds only on an empty folder.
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
  // The file is written in binary mode, so each line ends in exactly "\r\n" with no translation.
  std::string write(const char* name, const std::vector<std::string>& lines) {
    std::string path = folder + name;
    std::ofstream out(path, std::ios::binary);
    for (const std::string& l : lines) out << l << "\r\n";
    return path;
  }
  std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// A text equal to the loaded lines returns 1 and sets neither edited nor unsaved.
TEST_F(EditorFilesTest, AnUnchangedTextLeavesTheFileAlone) {
  std::string path = write("a.vrn", {"on 1:TEXT:*:#:echo a"});
  script_file_rec* file = script_file_load(path.c_str(), SCRIPT_FILE_SCRIPT, 0);
  ASSERT_NE(nullptr, file);
  EXPECT_EQ(1, editor_store_text(file, EDITOR_VIEW_REMOTE, "on 1:TEXT:*:#:echo a"));
  EXPECT_EQ(0, file->edited);
  EXPECT_EQ(0, file->unsaved);
}

// A changed text returns 0. Its lines are classified again, so the second line is tagged as an ON
// line and the new alias is found under this file.
TEST_F(EditorFilesTest, AChangedScriptIsClassifiedAgainAndCancelReadsTheDiskBack) {
  std::string path = write("a.vrn", {"on 1:TEXT:*:#:echo a"});
  std::string disk = read(path);
  script_file_rec* file = script_file_load(path.c_str(), SCRIPT_FILE_SCRIPT, 0);
  ASSERT_NE(nullptr, file);
  EXPECT_EQ(0, editor_store_text(file, EDITOR_VIEW_REMOTE,
                                 "alias probe return new\r\non 1:JOIN:#:echo b"));
  EXPECT_EQ(1, file->edited);
  EXPECT_EQ(1, file->unsaved);
  EXPECT_EQ(std::vector<std::string>({"alias probe return new", "on 1:JOIN:#:echo b"}),
            texts_of(file->lines));
  EXPECT_EQ(SCRIPT_KIND_ON, file->lines->next->tag);
  EXPECT_NE(nullptr, alias_find("probe", nullptr, file));

  // editor_reload_edited rereads every edited file from disk without writing to it. It restores
  // the old lines, clears both flags and drops the alias that was only in the edit.
  editor_reload_edited();
  EXPECT_EQ(disk, read(path));
  EXPECT_EQ(std::vector<std::string>({"on 1:TEXT:*:#:echo a"}), texts_of(file->lines));
  EXPECT_EQ(0, file->edited);
  EXPECT_EQ(0, file->unsaved);
  EXPECT_EQ(nullptr, alias_find("probe", nullptr, file));
}

// Only a.vrn and aliases.ini are stored as edited. b.vrn must come through byte for byte.
TEST_F(EditorFilesTest, SavingWritesTheChangedFilesOnly) {
  std::string a = write("a.vrn", {"on 1:TEXT:*:#:echo a"});
  std::string b = write("b.vrn", {"on 1:TEXT:*:#:echo b"});
  std::string aliases = write("aliases.ini", {"[aliases]", "n0=old return old"});
  script_file_rec* fa = script_file_load(a.c_str(), SCRIPT_FILE_SCRIPT, 0);
  script_file_rec* fb = script_file_load(b.c_str(), SCRIPT_FILE_SCRIPT, 0);
  script_file_rec* fl = alias_file_load(aliases.c_str());
  ASSERT_TRUE(fa && fb && fl);
  std::string b_disk = read(b);
  EXPECT_EQ(0, editor_store_text(fa, EDITOR_VIEW_REMOTE, "on 1:TEXT:*:#:echo changed"));
  // Storing into the aliases file swaps the alias index at once: "new" is found and "old" is gone
  // before anything is saved.
  EXPECT_EQ(0, editor_store_text(fl, EDITOR_VIEW_ALIASES, "new return new"));
  EXPECT_NE(nullptr, alias_find("new", nullptr, nullptr));
  EXPECT_EQ(nullptr, alias_find("old", nullptr, nullptr));

  // Saving returns 1 and clears edited and unsaved on both written files.
  EXPECT_EQ(1, editor_save_changed());
  EXPECT_NE(std::string::npos, read(a).find("echo changed"));
  EXPECT_EQ(b_disk, read(b));
  EXPECT_NE(std::string::npos, read(aliases).find("new return new"));
  EXPECT_EQ(0, fa->unsaved + fa->edited + fl->unsaved + fl->edited);

  // Nothing is edited any more: a later cancel keeps the saved lines.
  editor_reload_edited();
  EXPECT_EQ(std::vector<std::string>({"on 1:TEXT:*:#:echo changed"}), texts_of(fa->lines));
}

}  // namespace

// The editor's menu bar, made in this process: the File menu lists the files of the view
// shown with the current one checked, a file chosen from it becomes the one shown, and the
// Aliases view's View menu holds one submenu per first letter of the shown file's aliases.
#include "../remote/script_fixture.h"
#include "remote/popup_files.h"
#include "resource.h"

namespace {

// aliases is set only by the test that builds its own alias file, and TearDown frees it.
class EditorMenuTest : public ScriptFixture {
 protected:
  script_file_rec* aliases = nullptr;
  void TearDown() override {
    // A dialog left open would still point at the files freed below, so it is cancelled first.
    if (editor_dialog) SendMessageA(editor_dialog, WM_COMMAND, IDCANCEL, 0);
    if (aliases) {
      // alias_files is cleared before the file is freed, and the index is rebuilt over no files,
      // so no entry is left pointing at freed lines.
      alias_files = nullptr;
      line_list_free(aliases->lines);
      free(aliases);
      alias_index_build();
    }
    ScriptFixture::TearDown();
  }

  // Each pair holds the text and checked state of one item, counted by position from from to the
  // end of the menu.
  static std::vector<std::pair<std::string, bool>> items(HMENU menu, int from = 0) {
    std::vector<std::pair<std::string, bool>> out;
    for (int i = from; i < GetMenuItemCount(menu); i++) {
      char text[256] = "";
      GetMenuStringA(menu, (UINT)i, text, sizeof text, MF_BYPOSITION);
      out.emplace_back(text, (GetMenuState(menu, (UINT)i, MF_BYPOSITION) & MF_CHECKED) != 0);
    }
    return out;
  }
  static HMENU file_menu() { return GetSubMenu(GetMenu(editor_dialog), 0); }
  // The file list starts two items after the Cancel item, past the separator. Without a Cancel
  // item the whole menu is read.
  static std::vector<std::pair<std::string, bool>> files() {
    // The fixed items end at the separator before the list.
    HMENU menu = file_menu();
    int from = 0;
    for (int i = 0; i < GetMenuItemCount(menu); i++)
      if (GetMenuItemID(menu, i) == IDCANCEL) from = i + 2;
    return items(menu, from);
  }
};

TEST_F(EditorMenuTest, TheFileMenuListsTheViewsFilesAndChoosingOneShowsIt) {
  script({"alias one return 1"}, "first.vrn");
  script({"alias two return 2"}, "second.vrn");
  editor_open(EDITOR_VIEW_REMOTE);
  ASSERT_NE(editor_dialog, nullptr);
  using row = std::pair<std::string, bool>;
  EXPECT_EQ(files(), (std::vector<row>{{"&1 first.vrn", true}, {"&2 second.vrn", false}}));
  // IDM_EDITOR_FILE_FIRST plus an index chooses the file at that place in the list; here + 1
  // chooses the second file.
  SendMessageA(editor_dialog, WM_COMMAND, IDM_EDITOR_FILE_FIRST + 1, 0);
  EXPECT_EQ(files(), (std::vector<row>{{"&1 first.vrn", false}, {"&2 second.vrn", true}}));
  char text[64] = "";
  GetDlgItemTextA(editor_dialog, EDITOR_TEXT_ID, text, sizeof text);
  EXPECT_STREQ(text, "alias two return 2");
  // A command from the accelerators (code 1) is taken as from the menu.
  SendMessageA(editor_dialog, WM_COMMAND, MAKEWPARAM(IDM_EDITOR_FILE_FIRST, 1), 0);
  EXPECT_EQ(files(), (std::vector<row>{{"&1 first.vrn", true}, {"&2 second.vrn", false}}));
  // The Users view has no file here: its list says so and Save is greyed.
  editor_open(EDITOR_VIEW_USERS);
  // The Users view has no file loaded here, so its list holds just the "[empty]" item.
  EXPECT_EQ(files(), (std::vector<row>{{"[empty]", false}}));
  EXPECT_TRUE(GetMenuState(file_menu(), IDM_EDITOR_SAVE, MF_BYCOMMAND) & MF_GRAYED);
}

// The file is built by hand so that its path and line order are exact. A leading "/" is dropped
// from "/beta", the line inside alpha's block is not listed, blank and ";" lines are skipped, and
// "9lives" goes under "#".
TEST_F(EditorMenuTest, TheAliasesViewMenuJumpsToEachAliasByItsFirstLetter) {
  aliases = static_cast<script_file_rec*>(calloc(1, sizeof(script_file_rec)));
  str_copy(aliases->path, "c:\\scripts\\aliases.ini", sizeof aliases->path);
  for (const char* line : {"/beta return b", "alpha {", "  inner return no", "}", "",
                           "; a comment", "apple return a", "9lives return 9"})
    aliases->lines = line_list_insert(aliases->lines, line, LINE_APPEND, 0);
  alias_files = aliases;
  alias_index_build();
  editor_open(EDITOR_VIEW_ALIASES);
  ASSERT_NE(editor_dialog, nullptr);
  HMENU view = GetSubMenu(GetMenu(editor_dialog), 2);
  using row = std::pair<std::string, bool>;
  // The letter submenus come in the order "#", A, B, and "alpha" and "apple" share A.
  EXPECT_EQ(items(view), (std::vector<row>{{"#", false}, {"A", false}, {"B", false}}));
  EXPECT_EQ(items(GetSubMenu(view, 1)), (std::vector<row>{{"alpha", false}, {"apple", false}}));
  // "apple" is line 7: choosing it puts the caret there.
  UINT apple = GetMenuItemID(GetSubMenu(view, 1), 1);
  SendMessageA(editor_dialog, WM_COMMAND, apple, 0);
  HWND edit = GetDlgItem(editor_dialog, EDITOR_TEXT_ID);
  DWORD start = 0, end = 0;
  SendMessageA(edit, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
  EXPECT_EQ(SendMessageA(edit, EM_LINEFROMCHAR, start, 0), 6);
}

// The Popups view: the View menu offers the kinds with the shown one checked, and a menu
// after it holds the popup menu being edited, built from its lines.
TEST_F(EditorMenuTest, ThePopupsViewShowsItsKindsAndTheMenuBeingEdited) {
  char folder[MAX_PATH], path[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  // The process id in the name keeps concurrent runs from sharing the file.
  snprintf(path, sizeof path, "%svarn_editor_popups_%lu.ini", folder, GetCurrentProcessId());
  {
    std::ofstream out(path, std::ios::binary);
    out << "[cpopup]\r\nn0=First:echo 1\r\nn1=Second:echo 2\r\n";
  }
  // Each nN=Label:command line becomes a menu item named by the text before the colon.
  ASSERT_TRUE(popup_file_load(path, 1));
  editor_open(EDITOR_VIEW_POPUPS);
  ASSERT_NE(editor_dialog, nullptr);
  // IDM_EDITOR_POPUP_KIND plus an index chooses a kind: + 1 is Channel, the second in the list.
  SendMessageA(editor_dialog, WM_COMMAND, IDM_EDITOR_POPUP_KIND + 1, 0);
  HMENU bar = GetMenu(editor_dialog);
  using row = std::pair<std::string, bool>;
  EXPECT_EQ(items(GetSubMenu(bar, 2)),
            (std::vector<row>{{"Status", false}, {"Channel", true}, {"Query/Chat", false},
                              {"Nick List", false}, {"Menu Bar", false}}));
  char title[64] = "";
  GetMenuStringA(bar, 3, title, sizeof title, MF_BYPOSITION);
  EXPECT_STREQ(title, "Channel");
  EXPECT_EQ(items(GetSubMenu(bar, 3)), (std::vector<row>{{"First", false}, {"Second", false}}));
  // Another view has no such menu.
  editor_open(EDITOR_VIEW_REMOTE);
  GetMenuStringA(bar, 3, title, sizeof title, MF_BYPOSITION);
  EXPECT_STREQ(title, "&Help");
  SendMessageA(editor_dialog, WM_COMMAND, IDCANCEL, 0);
  // The popups are unloaded only after the dialog is closed, and then the temporary file is
  // deleted.
  popup_file_unload(1);
  DeleteFileA(path);
}

}  // namespace

// With the option on, the dialog has no owner and carries WS_EX_APPWINDOW; with it off, the frame
// in main_window owns it. main_window and the option are saved and restored at the end.
TEST_F(EditorMenuTest, TheEditorDialogCheckMakesItADesktopWindowOfItsOwn) {
  HWND frame = CreateWindowExA(0, "STATIC", "frame", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(frame, nullptr);
  HWND saved_frame = main_window;
  main_window = frame;
  int saved_option = option_get(OPT_EDITOR_DESKTOP);
  auto app_window = [] { return (GetWindowLongPtrA(editor_dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW) != 0; };
  option_set(OPT_EDITOR_DESKTOP, 1);
  editor_open(EDITOR_VIEW_REMOTE);
  ASSERT_NE(editor_dialog, nullptr);
  EXPECT_EQ(GetWindow(editor_dialog, GW_OWNER), nullptr);
  EXPECT_TRUE(app_window());
  // Cleared while the editor is open, it belongs to the frame again at once.
  option_set(OPT_EDITOR_DESKTOP, 0);
  // editor_desktop_apply changes the open dialog's owner and style in place, and the dialog stays
  // visible.
  editor_desktop_apply();
  EXPECT_EQ(GetWindow(editor_dialog, GW_OWNER), frame);
  EXPECT_FALSE(app_window());
  EXPECT_TRUE(IsWindowVisible(editor_dialog));
  SendMessageA(editor_dialog, WM_COMMAND, IDCANCEL, 0);
  // Cancel destroys the dialog and sets editor_dialog back to null.
  ASSERT_EQ(editor_dialog, nullptr);
  // Opened with the check off, the frame owns it from the start.
  editor_open(EDITOR_VIEW_REMOTE);
  ASSERT_NE(editor_dialog, nullptr);
  EXPECT_EQ(GetWindow(editor_dialog, GW_OWNER), frame);
  EXPECT_FALSE(app_window());
  SendMessageA(editor_dialog, WM_COMMAND, IDCANCEL, 0);
  option_set(OPT_EDITOR_DESKTOP, saved_option);
  main_window = saved_frame;
  DestroyWindow(frame);
}
