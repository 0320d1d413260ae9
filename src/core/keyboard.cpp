/*
 * Hands every keyboard hook call unchanged to the next hook.
 */
#include "core/keyboard.h"

LRESULT CALLBACK KeyboardProc(int code, WPARAM key, LPARAM flags) {
  return CallNextHookEx(nullptr, code, key, flags);
}
