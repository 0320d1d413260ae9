#include "ui/folder_picker.h"

#include <shlobj.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/dialog.h"
#include "core/util.h"

char folder_picker_path[MAX_PATH];

namespace {

constexpr int STR_BAD_DIRECTORY = 26002;   // "Bad Directory"
// File-system folders only, a status line, an edit box and validation of typed names.
constexpr UINT BROWSE_FLAGS = 0x35;

int browse_place_mode;
char selected_path[MAX_PATH];   // the folder the dialog has selected, as it last said

// Two folder paths name the same folder (case and a closing backslash aside).
bool same_folder(const char* a, const char* b) {
  size_t na = strlen(a), nb = strlen(b);
  while (na && a[na - 1] == '\\') na--;
  while (nb && b[nb - 1] == '\\') nb--;
  return na == nb && _strnicmp(a, b, na) == 0;
}

// The shell's display name of an item list, or "".
std::string display_name(LPCITEMIDLIST list) {
  SHFILEINFOA info = {};
  if (!list || !SHGetFileInfoA(reinterpret_cast<LPCSTR>(list), 0, &info, sizeof info,
                               SHGFI_PIDL | SHGFI_DISPLAYNAME))
    return std::string();
  return info.szDisplayName;
}

// The child of a tree item whose label is `name`, the item expanded first; NULL when none.
HTREEITEM tree_child(HWND tree, HTREEITEM parent, const std::string& name) {
  if (name.empty()) return nullptr;
  SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
  HTREEITEM child = reinterpret_cast<HTREEITEM>(
      SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(parent)));
  for (; child; child = reinterpret_cast<HTREEITEM>(SendMessageA(
                    tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child)))) {
    char label[MAX_PATH] = "";
    TVITEMA item = {};
    item.mask = TVIF_TEXT;
    item.hItem = child;
    item.pszText = label;
    item.cchTextMax = sizeof label;
    if (SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)) &&
        _stricmp(label, name.c_str()) == 0)
      return child;
  }
  return nullptr;
}

// Selects a folder by walking the dialog's tree by display names: the desktop, the computer,
// the drive and each folder of the path. The shell's own selection compares the items' data,
// which holds the folders' modification times: a folder that changes while the dialog opens
// (a log folder, a temporary folder) is then never found.
void select_by_names(HWND dialog, const char* path) {
  HWND tree = FindWindowExA(dialog, nullptr, "SysTreeView32", nullptr);
  if (!tree || !path[0] || path[1] != ':') return;
  std::vector<std::string> names;
  LPITEMIDLIST computer = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computer)) || !computer) return;
  names.push_back(display_name(computer));
  CoTaskMemFree(computer);
  // Each folder from the drive down, by its own display name.
  std::string prefix(path, 3);   // "C:\\"
  std::string rest = path + 3;
  for (;;) {
    LPITEMIDLIST list = folder_path_to_pidl(prefix.c_str());
    names.push_back(display_name(list));
    if (list) CoTaskMemFree(list);
    while (!rest.empty() && rest[0] == '\\') rest.erase(0, 1);
    if (rest.empty()) break;
    size_t slash = rest.find('\\');
    std::string part = rest.substr(0, slash);
    if (prefix.back() != '\\') prefix += '\\';
    prefix += part;
    rest = slash == std::string::npos ? std::string() : rest.substr(slash);
  }
  HTREEITEM at = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  for (const std::string& name : names) {
    at = at ? tree_child(tree, at, name) : nullptr;
    if (!at) return;
  }
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(at));
  SendMessageA(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(at));
}

int CALLBACK browse_callback(HWND dialog, UINT message, LPARAM lparam, LPARAM) {
  switch (message) {
    case BFFM_INITIALIZED:
      if (folder_picker_path[0]) {
        // The folder is selected by its item list (a path text is not understood by
        // every shell); when that does not land on it, by the names along its path.
        selected_path[0] = 0;
        LPITEMIDLIST list = folder_path_to_pidl(folder_picker_path);
        if (list) {
          SendMessageA(dialog, BFFM_SETSELECTIONA, FALSE, reinterpret_cast<LPARAM>(list));
          CoTaskMemFree(list);
        } else {
          SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE,
                       reinterpret_cast<LPARAM>(folder_picker_path));
        }
        if (!same_folder(selected_path, folder_picker_path))
          select_by_names(dialog, folder_picker_path);
      }
      dialog_place(dialog, browse_place_mode);
      break;
    case BFFM_SELCHANGED: {
      char path[MAX_PATH] = "";
      if (!lparam || !SHGetPathFromIDListA(reinterpret_cast<LPITEMIDLIST>(lparam), path))
        path[0] = 0;
      str_copy(selected_path, path, sizeof selected_path);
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
