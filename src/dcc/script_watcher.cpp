#include "dcc/script_watcher.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/ids.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/dialog.h"
#include "core/script_file.h"
#include "script/command.h"

namespace {

// What one worker owns: its own copy of the folders and its own handle of the stop event,
// so that the program may forget both while the worker is still ending.
struct watch_job {
  std::vector<std::string> folders;
  HANDLE stop;
  HWND frame;
  volatile LONG* stopped;
};

std::vector<std::string> running_folders;  // the folders of the running worker
HANDLE stop_event = nullptr;               // signalled to end the running worker
HANDLE worker = nullptr;
volatile LONG worker_stopped = 0;          // set by a worker that ended on its own
bool dialog_open = false;

// The folder of a path, with its trailing backslash; "" when it has none.
std::string folder_of(const char* path) {
  const char* last = strrchr(path, '\\');
  const char* slash = strrchr(path, '/');
  if (slash && (!last || slash > last)) last = slash;
  return last ? std::string(path, static_cast<size_t>(last - path) + 1) : std::string();
}

// The distinct folders (compared without regard to case) of the loaded alias, popup and
// remote files, in that order.
std::vector<std::string> folders_of_loaded_files() {
  std::vector<std::string> folders;
  for (script_file_rec* list : {alias_files, popup_files, remote_files}) {
    for (script_file_rec* f = list; f; f = f->next) {
      std::string folder = folder_of(f->path);
      if (folder.empty()) continue;
      bool known = false;
      for (const std::string& seen : folders) known = known || !_stricmp(seen.c_str(), folder.c_str());
      if (!known) folders.push_back(folder);
    }
  }
  return folders;
}

bool same_folders(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (_stricmp(a[i].c_str(), b[i].c_str())) return false;
  return true;
}

}  // namespace

DWORD WINAPI script_watch_thread(void* arg) {
  watch_job* job = static_cast<watch_job*>(arg);
  HANDLE handles[SCRIPT_WATCH_HANDLES];
  handles[0] = job->stop;
  DWORD count = 1;
  for (const std::string& folder : job->folders) {
    if (count >= SCRIPT_WATCH_HANDLES - 1) break;  // the stop event and 48 folders
    HANDLE change = FindFirstChangeNotificationA(
        folder.c_str(), FALSE,
        FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
    if (change != INVALID_HANDLE_VALUE) handles[count++] = change;
  }
  // A file changed between its load and this watch gave no notification: the frame compares
  // the times once now.
  PostMessageA(job->frame, WM_SCRIPT_CHANGED, 0, 0);
  for (;;) {
    DWORD which = WaitForMultipleObjects(count, handles, FALSE, INFINITE);
    if (which <= WAIT_OBJECT_0 || which >= WAIT_OBJECT_0 + count) break;
    Sleep(0);
    PostMessageA(job->frame, WM_SCRIPT_CHANGED, 0, 0);
    for (DWORD i = 1; i < count; i++) FindNextChangeNotification(handles[i]);
  }
  for (DWORD i = 1; i < count; i++) FindCloseChangeNotification(handles[i]);
  InterlockedExchange(job->stopped, 1);
  CloseHandle(job->stop);
  delete job;
  return 0;
}

void script_watch_start() {
  std::vector<std::string> folders = folders_of_loaded_files();
  if (worker && !worker_stopped && same_folders(folders, running_folders)) return;
  script_watch_stop();
  worker_stopped = 0;
  if (folders.empty() || !main_window) return;
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!stop) return;
  watch_job* job = new (std::nothrow) watch_job;
  HANDLE worker_stop = nullptr;
  if (!job || !DuplicateHandle(GetCurrentProcess(), stop, GetCurrentProcess(), &worker_stop, 0,
                               FALSE, DUPLICATE_SAME_ACCESS)) {
    delete job;
    CloseHandle(stop);
    return;
  }
  job->folders = folders;
  job->stop = worker_stop;
  job->frame = main_window;
  job->stopped = &worker_stopped;
  HANDLE thread = CreateThread(nullptr, 0, script_watch_thread, job, 0, nullptr);
  if (!thread) {
    CloseHandle(worker_stop);
    CloseHandle(stop);
    delete job;
    return;
  }
  stop_event = stop;
  worker = thread;
  running_folders = folders;
}

void script_watch_stop() {
  if (stop_event) {
    SetEvent(stop_event);
    CloseHandle(stop_event);
    stop_event = nullptr;
  }
  if (worker) {
    // The worker ends at once when told to; it is waited for, since it marks itself stopped
    // as it ends, and that mark must not land on the next worker's run.
    WaitForSingleObject(worker, 10000);
    CloseHandle(worker);
    worker = nullptr;
  }
  running_folders.clear();
}

void script_watch_check() {
  // A worker that ended on its own is started again; a changed set of folders gets a new one.
  script_watch_start();
}

int script_watch_running() { return worker && !worker_stopped; }

