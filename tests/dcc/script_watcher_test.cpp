// The script-file watcher: the reload command of each kind of file, and a loaded file
// changed on disk that the worker notices and the frame offers to reload, once.
#include "../remote/script_fixture.h"

#include <atomic>
#include <string>
#include <thread>

#include "core/ids.h"
#include "dcc/script_watcher.h"
#include "remote/popup_files.h"
#include "script/alias.h"

namespace {

TEST(ScriptWatcherCommand, EachKindOfFileHasItsReloadLine) {
  struct command_case {
    int list;
    int kind;
    int with_init;
    const char* expected;
  };
  const command_case cases[] = {
      {SCRIPT_LIST_ALIASES, 0, 1, "/!.load -a $1-"},
      {SCRIPT_LIST_ALIASES, 0, 0, "/!.reload -a $1-"},
      {SCRIPT_LIST_POPUPS, 0, 1, "/!.load -ps $1-"},
      {SCRIPT_LIST_POPUPS, 1, 0, "/!.reload -pc $1-"},
      {SCRIPT_LIST_POPUPS, 2, 0, "/!.reload -pq $1-"},
      {SCRIPT_LIST_POPUPS, 3, 1, "/!.load -pn $1-"},
      {SCRIPT_LIST_POPUPS, 4, 1, "/!.load -pm $1-"},
      {SCRIPT_LIST_POPUPS, 9, 1, ""},
      {SCRIPT_LIST_REMOTE, 0, 1, "/!.load -ru $1-"},
      {SCRIPT_LIST_REMOTE, 1, 0, "/!.reload -rv $1-"},
      {SCRIPT_LIST_REMOTE, 2, 1, "/!.load -rs $1-"},
  };
  for (const command_case& c : cases) {
    script_file_rec file = {};
    file.kind = c.kind;
    EXPECT_EQ(c.expected, script_reload_command(c.list, &file, c.with_init))
        << c.list << " " << c.kind;
  }
}

class ScriptWatcher : public ScriptFixture {
 protected:
  std::string folder;
  std::string path;

  void SetUp() override {
    ScriptFixture::SetUp();
    folder = std::string(reserved) + ".dir\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    path = folder + "watched $x.als";
    write("first echo one\n");
  }
  void TearDown() override {
    script_watch_stop();
    alias_files_free_all();
    popup_files_free_all();
    DeleteFileA(path.c_str());
    DeleteFileA((folder + "popups.ini").c_str());
    DeleteFileA((folder + "probe.txt").c_str());
    RemoveDirectoryA(folder.c_str());
    ScriptFixture::TearDown();
  }
  void write(const char* text) { write_to(path, text); }
  void write_to(const std::string& file, const char* text) {
    FILE* f = fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs(text, f);
    fclose(f);
  }
  // Waits for the worker's message to the frame (it comes when the folder changes).
  bool changed_message() {
    DWORD start = GetTickCount();
    MSG msg;
    while (GetTickCount() - start < 60000) {
      if (PeekMessageA(&msg, main_window, WM_SCRIPT_CHANGED, WM_SCRIPT_CHANGED, PM_REMOVE))
        return true;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_POSTMESSAGE);
    }
    return false;
  }
  // The worker watches the folder once its thread has begun: a file that is not a script is
  // written until the worker reports the folder changed, so that no change of the test's
  // comes before the watch. The reports are taken off the queue.
  bool watching() {
    std::string probe = folder + "probe.txt";
    MSG msg;
    for (int i = 0; i < 600; i++) {
      FILE* f = fopen(probe.c_str(), "wb");
      if (!f) return false;
      fprintf(f, "%d", i);
      fclose(f);
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_POSTMESSAGE);
      if (PeekMessageA(&msg, main_window, WM_SCRIPT_CHANGED, WM_SCRIPT_CHANGED, PM_REMOVE)) {
        while (PeekMessageA(&msg, main_window, WM_SCRIPT_CHANGED, WM_SCRIPT_CHANGED, PM_REMOVE)) {
        }
        return true;
      }
    }
    return false;
  }
};

// Answers the "Varn File has changed" dialog from another thread, as a user would: keeps
// its text, ticks "Allow Initialization" when asked to and presses Yes or No.
struct dialog_answerer {
  std::atomic<bool> stop{false};
  std::atomic<int> shown{0};
  std::string text;
  std::thread thread;

  void start(int button, bool allow_init) {
    thread = std::thread([this, button, allow_init] {
      while (!stop) {
        HWND dialog = FindWindowA(nullptr, "Varn File has changed");
        if (dialog && IsWindowVisible(dialog)) {
          char buffer[1024] = "";
          GetDlgItemTextA(dialog, SCRIPT_CHANGED_TEXT, buffer, sizeof buffer);
          text = buffer;
          if (allow_init)
            SendDlgItemMessageA(dialog, SCRIPT_CHANGED_ALLOW_INIT, BM_SETCHECK, BST_CHECKED, 0);
          shown++;
          SendMessageA(dialog, WM_COMMAND, button, 0);
          while (IsWindow(dialog) && !stop) Sleep(10);
        }
        Sleep(10);
      }
    });
  }
  void finish() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
};

