#include "ui/uninstall.h"

#include <windows.h>

#include <cstring>


#include "core/util.h"

namespace {
enum {
  STR_UNINSTALL_TITLE = 5651,          // "Varn Uninstall"
  STR_UNINSTALL_NOT_AVAILABLE = 6231,  // "The uninstaller is not yet available."
};
}  // namespace

// The removal itself is not built yet: say so rather than pretend to have removed anything.
int uninstall_run() {
  char title[TEXT_MAX], text[TEXT_MAX];
  MessageBoxA(nullptr, string_table_get(STR_UNINSTALL_NOT_AVAILABLE, text),
              string_table_get(STR_UNINSTALL_TITLE, title), MB_OK | MB_ICONINFORMATION);
  return 0;
}

int uninstall_key_set_value(const char* name, const char* value) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                      "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Varn", 0, nullptr, 0,
                      KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return 0;
  LONG result = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                               static_cast<DWORD>(strlen(value) + 1));
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}