INT_PTR CALLBACK script_changed_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      const char* path = reinterpret_cast<const char*>(lparam);
      std::string folder = folder_of(path);
      char text[TEXT_MAX];
      snprintf(text, sizeof text, "File '%s%s' has changed, reload from disk?", folder.c_str(),
               path + folder.size());
      SetDlgItemTextA(dialog, SCRIPT_CHANGED_TEXT, text);
      dialog_place(dialog, 30);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDYES:
          EndDialog(dialog, IsDlgButtonChecked(dialog, SCRIPT_CHANGED_ALLOW_INIT) == BST_CHECKED
                                ? SCRIPT_RELOAD_WITH_INIT
                                : SCRIPT_RELOAD);
          return TRUE;
        case IDNO: case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

std::string script_reload_command(int list, const script_file_rec* file, int with_init) {
  std::string command = with_init ? "/!.load -" : "/!.reload -";
  static const char popup_letters[] = "scqnm";
  static const char remote_letters[] = "uvs";
  if (list == SCRIPT_LIST_ALIASES) {
    command += "a";
  } else if (list == SCRIPT_LIST_POPUPS) {
    if (file->kind < 0 || file->kind >= 5) return std::string();
    command += "p";
    command += popup_letters[file->kind];
  } else {
    if (file->kind < 0 || file->kind > 2) return std::string();
    command += "r";
    command += remote_letters[file->kind];
  }
  // The path as the command's parameter, so that nothing in it is evaluated.
  return command + " $1-";
}

namespace {

// A loaded record and the list it is in.
struct loaded_file {
  int list;
  script_file_rec* file;
};

// Every loaded alias, popup and remote record, in that order. One file on disk may stand
// behind several records: the popup kinds may share a file, and so may the users and the
// variables.
std::vector<loaded_file> loaded_files() {
  std::vector<loaded_file> files;
  const struct {
    int list;
    script_file_rec* head;
  } lists[] = {{SCRIPT_LIST_ALIASES, alias_files},
               {SCRIPT_LIST_POPUPS, popup_files},
               {SCRIPT_LIST_REMOTE, remote_files}};
  for (const auto& l : lists)
    for (script_file_rec* f = l.head; f; f = f->next) files.push_back({l.list, f});
  return files;
}

bool same_time(const FILETIME& a, const FILETIME& b) { return !CompareFileTime(&a, &b); }

}  // namespace

void (*script_reload_observer)(int phase);

void script_changed_check() {
  // One dialog at a time: notifications that arrive while it is open only repeat the check.
  if (dialog_open) return;
  dialog_open = true;
  // The lists may change while a dialog is open or after a reload: they are walked from
  // the start again after each file that was offered.
  for (;;) {
    std::vector<loaded_file> files = loaded_files();
    script_file_rec* changed = nullptr;
    FILETIME now = {};
    for (const loaded_file& candidate : files) {
      script_file_rec* f = candidate.file;
      FILETIME time = file_write_time(f->path);
      if (same_time(time, f->modified)) continue;
      // The program's own save of a file records its time in the record it saved through;
      // the other records of that file only take it over.
      bool own = false;
      for (const loaded_file& other : files)
        own = own || (other.file != f && !_stricmp(other.file->path, f->path) &&
                      same_time(other.file->modified, time));
      if (own) {
        f->modified = time;
        continue;
      }
      changed = f;
      now = time;
      break;
    }
    if (!changed) break;

    // One dialog for the file, however many records stand behind it; Yes reloads them all.
    char path[MAX_PATH];
    str_copy(path, changed->path, sizeof path);
    std::vector<std::string> plain, with_init;
    for (const loaded_file& lf : files) {
      if (_stricmp(lf.file->path, path)) continue;
      lf.file->modified = now;
      std::string line = script_reload_command(lf.list, lf.file, 0);
      if (line.empty()) continue;
      plain.push_back(line);
      with_init.push_back(script_reload_command(lf.list, lf.file, 1));
    }
    HWND owner = active_window && !IsIconic(main_window) && IsWindowVisible(main_window)
                     ? active_window
                     : main_window;
    INT_PTR answer = run_dialog_param(owner, SCRIPT_CHANGED_DIALOG, script_changed_dlgproc,
                                      reinterpret_cast<LPARAM>(path));
    if ((answer == SCRIPT_RELOAD || answer == SCRIPT_RELOAD_WITH_INIT) && status_window &&
        !plain.empty()) {
      const std::vector<std::string>& lines = answer == SCRIPT_RELOAD_WITH_INIT ? with_init : plain;
      std::string quoted = strchr(path, ' ') ? "\"" + std::string(path) + "\"" : path;
      if (script_reload_observer) script_reload_observer(SCRIPT_RELOAD_BEFORE);
      for (const std::string& line : lines)
        command_run_line(status_window, line.c_str(), quoted.c_str(), COMMAND_MODE_COMMAND,
                         nullptr, nullptr);
      if (script_reload_observer) script_reload_observer(SCRIPT_RELOAD_AFTER);
    }
  }
  dialog_open = false;
}
