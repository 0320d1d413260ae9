#include "ui/folder_picker.h"

#include <shlobj.h>

#include <cstdio>
#include <cstring>

#include "core/app.h"
#include "core/dialog.h"
#include "core/util.h"

char folder_picker_path[MAX_PATH];

namespace {

constexpr int STR_BAD_DIRECTORY = 26002;   // "Bad Directory"
// File-system folders only, a status line, an edit box and validation of typed names.
constexpr UINT BROWSE_FLAGS = 0x35;

int browse_place_mode;

int CALLBACK browse_callback(HWND dialog, UINT message, LPARAM lparam, LPARAM) {
  switch (message) {
    case BFFM_INITIALIZED:
      if (folder_picker_path[0]) {
        // The folder is selected by its item list (a path text is not understood by
        // every shell).
        LPITEMIDLIST list = folder_path_to_pidl(folder_picker_path);
        if (list) {
          SendMessageA(dialog, BFFM_SETSELECTIONA, FALSE, reinterpret_cast<LPARAM>(list));
          CoTaskMemFree(list);
        } else {
          SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE,
                       reinterpret_cast<LPARAM>(folder_picker_path));
        }
      }
      dialog_place(dialog, browse_place_mode);
      break;
    case BFFM_SELCHANGED: {
      char path[MAX_PATH] = "";
      if (!lparam || !SHGetPathFromIDListA(reinterpret_cast<LPITEMIDLIST>(lparam), path))
        path[0] = 0;
      SendMessageA(dialog, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(path));
      break;
    }
    case BFFM_VALIDATEFAILEDA:
    case BFFM_VALIDATEFAILEDW:
      SendMessageA(dialog, BFFM_SETSTATUSTEXTA, 0,
                   reinterpret_cast<LPARAM>(string_table_get(STR_BAD_DIRECTORY)));
      return 1;   // keep the dialog open
  }
  return 0;
}

}  // namespace

void folder_path_end_with_slash(char* path, size_t size) {
  size_t length = strlen(path);
  if (length && path[length - 1] != '\\' && length + 1 < size) {
    path[length] = '\\';
    path[length + 1] = 0;
  }
}

LPITEMIDLIST folder_path_to_pidl(const char* path) {
  if (!path || !*path) return nullptr;
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return nullptr;
  WCHAR wide[MAX_PATH];
  if (!MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH)) {
    desktop->Release();
    return nullptr;
  }
  LPITEMIDLIST list = nullptr;
  ULONG eaten = 0;
  if (FAILED(desktop->ParseDisplayName(nullptr, nullptr, wide, &eaten, &list, nullptr)))
    list = nullptr;
  desktop->Release();
  return list;
}

int folder_browse(HWND owner, const char* label) {
  if (!new_shell) return 0;
  char prompt[TEXT_MAX];
  snprintf(prompt, sizeof prompt, "%s:", label ? label : "");
  char display[MAX_PATH] = "";
  BROWSEINFOA info = {};
  info.hwndOwner = owner;
  info.pidlRoot = nullptr;
  info.pszDisplayName = display;
  info.lpszTitle = prompt;
  info.ulFlags = BROWSE_FLAGS;
  info.lpfn = browse_callback;
  browse_place_mode = dialog_place_mode;
  LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
  if (chosen) {
    char path[MAX_PATH] = "";
    if (!SHGetPathFromIDListA(chosen, path)) path[0] = 0;
    CoTaskMemFree(chosen);
    str_copy(folder_picker_path, path, sizeof folder_picker_path);
  } else {
    folder_picker_path[0] = 0;
  }
  folder_path_end_with_slash(folder_picker_path, sizeof folder_picker_path);
  return 1;
}
