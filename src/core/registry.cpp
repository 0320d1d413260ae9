/*
 * Loads, saves and applies per-window-type transparency from the [layers] section of the ini file.
 * It runs the dialog that edits these settings and reads and writes single text values under the
 * program's registry key. layers_load fills the globals, and layers_apply turns them into an alpha
 * through layers_alpha and window_set_alpha. The dialog changes the globals only on OK, then saves
 * and reapplies them to every window. Each registry call opens the program key under a root chosen
 * by windows_version_flag and closes every key it opens.
 */
#include "core/registry.h"

#include <commctrl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "core/dialog.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"

int layers_percent;
int layers_enable[LAYERS_TYPES];
int layers_others;
set_layered_attributes_fn layers_function;
int layers_function_loaded;
const char* reg_program_key = "Software\\Varn";

#ifndef WS_EX_LAYERED
// Defined here only when the Windows headers in use lack them.
#define WS_EX_LAYERED 0x00080000
#endif
#ifndef LWA_ALPHA
#define LWA_ALPHA 0x00000002
#endif

// ---------------------------------------------------------------- [layers]

void layers_load() {
  char value[TEXT_MAX];
  GetPrivateProfileStringA("layers", "varn", "", value, sizeof value, ini_path);
  char* end = nullptr;
  // Text that is not a number gives end == value, and a number outside 0 to 100 is refused; both
  // leave the percent at 0. For example, "150" gives 0.
  long percent = strtol(value, &end, 10);
  layers_percent = end != value && percent >= 0 && percent <= 100 ? static_cast<int>(percent) : 0;
  GetPrivateProfileStringA("layers", "enable", "", value, sizeof value, ini_path);
  int flags[LAYERS_TYPES] = {};
  // sscanf fills only the fields it can parse, and the rest keep 0 from the initializer. So
  // "1,0,1" enables types 0 and 2 only, and an empty value enables none.
  sscanf(value, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", &flags[0], &flags[1], &flags[2], &flags[3],
         &flags[4], &flags[5], &flags[6], &flags[7], &flags[8], &flags[9]);
  // Any nonzero flag is stored as 1.
  for (int i = 0; i < LAYERS_TYPES; i++) layers_enable[i] = flags[i] ? 1 : 0;
  GetPrivateProfileStringA("layers", "others", "", value, sizeof value, ini_path);
  layers_others = atoi(value) ? 1 : 0;
}

// Writes the three keys in the same formats that layers_load reads.
void layers_save() {
  char value[100];
  snprintf(value, sizeof value, "%d", layers_percent);
  ini_write("layers", "varn", value, ini_path);
  snprintf(value, sizeof value, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", layers_enable[0],
           layers_enable[1], layers_enable[2], layers_enable[3], layers_enable[4],
           layers_enable[5], layers_enable[6], layers_enable[7], layers_enable[8],
           layers_enable[9]);
  ini_write("layers", "enable", value, ini_path);
  snprintf(value, sizeof value, "%d", layers_others);
  ini_write("layers", "others", value, ini_path);
}

// Percent 50 gives 255 - 127.5 = 127.5, truncated to 127. Percent 100 gives 0, which is raised to
// 63.75 and truncated to 63, so a window never drops below about a quarter opacity. A disabled
// type or a percent of 0 stays opaque at 255.
int layers_alpha(int percent, int enabled) {
  if (!enabled || percent <= 0 || percent > 100) return 255;
  double alpha = 255.0 - percent * 0.01 * 255.0;
  if (alpha < 63.75) alpha = 63.75;
  if (alpha > 255.0) alpha = 255.0;
  return static_cast<int>(alpha);
}

