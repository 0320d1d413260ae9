// The file dialogs run for real: a second thread waits for the dialog of this process with
// the expected title, reads what it shows, and cancels it.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "ui/file_dialog.h"

namespace {

constexpr int FILTER_COMBO = 0x470;   // cmb1, the file type list of the common dialog

struct dialog_reader {
  std::string title;
  HWND found = nullptr;
  std::string filter;   // the file type shown when the dialog opened
};

BOOL CALLBACK find_dialog(HWND window, LPARAM data) {
  dialog_reader* reader = reinterpret_cast<dialog_reader*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char name[64] = "", title[256] = "";
  GetClassNameA(window, name, sizeof name);
  GetWindowTextA(window, title, sizeof title);
  if (process == GetCurrentProcessId() && !strcmp(name, "#32770") && IsWindowVisible(window) &&
      reader->title == title) {
    reader->found = window;
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI read_and_cancel(LPVOID data) {
  dialog_reader* reader = static_cast<dialog_reader*>(data);
  for (int i = 0; i < 600 && !reader->found; i++) {
    EnumWindows(find_dialog, reinterpret_cast<LPARAM>(data));
    if (!reader->found) Sleep(100);   // polling for the window to appear, not a time assertion
  }
  if (!reader->found) return 0;
  HWND combo = GetDlgItem(reader->found, FILTER_COMBO);
  char text[256] = "";
  LRESULT at = combo ? SendMessageA(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
  if (at != CB_ERR) SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
  reader->filter = text;
  PostMessageA(reader->found, WM_COMMAND, IDCANCEL, 0);
  return 0;
}

// Each kind opens on the file type its files have: the sounds on the sounds, the pictures on
// the pictures, every other kind on all files.
TEST(FileDialogKinds, EachKindShowsItsOwnFilesFirst) {
  struct {
    int kind;
    const char* title;
    const char* filter;
  } cases[] = {
      {FILE_DIALOG_OPEN, "Varn Open Kind", "All files (*.*)"},
      {FILE_DIALOG_SAVE, "Varn Save Kind", "All files (*.*)"},
      {FILE_DIALOG_SOUND, "Varn Sound Kind", "Sounds (*.wav,*.mid,*.mp3)"},
      {FILE_DIALOG_PICTURE, "Varn Picture Kind", "Pictures (*.bmp,*.png,*.jpg)"},
      {FILE_DIALOG_DCC_SEND, "Varn DCC Send", "All files (*.*)"},
  };
  for (const auto& c : cases) {
    dialog_reader reader;
    reader.title = c.title;
    HANDLE thread = CreateThread(nullptr, 0, read_and_cancel, &reader, 0, nullptr);
    int chosen = c.kind == FILE_DIALOG_DCC_SEND
                     ? file_dialog_dcc_send(nullptr, "bob", program_folder)
                     : file_dialog_open(nullptr, c.kind, c.title, 0, program_folder);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    EXPECT_EQ(chosen, 0) << c.title;
    ASSERT_NE(reader.found, nullptr) << c.title;
    EXPECT_EQ(reader.filter, c.filter) << c.title;
  }
}

}  // namespace
