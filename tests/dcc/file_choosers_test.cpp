// The identifiers that ask the user for a file or a folder, run for real: a second thread
// plays the user of the dialog (it waits for the dialog of this process with the expected
// title, types a name or leaves it, and presses OK or Cancel).
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/app.h"
#include "core/util.h"
#include "script/command.h"
#include "script/identifier.h"

namespace {

struct dialog_user {
  std::string title;   // the dialog to wait for
  std::string typed;   // the file name typed before OK; "" presses Cancel
  HWND found = nullptr;
};

BOOL CALLBACK find_dialog(HWND window, LPARAM data) {
  dialog_user* user = reinterpret_cast<dialog_user*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char name[64] = "", title[256] = "";
  GetClassNameA(window, name, sizeof name);
  GetWindowTextA(window, title, sizeof title);
  if (process == GetCurrentProcessId() && !strcmp(name, "#32770") && IsWindowVisible(window) &&
      user->title == title) {
    user->found = window;
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI answer_dialog(LPVOID data) {
  dialog_user* user = static_cast<dialog_user*>(data);
  for (int i = 0; i < 600 && !user->found; i++) {
    EnumWindows(find_dialog, reinterpret_cast<LPARAM>(data));
    if (!user->found) Sleep(100);   // polling for the window to appear, not a time assertion
  }
  if (!user->found) return 0;
  if (user->typed.empty()) {
    PostMessageA(user->found, WM_COMMAND, IDCANCEL, 0);
    return 0;
  }
  // The name field of the file dialog (a combo box, or an edit in the older form).
  HWND field = GetDlgItem(user->found, 1148);
  if (!field) field = GetDlgItem(user->found, 1152);
  if (field) SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(user->typed.c_str()));
  PostMessageA(user->found, WM_COMMAND, IDOK, 0);
  return 0;
}

// The text evaluated as a line of the given source (0 typed, 1 from an event), with a user
// answering the dialog titled `title` when one is given. "FAILED: " and the error when the
// evaluation failed.
std::string evaluate(const std::string& text, int source_mode, dialog_user* user = nullptr) {
  HANDLE thread = user ? CreateThread(nullptr, 0, answer_dialog, user, 0, nullptr) : nullptr;
  error_text[0] = 0;
  int failed = 0;
  line_list* words = identifier_words_make(text.c_str(), &failed);
  char a[IDENTIFIER_BUFFER_SIZE] = "", b[IDENTIFIER_BUFFER_SIZE] = "", l[IDENTIFIER_BUFFER_SIZE] = "";
  identifier_run run = {};
  run.words = words;
  run.result = l;
  run.work_a = a;
  run.work_b = b;
  run.source_mode = source_mode;
  run.show = 1;
  int result;
  while ((result = identifier_evaluator(&run)) == -1) {
  }
  char out[IDENTIFIER_BUFFER_SIZE] = "";
  identifier_words_join(run.words, out, sizeof out);
  line_list_free(run.words);
  if (thread) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  return result == 1 ? std::string(out) : std::string("FAILED: ") + error_text;
}

class FileChooserTest : public ::testing::Test {
 protected:
  std::string folder, file;
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    folder = std::string(temp) + "varn_choosers_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    file = folder + "\\chosen.txt";
    FILE* f = fopen(file.c_str(), "w");
    if (f) {
      fputs("chosen\n", f);
      fclose(f);
    }
  }
  void TearDown() override {
    DeleteFileA(file.c_str());
    RemoveDirectoryA(folder.c_str());
  }
};

TEST_F(FileChooserTest, FilesChosenOrCancelled) {
  struct chooser_case {
    std::string text;        // what is evaluated
    std::string title;       // the dialog's title
    bool choose;             // the user types the file and presses OK, else Cancel
    std::string expected;    // the value, with FILE standing for the chosen path
  } cases[] = {
      {"$sfile(" + folder + "\\*.*,Pick one)", "Varn Pick one", true, "FILE"},
      {"$sfile(" + folder + "\\,Pick one,Take)", "Varn Pick one", false, ""},
      // The older forms: a quoted prompt of several words is one prompt.
      {"x $file=\"Pick a file\" y", "Varn Pick a file", true, "x FILE y"},
      {"x $hfile=Hidden y", "Varn Hidden", false, "x  y"},
      {"x $dir=\"Pick\" y", "Varn Pick", true, "x FILE y"},
  };
  for (const chooser_case& c : cases) {
    dialog_user user;
    user.title = c.title;
    if (c.choose) user.typed = file;
    std::string expected = c.expected;
    size_t at = expected.find("FILE");
    if (at != std::string::npos) expected.replace(at, 4, file);
    EXPECT_EQ(evaluate(c.text, 0, &user), expected) << c.text;
    EXPECT_NE(user.found, nullptr) << c.text;
  }
}

// A script that runs from an event cannot wait on the user: the older forms refuse.
TEST_F(FileChooserTest, NotFromAnEvent) {
  struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"$file", "FAILED: * $file: can't use in an event"},
      {"$hfile=\"two words\"", "FAILED: * $hfile: can't use in an event"},
      {"$dir", "FAILED: * $dir: can't use in an event"},
      {"$sdir=Folder", "FAILED: * $sdir: can't use in an event"},
  };
  for (const auto& c : cases) EXPECT_EQ(evaluate(c.text, 1), c.error) << c.text;
}

}  // namespace
