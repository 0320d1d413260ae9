// The log viewer (611): the log files of the logs folder and its subfolders, sorted by the
// parts of their names or by age, filtered by a mask, viewed, merged (620) and deleted.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/dialog.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/wildcard.h"
#include "ui/logging.h"

namespace {

// Control ids of the viewer dialog (611), with ID_MERGE_TARGET and ID_MERGE_DELETE belonging to
// the merge dialog (620).
enum {
  ID_SORT = 101, ID_MATCH = 102, ID_FILES = 103, ID_APPLY = 104, ID_VIEW = 105, ID_MERGE = 106,
  ID_DELETE = 107, ID_FOLDER = 108,
  ID_MERGE_TARGET = 120, ID_MERGE_DELETE = 121,
};
// The sort combo holds one entry per string id from STR_LOG_SORT_FIRST, so index i is the string
// STR_LOG_SORT_FIRST + i; indexes 6 and 7 are handled apart from the name-part orders 0-5.
constexpr int SORT_CHOICES = 8;
constexpr int SORT_LAST_MODIFIED = 6;
constexpr int SORT_NAME = 7;
constexpr int MATCH_HISTORY_MAX = 10;

// The merge dialog's files: the selected ones, and on OK the target and the delete choice.
struct merge_request {
  // Points at merge_selected's local vector, which outlives the modal merge dialog that reads it.
  const std::vector<std::string>* files;
  std::string target;
  int remove;
};

// The folder the viewer shows: the logs folder, or one of its subfolders by name.
std::string viewer_folder(HWND dialog) {
  // Names are appended straight to this path, and a subfolder gets its own trailing "\\", so every
  // folder returned here ends in a separator.
  std::string folder = log_dir;
  LRESULT chosen = SendDlgItemMessageA(dialog, ID_FOLDER, CB_GETCURSEL, 0, 0);
  // Index 0, the "Main folder" entry added first by fill_folders, and CB_ERR (no selection) both
  // keep the logs folder itself.
  if (chosen > 0) {
    char name[MAX_PATH] = "";
    // A name too long for the buffer is not read, so the logs folder is kept instead.
    if (SendDlgItemMessageA(dialog, ID_FOLDER, CB_GETLBTEXTLEN, chosen, 0) < MAX_PATH) {
      SendDlgItemMessageA(dialog, ID_FOLDER, CB_GETLBTEXT, chosen, reinterpret_cast<LPARAM>(name));
      // "." and ".." are refused so the chosen entry cannot name the logs folder's parent.
      if (name[0] && strcmp(name, ".") != 0 && strcmp(name, "..") != 0) folder += std::string(name) + "\\";
    }
  }
  return folder;
}

void fill_folders(HWND dialog) {
  char main_name[TEXT_MAX];
  SendDlgItemMessageA(dialog, ID_FOLDER, CB_ADDSTRING, 0,
                      reinterpret_cast<LPARAM>(string_table_get(STR_LOG_MAIN_FOLDER, main_name)));
  WIN32_FIND_DATAA found;
  // Only the direct subfolders of the logs folder are listed, one level deep.
  HANDLE search = FindFirstFileA((std::string(log_dir) + "*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
      if (strcmp(found.cFileName, ".") == 0 || strcmp(found.cFileName, "..") == 0) continue;
      SendDlgItemMessageA(dialog, ID_FOLDER, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(found.cFileName));
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  // Selecting entry 0 must happen before the first refresh, which reads this selection.
  SendDlgItemMessageA(dialog, ID_FOLDER, CB_SETCURSEL, 0, 0);
}

void match_history_load(HWND dialog) {
  // Keys n0, n1, ... are read in order until the first empty value, so a missing key ends the
  // history there.
  for (int i = 0; i < MATCH_HISTORY_MAX; i++) {
    char key[8], value[TEXT_MAX];
    snprintf(key, sizeof key, "n%d", i);
    GetPrivateProfileStringA("logmatch", key, "", value, sizeof value, ini_path);
    if (!value[0]) break;
    SendDlgItemMessageA(dialog, ID_MATCH, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(value));
  }
}

// The match text goes to the front of its history, which is stored again.
void match_history_add(HWND dialog, const char* text) {
  if (!*text) return;
  LRESULT same = SendDlgItemMessageA(dialog, ID_MATCH, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(text));
  // A repeated text is removed first, so each text appears once and moves to the front.
  if (same != CB_ERR) SendDlgItemMessageA(dialog, ID_MATCH, CB_DELETESTRING, same, 0);
  SendDlgItemMessageA(dialog, ID_MATCH, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(text));
  // Deletes the entry at index MATCH_HISTORY_MAX until only that many remain, dropping the oldest.
  while (SendDlgItemMessageA(dialog, ID_MATCH, CB_GETCOUNT, 0, 0) > MATCH_HISTORY_MAX)
    SendDlgItemMessageA(dialog, ID_MATCH, CB_DELETESTRING, MATCH_HISTORY_MAX, 0);
  SetDlgItemTextA(dialog, ID_MATCH, text);
  // The section is then written afresh: a call with no key or value, then one key per list entry
  // in list order.
  ini_write("logmatch", nullptr, nullptr, ini_path);
  LRESULT count = SendDlgItemMessageA(dialog, ID_MATCH, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; i++) {
    char key[8], value[TEXT_MAX] = "";
    // An entry too long for the buffer is skipped, leaving its n<i> key unwritten, and loading
    // stops at that gap next time.
    if (SendDlgItemMessageA(dialog, ID_MATCH, CB_GETLBTEXTLEN, i, 0) >= TEXT_MAX) continue;
    SendDlgItemMessageA(dialog, ID_MATCH, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(value));
    snprintf(key, sizeof key, "n%d", static_cast<int>(i));
    ini_write("logmatch", key, value, ini_path);
  }
}

void refresh(HWND dialog) {
  char match[TEXT_MAX] = "";
  GetDlgItemTextA(dialog, ID_MATCH, match, sizeof match);
  // No sort selection (CB_ERR) falls back to order 0.
  LRESULT sort = SendDlgItemMessageA(dialog, ID_SORT, CB_GETCURSEL, 0, 0);
  line_list* files = log_viewer_list(viewer_folder(dialog).c_str(), match, sort == CB_ERR ? 0 : static_cast<int>(sort));
  SendDlgItemMessageA(dialog, ID_FILES, LB_RESETCONTENT, 0, 0);
  for (const line_list* node = files; node; node = node->next)
    SendDlgItemMessageA(dialog, ID_FILES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(node->text));
  // The list box keeps its own copies of the names, so the list can be freed here.
  line_list_free(files);
}

// The full paths of the selected files, in list order.
std::vector<std::string> selected_files(HWND dialog) {
  std::vector<std::string> out;
  std::string folder = viewer_folder(dialog);
  LRESULT count = SendDlgItemMessageA(dialog, ID_FILES, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; i++) {
    // LB_GETSEL gives a positive value only for a selected entry; 0 and LB_ERR both skip it.
    if (SendDlgItemMessageA(dialog, ID_FILES, LB_GETSEL, i, 0) <= 0) continue;
    char name[MAX_PATH] = "";
    if (SendDlgItemMessageA(dialog, ID_FILES, LB_GETTEXTLEN, i, 0) >= MAX_PATH) continue;
    SendDlgItemMessageA(dialog, ID_FILES, LB_GETTEXT, i, reinterpret_cast<LPARAM>(name));
    out.push_back(folder + name);
  }
  return out;
}

// Returns a pointer into the string's own buffer, valid only while that string lives unchanged.
const char* file_part(const std::string& path) {
  size_t slash = path.find_last_of('\\');
  return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

INT_PTR CALLBACK merge_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      // The request is kept in DWLP_USER so WM_COMMAND can reach it; before WM_INITDIALOG it is
      // null, which the OK branch checks.
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      merge_request* request = reinterpret_cast<merge_request*>(lparam);
      // The combo gets the bare names in the order of the files, so the chosen index maps straight
      // back to the full path.
      for (const std::string& file : *request->files)
        SendDlgItemMessageA(dialog, ID_MERGE_TARGET, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(file_part(file)));
      SendDlgItemMessageA(dialog, ID_MERGE_TARGET, CB_SETCURSEL, 0, 0);
      dialog_place(dialog, 30);
      return TRUE;
    }
    case WM_COMMAND: {
      merge_request* request = reinterpret_cast<merge_request*>(GetWindowLongPtrA(dialog, DWLP_USER));
      if (LOWORD(wparam) == IDOK && request) {
        LRESULT chosen = SendDlgItemMessageA(dialog, ID_MERGE_TARGET, CB_GETCURSEL, 0, 0);
        // CB_ERR (-1) or an index past the files beeps and keeps the dialog open.
        if (chosen < 0 || static_cast<size_t>(chosen) >= request->files->size()) {
          sound_beep(0);
          return TRUE;
        }
        request->target = (*request->files)[static_cast<size_t>(chosen)];
        request->remove = IsDlgButtonChecked(dialog, ID_MERGE_DELETE) == BST_CHECKED;
        // The result 1 is what merge_selected takes as a confirmed merge; Cancel returns 0.
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

void merge_selected(HWND dialog) {
  std::vector<std::string> files = selected_files(dialog);
  // Merging needs a target plus at least one other file, so fewer than two selected only beeps.
  if (files.size() < 2) {
    sound_beep(0);
    return;
  }
  merge_request request = {&files, "", 0};
  if (run_dialog_param(dialog, 620, merge_proc, reinterpret_cast<LPARAM>(&request)) != 1)
    return;
  line_list* sources = nullptr;
  for (const std::string& file : files) sources = line_list_insert(sources, file.c_str(), 0, 0);
  // The returned count is not used; the list is refreshed anyway to show changed sizes or deleted
  // files.
  log_files_merge(request.target.c_str(), sources, request.remove);
  line_list_free(sources);
  refresh(dialog);
}

void delete_selected(HWND dialog) {
  std::vector<std::string> files = selected_files(dialog);
  // With nothing selected no question is asked.
  if (files.empty()) return;
  char question[TEXT_MAX];
  if (MessageBoxA(dialog, string_table_get(STR_LOG_DELETE_ASK, question), "Varn",
                  MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // A file that cannot be deleted is passed over silently and still shows up in the refreshed
  // list.
  for (const std::string& file : files) DeleteFileA(file.c_str());
  refresh(dialog);
}

INT_PTR CALLBACK viewer_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      char text[TEXT_MAX];
      for (int i = 0; i < SORT_CHOICES; i++)
        SendDlgItemMessageA(dialog, ID_SORT, CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(string_table_get(STR_LOG_SORT_FIRST + i, text)));
      // The sort and folder selections and the match history must all be in place before the first
      // refresh reads them.
      SendDlgItemMessageA(dialog, ID_SORT, CB_SETCURSEL, 0, 0);
      fill_folders(dialog);
      match_history_load(dialog);
      refresh(dialog);
      dialog_place(dialog, 30);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case ID_SORT:
        case ID_FOLDER:
          // Only a selection change relists; other combo notifications are still reported as
          // handled.
          if (HIWORD(wparam) == CBN_SELCHANGE) refresh(dialog);
          return TRUE;
        case ID_APPLY: {
          char match[TEXT_MAX] = "";
          GetDlgItemTextA(dialog, ID_MATCH, match, sizeof match);
          // Apply stores the text in the history; sort and folder changes also use whatever text
          // the match field holds, without storing it.
          match_history_add(dialog, match);
          refresh(dialog);
          return TRUE;
        }
        case ID_FILES:
          // A double-click on the list opens like View; other list notifications do nothing.
          if (HIWORD(wparam) != LBN_DBLCLK) return TRUE;
          [[fallthrough]];
        case ID_VIEW: {
          std::vector<std::string> files = selected_files(dialog);
          // Only the first selected file is opened.
          if (!files.empty()) file_open_external(files.front().c_str());
          return TRUE;
        }
        case ID_MERGE: merge_selected(dialog); return TRUE;
        case ID_DELETE: delete_selected(dialog); return TRUE;
        case IDOK:
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
      }
    default:
      return FALSE;
  }
}

}  // namespace

line_list* log_viewer_list(const char* folder, const char* match, int sort) {
  // A match without "*" or "?" becomes a prefix mask: "chan" gives "chan*.log". The folder search
  // itself always asks for "*.log", so a mask like "*.txt" matches nothing.
  std::string mask = match && *match ? match : "*.log";
  if (mask.find_first_of("*?") == std::string::npos) mask += "*.log";
  line_list* files = nullptr;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((std::string(folder ? folder : "") + "*.log").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      if (!wildcard_match(mask.c_str(), found.cFileName, 0)) continue;
      // The age as seconds, newest first for "last modified".
      ULARGE_INTEGER written;
      written.LowPart = found.ftLastWriteTime.dwLowDateTime;
      written.HighPart = found.ftLastWriteTime.dwHighDateTime;
      // Turns FILETIME's 100-nanosecond ticks since 1601 into Unix seconds; the tag is negated so
      // a newer file gets a smaller tag.
      intptr_t seconds = static_cast<intptr_t>(written.QuadPart / 10000000ULL - 11644473600ULL);
      files = line_list_insert(files, found.cFileName, 0, -seconds);
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  if (sort == SORT_LAST_MODIFIED) return line_list_sort(files, LINE_SORT_TAG);
  int saved = log_list_sort_option;
  // Maps viewer choices onto log_list_sort_option: 0-5 pass through, 7 (name) becomes 6, anything
  // else becomes 0. The global is saved and put back, so its value outside this call is unchanged.
  log_list_sort_option = sort == SORT_NAME ? 6 : (sort >= 0 && sort < 6 ? sort : 0);
  files = line_list_sort(files, LINE_SORT_LOG);
  log_list_sort_option = saved;
  return files;
}

void log_viewer_open(HWND owner) {
  // Without an owner the dialog is owned by the main window.
  run_dialog(owner ? owner : main_window, 611, viewer_proc);
}
