// File dialogs: the one routine behind every open, save and folder dialog, with the hooks
// the dialog templates name.
#pragma once
#include <windows.h>
#include <cstddef>

// Dialog kinds.
enum {
  FILE_DIALOG_OPEN = 0,
  FILE_DIALOG_SAVE = 1,
  FILE_DIALOG_FOLDER = 2,
  FILE_DIALOG_DCC_SEND = 3,
  FILE_DIALOG_SOUND = 4,
  FILE_DIALOG_PICTURE = 5,
};

constexpr int FILE_DIALOG_PATH_SIZE = 4096;
// The shared path buffer: the chosen path (several separated by tabs) after a dialog.
extern char file_dialog_path[FILE_DIALOG_PATH_SIZE];
// The DCC Send dialog's nick: preset before the dialog (file_dialog_dcc_send), the chosen
// nick after it.
extern char file_dialog_nick[100];

// Runs a dialog of a kind with a title (NULL: the default) starting at `initial` (a folder,
// a file, or a folder and a mask); 1 with the chosen path in file_dialog_path, 0 when
// cancelled or failed. `flags` chooses the filter pair shown first (1 the first pair; 0 the
// kind's own). ok_button, when given and not empty, is the text of the OK button of an open
// or save dialog. A second dialog while one is open beeps and returns 0.
int file_dialog_open(HWND owner, int kind, const char* title, int flags, const char* initial,
                     const char* ok_button = nullptr);
// The DCC Send variant for a nick (may be empty): 1 with the files in file_dialog_path and
// the nick in file_dialog_nick.
int file_dialog_dcc_send(HWND owner, const char* nick, const char* initial);
// The DCC Send dialog's own controls beside the nick (template 370).
enum {
  FILE_DIALOG_SEND_MINIMISE = 144,
  FILE_DIALOG_SEND_FILL_SPACES = 146,
  FILE_DIALOG_SEND_FAST = 151,
  FILE_DIALOG_SEND_NICK = 152,
  FILE_DIALOG_SEND_PACKET = 154,
};
// What the DCC Send dialog shows and keeps of the transfers' settings, owned by the DCC side
// (set at start-up in app/hooks.cpp); an unset step is skipped.
struct file_dialog_send_hooks_rec {
  void (*fill)(HWND hook);             // the nick history, packet size and check boxes shown
  void (*store)(HWND hook);            // OK: the packet size and check boxes kept
  void (*chosen)(const char* nick);    // files were chosen for the nick
};
extern file_dialog_send_hooks_rec file_dialog_send_hooks;

// Turns the result of a multiple selection (the folder, then each name, each ending with a
// zero byte, a second zero at the end) into full paths separated by tabs; a single name
// stays as it is. 0 when the result does not fit.
int file_dialog_join_selection(const char* result, char* out, size_t size);
// The filter pair a kind shows first (1 is the first pair of the filter text).
int file_dialog_filter_index(int kind);
// The filter pairs of the filter text: "|" becomes the zero byte that separates them.
void file_dialog_filter(const char* text, char* out, size_t size);
// "0 files", "1 file", "%d files" and the total "0 bytes", "%lu bytes" below 1 KB, else
// "%luk".
void file_dialog_count_text(int count, unsigned long long total, char* count_out,
                            size_t count_size, char* total_out, size_t total_size);
// The folder and the name part of a path (a path ending with "\" has no name).
void file_dialog_split(const char* path, char* folder, size_t folder_size, char* name,
                       size_t name_size);

// The hooks and their companions, exported by these names.
extern "C" {
UINT_PTR CALLBACK FileHook(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
UINT_PTR CALLBACK FileHook2(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
UINT_PTR CALLBACK FileHook3(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
int fhfileok(HWND hook);
void fhshowwindow(HWND hook);
void fhupdatetotal(HWND hook);
int fh2fileok(HWND hook);
void fh2showit(HWND hook, int id, int show);
void fh2showwindow(HWND hook);
void fh3drawit(HWND hook);
void fh3showwindow(HWND hook);
void adjustcmb2(HWND hook);
}
// Shows or hides an extra control of the hook's template.
void file_dialog_show_item(HWND hook, int id, int show);
