// varnctl_menu.dll: reads a window's menu bar inside the program that owns the window.
//
// Wine keeps a process's menus to itself: GetMenuItemCount, GetMenuItemRect and the rest fail
// on a menu of another process. varnctl therefore hooks the window's thread with this DLL
// (SetWindowsHookEx loads it into that process) and sends the window the registered message
// "varnctl menu item" with the command id in wParam and varnctl's process id in lParam. The
// hook finds the item in the window's menu bar, at any depth, and writes what it found into
// the mapping "varnctl menu answer PID" that varnctl made:
//
//   bar POS L T R B            the menu bar title holding the item: its position, its screen
//                              rectangle
//   menu LEVEL POS L T R B     the item (or the drop-down leading to it) at position POS of the
//   menu LEVEL POS hidden      drop-down at LEVEL (1: under the bar title): its screen rectangle
//                              while that drop-down is shown, else "hidden"
//   state enabled|grayed       whether the item can be chosen: grayed when it or a drop-down
//                              leading to it is grayed
//   checked yes|no             whether the item itself carries a check mark
//   text TEXT                  the item's own text
//
//   system POS                 instead of "bar" and "menu": the item sits at position POS of
//                              the window's system menu (looked at when the bar lacks it)
//
// Nothing is written when neither the menu bar nor the system menu has such an item. The hook
// only reads: the menu is used by real clicks.
#include <windows.h>

namespace {

constexpr int MAX_DEPTH = 8;
constexpr DWORD ANSWER_SIZE = 4096;

struct found_item {
  HMENU menus[MAX_DEPTH];   // menus[0] is the bar, menus[k] the drop-down at level k
  int positions[MAX_DEPTH];
  int depth;                // levels below the bar: the item is in menus[depth]
};

// Finds command `id` in `menu` and the drop-downs below it; fills `found` from `level` on.
bool find_item(HMENU menu, UINT id, int level, found_item& found) {
  int count = GetMenuItemCount(menu);
  for (int pos = 0; pos < count; pos++) {
    found.menus[level] = menu;
    found.positions[level] = pos;
    HMENU sub = GetSubMenu(menu, pos);
    if (sub) {
      if (level + 1 < MAX_DEPTH && find_item(sub, id, level + 1, found)) return true;
      continue;
    }
    if (level > 0 && GetMenuItemID(menu, pos) == id) {
      found.depth = level;
      return true;
    }
  }
  return false;
}

// Whether the drop-down of `menu` is shown: a visible menu window of this thread holds it
// (before that, its items' rectangles are not yet where they will be seen).
bool drop_down_shown(HMENU menu) {
  struct search {
    HMENU menu;
    bool shown;
  } s = {menu, false};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND w, LPARAM data) -> BOOL {
        search* s = reinterpret_cast<search*>(data);
        char cls[16] = "";
        if (!IsWindowVisible(w) || !GetClassNameA(w, cls, sizeof cls) ||
            lstrcmpA(cls, "#32768") != 0 ||
            reinterpret_cast<HMENU>(SendMessageA(w, MN_GETHMENU, 0, 0)) != s->menu)
          return TRUE;
        s->shown = true;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&s));
  return s.shown;
}

void append(char* out, const char* text) {
  int used = lstrlenA(out);
  if (used + lstrlenA(text) < static_cast<int>(ANSWER_SIZE)) lstrcpyA(out + used, text);
}

void answer(HWND window, UINT id, DWORD asker) {
  char name[64];
  wsprintfA(name, "varnctl menu answer %lu", asker);
  HANDLE map = OpenFileMappingA(FILE_MAP_WRITE, FALSE, name);
  if (!map) return;
  char* out = static_cast<char*>(MapViewOfFile(map, FILE_MAP_WRITE, 0, 0, ANSWER_SIZE));
  if (out) {
    out[0] = 0;
    found_item found = {};
    HMENU bar = GetMenu(window);
    if (bar && find_item(bar, id, 0, found)) {
      char line[128];
      RECT r = {0, 0, 0, 0};
      GetMenuItemRect(window, bar, found.positions[0], &r);
      wsprintfA(line, "bar %d %ld %ld %ld %ld\n", found.positions[0], r.left, r.top, r.right,
                r.bottom);
      append(out, line);
      for (int level = 1; level <= found.depth; level++) {
        if (drop_down_shown(found.menus[level]) &&
            GetMenuItemRect(nullptr, found.menus[level], found.positions[level], &r))
          wsprintfA(line, "menu %d %d %ld %ld %ld %ld\n", level, found.positions[level], r.left,
                    r.top, r.right, r.bottom);
        else
          wsprintfA(line, "menu %d %d hidden\n", level, found.positions[level]);
        append(out, line);
      }
      // The item can be chosen when neither it nor a drop-down leading to it is grayed.
      bool grayed = false;
      for (int level = 0; level <= found.depth; level++)
        if (GetMenuState(found.menus[level], found.positions[level], MF_BYPOSITION) &
            (MF_GRAYED | MF_DISABLED))
          grayed = true;
      append(out, grayed ? "state grayed\n" : "state enabled\n");
      UINT own = GetMenuState(found.menus[found.depth], found.positions[found.depth], MF_BYPOSITION);
      append(out, own & MF_CHECKED ? "checked yes\n" : "checked no\n");
      char text[300] = "";
      GetMenuStringA(found.menus[found.depth], found.positions[found.depth], text, sizeof text,
                     MF_BYPOSITION);
      append(out, "text ");
      append(out, text);
      append(out, "\n");
    } else if (HMENU system = GetSystemMenu(window, FALSE)) {
      // Not in the menu bar: an item of the window's system menu, read the same way.
      int count = GetMenuItemCount(system);
      for (int pos = 0; pos < count; pos++) {
        if (GetSubMenu(system, pos) || GetMenuItemID(system, pos) != id) continue;
        char line[64];
        wsprintfA(line, "system %d\n", pos);
        append(out, line);
        UINT own = GetMenuState(system, pos, MF_BYPOSITION);
        append(out, own & (MF_GRAYED | MF_DISABLED) ? "state grayed\n" : "state enabled\n");
        append(out, own & MF_CHECKED ? "checked yes\n" : "checked no\n");
        char text[300] = "";
        GetMenuStringA(system, pos, text, sizeof text, MF_BYPOSITION);
        append(out, "text ");
        append(out, text);
        append(out, "\n");
        break;
      }
    }
    UnmapViewOfFile(out);
  }
  CloseHandle(map);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK varnctl_menu_hook(int code, WPARAM wparam,
                                                                     LPARAM lparam) {
  if (code == HC_ACTION) {
    const CWPSTRUCT* message = reinterpret_cast<const CWPSTRUCT*>(lparam);
    if (message->message == RegisterWindowMessageA("varnctl menu item"))
      answer(message->hwnd, static_cast<UINT>(message->wParam),
             static_cast<DWORD>(message->lParam));
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}
