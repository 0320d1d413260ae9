#include "ui/uninstall.h"

#include <windows.h>

#include <cstring>


int uninstall_run() { return 0; }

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
