// The script-file watcher: a worker thread waits for changes in the folders of the loaded
// alias, popup and remote files; the frame then offers to reload each file that changed.
#pragma once
#include <windows.h>

#include <string>

struct script_file_rec;

// The worker's wait list: the stop event and at most 48 folders.
constexpr int SCRIPT_WATCH_HANDLES = 50;
// The "Varn File has changed" dialog, its controls and its answers.
constexpr int SCRIPT_CHANGED_DIALOG = 910;
constexpr int SCRIPT_CHANGED_TEXT = 101;
constexpr int SCRIPT_CHANGED_ALLOW_INIT = 102;
enum { SCRIPT_RELOAD = 1, SCRIPT_RELOAD_WITH_INIT = 2 };
// The lists a changed file belongs to.
enum { SCRIPT_LIST_ALIASES = 0, SCRIPT_LIST_POPUPS = 1, SCRIPT_LIST_REMOTE = 2 };

// Starts a worker for the folders of the loaded files; nothing changes when one runs for
// the same folders. A running worker for other folders is stopped first.
void script_watch_start();
// Signals the running worker to end and forgets it (it is not waited for).
void script_watch_stop();
// The one-second tick: a worker that ended on its own, or a changed set of folders, gets a
// new worker.
void script_watch_check();
// 1 while a worker runs.
int script_watch_running();
DWORD WINAPI script_watch_thread(void* arg);
// WM_SCRIPT_CHANGED: offers to reload each loaded file whose time changed since it was read.
void script_changed_check();
INT_PTR CALLBACK script_changed_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// The command line that reloads a file of a list (its path is the line's $1-); "" for a
// file of no known kind.
std::string script_reload_command(int list, const script_file_rec* file, int with_init);

// Filled by the script editor while it is open: called with SCRIPT_RELOAD_BEFORE before a
// changed file is reloaded (the editor keeps its text and position) and with
// SCRIPT_RELOAD_AFTER once it was (the editor shows the files as they now are).
enum { SCRIPT_RELOAD_BEFORE = 0, SCRIPT_RELOAD_AFTER = 1 };
extern void (*script_reload_observer)(int phase);
