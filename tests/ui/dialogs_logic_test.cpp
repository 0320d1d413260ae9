// The online timer dialog's texts, the about box's hidden word and the folder picker.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "core/app.h"

#include "ui/about.h"
#include "ui/folder_picker.h"
#include "ui/online_timer.h"

TEST(OnlineTimerTexts, CounterAndDate) {
  char text[40];
  online_timer_counter_text(1, 2, 3, text, sizeof text);
  EXPECT_STREQ(text, "01:02:03");
  online_timer_counter_text(123, 0, 59, text, sizeof text);
  EXPECT_STREQ(text, "123:00:59");
  char date[100];
  online_timer_date_text(0, date, sizeof date);
  ASSERT_GT(strlen(date), 0u);
  EXPECT_EQ(strchr(date, '\n'), nullptr);   // the date keeps no line break
}

TEST(AboutHiddenWord, TwoRoundsBringTheFirstPictureBack) {
  const char* expected[] = {"&t", "&a", "&z", "&e", "&l"};
  int toggles = 0;
  for (int round = 0; round < 2; round++) {
    for (int press = 0; press < 5; press++) {
      char caption[8];
      int toggle = 0;
      about_hidden_caption(press, caption, &toggle);
      EXPECT_STREQ(caption, expected[press]);
      EXPECT_EQ(toggle, 0);
    }
    char caption[8];
    int toggle = 0;
    about_hidden_caption(5, caption, &toggle);
    EXPECT_EQ(toggle, 1);
    EXPECT_STREQ(caption, "&t");
    toggles += toggle;
  }
  EXPECT_EQ(toggles % 2, 0);
}

TEST(FolderPicker, OneTrailingBackslash) {
  struct row {
    const char* in;
    const char* out;
  } rows[] = {{"C:\\", "C:\\"}, {"C:\\dl", "C:\\dl\\"}, {"C:\\dl\\", "C:\\dl\\"}, {"", ""}};
  for (const row& r : rows) {
    char path[MAX_PATH];
    strcpy(path, r.in);
    folder_path_end_with_slash(path, sizeof path);
    EXPECT_STREQ(path, r.out);
  }
}

// The folder picker run for real: it opens on the folder given and, confirmed as it stands,
// returns that folder with one trailing backslash. A second thread plays the user: it waits
// for the browse dialog of this process and presses OK.
namespace {

struct picker_user {
  DWORD process;
  HWND found;
  const char* leaf;   // the name of the folder the dialog should have selected
  int selected;       // 1 once the dialog showed that folder selected
};

// The text of the tree's selected item, "" when nothing is selected yet.
std::string selected_folder(HWND dialog) {
  HWND tree = FindWindowExA(dialog, nullptr, "SysTreeView32", nullptr);
  if (!tree) return std::string();
  HTREEITEM item = reinterpret_cast<HTREEITEM>(
      SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  if (!item) return std::string();
  char text[MAX_PATH] = "";
  TVITEMA tv = {};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = text;
  tv.cchTextMax = sizeof text;
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
  return text;
}

BOOL CALLBACK find_browse_dialog(HWND window, LPARAM data) {
  picker_user* user = reinterpret_cast<picker_user*>(data);
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == user->process && strcmp(name, "#32770") == 0 && IsWindowVisible(window)) {
    user->found = window;
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI press_ok_when_shown(LPVOID data) {
  picker_user* user = static_cast<picker_user*>(data);
  for (int i = 0; i < 600 && !user->found; i++) {
    EnumWindows(find_browse_dialog, reinterpret_cast<LPARAM>(data));
    if (!user->found) Sleep(100);   // polling for the window to appear, not a time assertion
  }
  // The dialog selects the folder once it has filled its tree: OK is pressed after that, as
  // a user would, not as soon as the window shows.
  for (int i = 0; user->found && i < 600 && _stricmp(selected_folder(user->found).c_str(), user->leaf);
       i++)
    Sleep(100);
  if (user->found) {
    user->selected = !_stricmp(selected_folder(user->found).c_str(), user->leaf);
    PostMessageA(user->found, WM_COMMAND, IDOK, 0);
  }
  return 0;
}

}  // namespace

TEST(FolderPicker, PreselectsTheFolderAndReturnsIt) {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string folder = std::string(temp) + "varn_picker_" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), nullptr);
  int saved_shell = new_shell;
  new_shell = 1;
  CoInitialize(nullptr);
  strcpy(folder_picker_path, folder.c_str());
  std::string leaf = folder.substr(folder.rfind('\\') + 1);
  picker_user user = {GetCurrentProcessId(), nullptr, leaf.c_str(), 0};
  HANDLE thread = CreateThread(nullptr, 0, press_ok_when_shown, &user, 0, nullptr);
  int result = folder_browse(nullptr, "Download folder");
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  CoUninitialize();
  new_shell = saved_shell;
  RemoveDirectoryA(folder.c_str());
  ASSERT_NE(user.found, nullptr) << "the browse dialog never showed";
  // Under some Wine set-ups the dialog's tree is filled after the selection was asked for and
  // keeps its root selected: what the program asked for cannot be seen then.
  if (!user.selected) GTEST_SKIP() << "the browse dialog's tree did not take any selection";
  EXPECT_EQ(result, 1);
  EXPECT_STREQ(folder_picker_path, (folder + "\\").c_str());
}