TEST_F(ScriptWatcher, AChangedFileIsOfferedOnceAndReloaded) {
  script_file_rec* file = alias_file_load(path.c_str());
  ASSERT_NE(file, nullptr);
  script_watch_start();
  ASSERT_TRUE(script_watch_running());
  ASSERT_TRUE(watching());
  // Nothing changed: nothing is offered.
  dialog_answerer none;
  none.start(IDNO, false);
  script_changed_check();
  none.finish();
  EXPECT_EQ(0, none.shown);

  write("first echo one\nsecond echo two\n");
  ASSERT_TRUE(changed_message());
  dialog_answerer yes;
  yes.start(IDYES, false);
  script_changed_check();
  yes.finish();
  EXPECT_EQ(1, yes.shown);
  EXPECT_EQ("File '" + std::string(alias_files->path) + "' has changed, reload from disk?",
            yes.text);
  // The file was read again ("$x" in its name was taken as it stands).
  ASSERT_NE(alias_files, nullptr);
  EXPECT_EQ(2, line_list_count(alias_files->lines));

  // The same change is not offered again, however many notifications it made.
  dialog_answerer again;
  again.start(IDNO, false);
  script_changed_check();
  script_changed_check();
  again.finish();
  EXPECT_EQ(0, again.shown);

  // No reloads nothing, and the change is not offered again either.
  write("only echo one\n");
  ASSERT_TRUE(changed_message());
  dialog_answerer no;
  no.start(IDNO, false);
  script_changed_check();
  script_changed_check();
  no.finish();
  EXPECT_EQ(1, no.shown);
  EXPECT_EQ(2, line_list_count(alias_files->lines));
}

// Counts the dialogs of one check answered with a button.
int dialogs_of_a_check(int button) {
  dialog_answerer answerer;
  answerer.start(button, false);
  script_changed_check();
  answerer.finish();
  return answerer.shown;
}

TEST_F(ScriptWatcher, AFileOfSeveralKindsIsOfferedOnceAndTheProgramsOwnSaveNotAtAll) {
  // One popup file holds the menus of every kind.
  std::string popups = folder + "popups.ini";
  write_to(popups, "[mpopup]\r\nn0=Status:echo s\r\n[bpopup]\r\nn0=Bar:echo b\r\n");
  for (int kind = 0; kind < 5; kind++) ASSERT_NE(popup_file_load(popups.c_str(), kind), nullptr);
  script_watch_start();
  ASSERT_TRUE(watching());

  // The program writes the menu bar's section: the other kinds' records take the new time
  // without a question.
  ASSERT_EQ(1, popup_file_save(nullptr, 4));
  ASSERT_TRUE(changed_message());
  EXPECT_EQ(0, dialogs_of_a_check(IDNO));

  // Another program changes it: one question, and Yes reloads every kind from it.
  write_to(popups, "[mpopup]\r\nn0=Status:echo s\r\n[bpopup]\r\nn0=Changed:echo c\r\n");
  ASSERT_TRUE(changed_message());
  EXPECT_EQ(1, dialogs_of_a_check(IDYES));
  ASSERT_NE(popup_file_lines(4), nullptr);
  EXPECT_STREQ("Changed:echo c", popup_file_lines(4)->text);
  ASSERT_NE(popup_file_lines(0), nullptr);
  EXPECT_STREQ("Status:echo s", popup_file_lines(0)->text);
  for (int kind = 0; kind < 5; kind++) EXPECT_NE(popup_file_of_kind(kind), nullptr) << kind;
  EXPECT_EQ(0, dialogs_of_a_check(IDNO));
}

TEST_F(ScriptWatcher, AFileChangedBeforeTheWatchBeganIsOfferedWhenItBegins) {
  ASSERT_NE(alias_file_load(path.c_str()), nullptr);
  write("first echo one\nsecond echo two\nthird echo three\n");
  // No notification will come for that change: the worker's start looks once.
  script_watch_start();
  ASSERT_TRUE(changed_message());
  EXPECT_EQ(1, dialogs_of_a_check(IDYES));
  ASSERT_NE(alias_files, nullptr);
  EXPECT_EQ(3, line_list_count(alias_files->lines));
}

TEST_F(ScriptWatcher, AWorkerForTheSameFoldersIsKeptAndAStoppedOneRestarts) {
  ASSERT_NE(alias_file_load(path.c_str()), nullptr);
  script_watch_start();
  ASSERT_TRUE(script_watch_running());
  script_watch_check();
  EXPECT_TRUE(script_watch_running());
  script_watch_stop();
  EXPECT_FALSE(script_watch_running());
  script_watch_check();
  EXPECT_TRUE(script_watch_running());
  // No loaded file left: no folder to watch, no worker.
  alias_files_free_all();
  script_files_free_all();
  script_watch_check();
  EXPECT_FALSE(script_watch_running());
}

}  // namespace