// Alpha 255 or more removes the layered style rather than setting full opacity. The function
// lookup runs once: the loaded flag is set before the lookup, so a missing function is not looked
// up again and every later call returns 0. The redraw with the frame and children makes the change
// show at once.
int window_set_alpha(HWND window, int alpha) {
  if (!window) return 0;
  LONG style = GetWindowLongA(window, GWL_EXSTYLE);
  if (alpha >= 255) {
    if (style & WS_EX_LAYERED) SetWindowLongA(window, GWL_EXSTYLE, style & ~WS_EX_LAYERED);
    RedrawWindow(window, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
    return 1;
  }
  if (!layers_function_loaded) {
    layers_function_loaded = 1;
    HMODULE user = LoadLibraryA("user32.dll");
    if (user)
      layers_function = reinterpret_cast<set_layered_attributes_fn>(
          reinterpret_cast<void*>(GetProcAddress(user, "SetLayeredWindowAttributes")));
  }
  if (!layers_function) return 0;
  if (alpha < 0) alpha = 0;
  SetWindowLongA(window, GWL_EXSTYLE, style | WS_EX_LAYERED);
  BOOL done = layers_function(window, 0, static_cast<BYTE>(alpha), LWA_ALPHA);
  RedrawWindow(window, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
  return done ? 1 : 0;
}

// With all set, the window argument is ignored and each listed window with a handle and a type
// below 10 gets its type's flag. Otherwise a known window of type 10 or more stays opaque, and a
// window not in window_list uses layers_others.
void layers_apply(HWND window, int all) {
  if (all) {
    for (window_rec* rec = window_list; rec; rec = rec->next)
      if (rec->hwnd && rec->type < LAYERS_TYPES)
        window_set_alpha(rec->hwnd, layers_alpha(layers_percent, layers_enable[rec->type]));
    return;
  }
  window_rec* rec = window_find_by_hwnd(window);
  int enabled = rec ? (rec->type < LAYERS_TYPES ? layers_enable[rec->type] : 0) : layers_others;
  window_set_alpha(window, layers_alpha(layers_percent, enabled));
}

// ---------------------------------------------------------------- the dialog

namespace {

void layers_dialog_show_percent(HWND dialog, int percent) {
  char text[16];
  snprintf(text, sizeof text, "%d%%", percent);
  SetDlgItemTextA(dialog, LAYERS_PERCENT_TEXT, text);
}

}  // namespace

// The slider only updates the percent text. The globals change only on OK, which clamps the
// percent to 0 to 100, saves and reapplies to all windows. Cancel leaves them untouched, and FALSE
// lets the default dialog handling take other messages.
INT_PTR CALLBACK layers_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      for (int i = 0; i < LAYERS_TYPES; i++)
        CheckDlgButton(dialog, LAYERS_CHECK_FIRST + i, layers_enable[i] ? BST_CHECKED : BST_UNCHECKED);
      SendDlgItemMessageA(dialog, LAYERS_SLIDER, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
      SendDlgItemMessageA(dialog, LAYERS_SLIDER, TBM_SETPOS, TRUE, layers_percent);
      layers_dialog_show_percent(dialog, layers_percent);
      dialog_place(dialog, 0);
      return TRUE;
    case WM_HSCROLL:
      layers_dialog_show_percent(
          dialog, static_cast<int>(SendDlgItemMessageA(dialog, LAYERS_SLIDER, TBM_GETPOS, 0, 0)));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        for (int i = 0; i < LAYERS_TYPES; i++)
          layers_enable[i] = IsDlgButtonChecked(dialog, LAYERS_CHECK_FIRST + i) == BST_CHECKED;
        int percent = static_cast<int>(SendDlgItemMessageA(dialog, LAYERS_SLIDER, TBM_GETPOS, 0, 0));
        layers_percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
        layers_save();
        layers_apply(nullptr, 1);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

// ---------------------------------------------------------------- registry values

namespace {

// windows_version_flag 1 uses "Varn" under HKEY_CLASSES_ROOT; any other value uses reg_program_key
// under HKEY_CURRENT_USER.
HKEY program_root() { return windows_version_flag == 1 ? HKEY_CLASSES_ROOT : HKEY_CURRENT_USER; }
const char* program_path() { return windows_version_flag == 1 ? "Varn" : reg_program_key; }

}  // namespace

// Creates the program key when it is missing. RegSetValueA writes the default value of the subkey,
// creating the subkey. The length counts the terminating zero. Returns 0 on a null argument or any
// failure.
int reg_set_value(const char* subkey, const char* text) {
  if (!subkey || !text) return 0;
  HKEY program;
  if (RegCreateKeyA(program_root(), program_path(), &program) != ERROR_SUCCESS) return 0;
  LONG result = RegSetValueA(program, subkey, REG_SZ, text, static_cast<DWORD>(strlen(text) + 1));
  RegCloseKey(program);
  return result == ERROR_SUCCESS ? 1 : 0;
}

// The buffer is emptied before anything else can fail, so a caller sees an empty string on every
// failure after the size check. Only the subkey's unnamed value of type REG_SZ or REG_EXPAND_SZ is
// accepted, and the latter is not expanded. The program key is closed once the subkey is open,
// because the subkey handle does not need it.
int reg_get_value(const char* subkey, char* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  buffer[0] = 0;
  if (!subkey) return 0;
  HKEY program;
  if (RegOpenKeyExA(program_root(), program_path(), 0, KEY_READ, &program) != ERROR_SUCCESS)
    return 0;
  HKEY key;
  LONG result = RegOpenKeyExA(program, subkey, 0, KEY_READ, &key);
  RegCloseKey(program);
  if (result != ERROR_SUCCESS) return 0;
  DWORD type = 0;
  DWORD length = static_cast<DWORD>(size);
  result = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &length);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
    buffer[0] = 0;
    return 0;
  }
  // A stored value need not end in a zero byte: terminate within the buffer.
  if (length >= size) length = static_cast<DWORD>(size - 1);
  // With size 8 and an 8-byte value stored without a zero byte, length 8 becomes 7, so the last
  // byte read gives way to the terminator.
  buffer[length] = 0;
  return 1;
}

// A null or empty subkey returns 0 before the program key is opened.
int reg_delete_key(const char* subkey) {
  if (!subkey || !*subkey) return 0;
  HKEY program;
  if (RegOpenKeyExA(program_root(), program_path(), 0, KEY_ALL_ACCESS, &program) != ERROR_SUCCESS)
    return 0;
  LONG result = RegDeleteKeyA(program, subkey);
  RegCloseKey(program);
  return result == ERROR_SUCCESS ? 1 : 0;
}
