// varnctl: drives a running Varn the way other programs do, through its shared-memory
// interface (the named mapping "Varn" with WM_USER+200 and WM_USER+201) and window messages.
//
//   varnctl wait [seconds]            wait for the frame window; prints its handle
//   varnctl cmd TEXT [flags]          run TEXT as a command line (WM_USER+200, wParam flags)
//   varnctl eval TEXT                 evaluate identifiers in TEXT (WM_USER+201); prints the view
//   varnctl raw SIZE MSG TEXT         like cmd/eval (MSG 200 or 201) through a mapping of SIZE bytes
//   varnctl fill SIZE MSG             send MSG (200 or 201) through a mapping of SIZE bytes that
//                                     holds no terminating zero at all
//   varnctl nomap MSG                 send MSG (200 or 201) while no mapping exists
//   varnctl close                     post WM_CLOSE to the frame
//   varnctl info                      frame and MDI children: class, title, rectangle; work area
//   varnctl rect TITLE ID             the screen rectangle of the window with control id ID
//                                     (0: the window itself) inside the MDI child or dialog
//                                     of that title, at any depth: "L,T,R,B visible"
//   varnctl serve                     run the requests read from standard input, one a line
//                                     (the arguments, separated by tabs), each answered as above
//                                     and ended by a line "\x1e" EXITCODE; errors are printed
//                                     with the answer (saves a process start per request)
//   varnctl ping STOPFILE             send WM_NULL to the frame every 10 ms until STOPFILE
//                                     exists; prints the count and the longest round trip
//   varnctl dialog TITLE ACTION ...   drive the dialog with that caption (waits for it); its
//                                     controls are found by their id at any depth:
//       wait | gone                   until it is shown | until it is closed
//       click ID                      click a button or check box
//       select ID N                   choose item N of a combo box (as the user would)
//       selectstring ID TEXT          choose the combo box item that begins with TEXT
//       settext ID TEXT | gettext ID  set or print a control's text
//       visible ID                    print 1 when the control is shown, else 0
//       enabled ID                    print 1 when the control takes input, else 0
//       at W H X Y                    left click at X,Y of a dialog W by H dialog units
//       checked ID                    print 1 when the check box or radio button is checked
//       listclick ID ROW              left click on row ROW of a list box
//       listtext ID                   print the selected row of a list box, then its rows
//       rect ID                       print the control's screen rectangle: left top right bottom
//       controls                      print every shown control of the dialog itself, one a
//                                     line: "ID CLASS STYLE left top right bottom" (STYLE in
//                                     hexadecimal)
//       extent ID POINTS FACE         of a list box: its horizontal extent, the width of its
//                                     client area and the width of its widest row without
//                                     its tabs in the font FACE of POINTS, in pixels (a font
//                                     handle of another process is no use here)
//       client                        print the screen rectangle of the dialog's client area:
//                                     left top right bottom
//       texts POINTS FACE             every shown static text, check box, radio button and
//                                     push button of the dialog itself with a text, one a
//                                     line: "ID NEEDW NEEDH HAVEW HAVEH", the room its text
//                                     takes in the font FACE of POINTS (wrapped where the
//                                     control wraps it, a check box's box added) and the room
//                                     the control gives it, in pixels
//       dropped                       print the screen rectangle of the list a combo box has
//                                     dropped down (fails when none is shown)
//       menuitem ID                   where command ID sits in the dialog's menu bar (fails
//                                     when it is not there), one line each:
//                                       "bar POS L T R B": the bar title holding it;
//                                       "menu LEVEL POS L T R B" or "menu LEVEL POS hidden": it
//                                       (or the drop-down leading to it) in the drop-down at
//                                       LEVEL, its rectangle while that drop-down is shown;
//                                       "state enabled" or "state grayed";
//                                       "checked yes" or "checked no"; "text TEXT"
//                                       or "system POS" for an item of the window's
//                                       system menu, which is looked at when the bar lacks it
//                                     (TITLE "(frame)" reads the frame's menu bar)
//
// The result of a request is printed as "result N" on the first line.
#include <io.h>
#include <windows.h>
#include <objidl.h>
#include <shlobj.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

HWND find_frame() { return FindWindowA("Varn32", nullptr); }

bool serving = false;   // requests come from standard input (serve)

HWND need_frame() {
  HWND frame = find_frame();
  if (!frame) {
    std::fprintf(stderr, "varnctl: no Varn32 window\n");
    if (!serving) std::exit(2);
  }
  return frame;
}

// Sends one request through a mapping of `size` bytes holding `text`.
int request(UINT msg, const char* text, size_t size, WPARAM flags, bool fill = false) {
  HWND frame = need_frame();
  if (!frame) return 2;
  HANDLE map = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                  static_cast<DWORD>(size), "Varn");
  if (!map) {
    std::fprintf(stderr, "varnctl: cannot create the mapping (%lu)\n", GetLastError());
    return 2;
  }
  char* view = static_cast<char*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, size));
  if (!view) {
    CloseHandle(map);
    std::fprintf(stderr, "varnctl: cannot map the view\n");
    return 2;
  }
  // The view is filled up to its size; a text longer than the view is left unterminated
  // on purpose, so the program's bounds checks are exercised.
  size_t len = std::strlen(text);
  std::memset(view, 0, size);
  std::memcpy(view, text, len < size ? len : size);
  if (fill) std::memset(view, 'x', size);
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(frame, msg, flags, 0, SMTO_NORMAL, 30000, &result)) {
    std::fprintf(stderr, "varnctl: no answer from the frame\n");
    UnmapViewOfFile(view);
    CloseHandle(map);
    return 3;
  }
  std::printf("result %lu\n", static_cast<unsigned long>(result));
  if (msg == WM_USER + 201) {
    std::string out(view, strnlen(view, size));
    std::printf("%s\n", out.c_str());
  }
  UnmapViewOfFile(view);
  CloseHandle(map);
  return 0;
}

void print_window(const char* what, HWND w) {
  char cls[256] = "", title[1024] = "";
  GetClassNameA(w, cls, sizeof cls);
  GetWindowTextA(w, title, sizeof title);
  RECT r;
  GetWindowRect(w, &r);
  std::printf("%s class=%s title=%s rect=%ld,%ld,%ld,%ld visible=%d\n", what, cls, title,
              r.left, r.top, r.right, r.bottom, IsWindowVisible(w) ? 1 : 0);
}

BOOL CALLBACK print_child(HWND w, LPARAM mdi) {
  if (GetParent(w) == reinterpret_cast<HWND>(mdi)) print_window("child", w);
  return TRUE;
}

int info() {
  HWND frame = need_frame();
  print_window("frame", frame);
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  std::printf("workarea %ld,%ld,%ld,%ld\n", work.left, work.top, work.right, work.bottom);
  HWND mdi = FindWindowExA(frame, nullptr, "MDIClient", nullptr);
  if (mdi) EnumChildWindows(mdi, print_child, reinterpret_cast<LPARAM>(mdi));
  return 0;
}

struct descendant_search {
  int id;
  HWND found;
};

BOOL CALLBACK find_descendant(HWND w, LPARAM data) {
  descendant_search* search = reinterpret_cast<descendant_search*>(data);
  if (GetDlgCtrlID(w) != search->id) return TRUE;
  search->found = w;
  return FALSE;
}

// The rectangle of a control of an MDI child or of a shown dialog, found by its id at any
// depth (the extra controls of a common dialog lie inside a dialog of their own).
int rect_of(const char* title, int id) {
  HWND frame = need_frame();
  HWND mdi = frame ? FindWindowExA(frame, nullptr, "MDIClient", nullptr) : nullptr;
  HWND window = mdi ? FindWindowExA(mdi, nullptr, nullptr, title) : nullptr;
  if (!window) {
    window = FindWindowA("#32770", title);
    if (window && !IsWindowVisible(window)) window = nullptr;
  }
  if (!window) {
    // A child window made a desktop window: a top-level window of the frame's process.
    window = FindWindowA(nullptr, title);
    DWORD owner = 0, program = 0;
    if (window) GetWindowThreadProcessId(window, &owner);
    GetWindowThreadProcessId(frame, &program);
    if (window && (owner != program || !IsWindowVisible(window))) window = nullptr;
  }
  if (!window) {
    std::fprintf(stderr, "varnctl: no window '%s'\n", title);
    return 1;
  }
  descendant_search search = {id, id ? nullptr : window};
  if (id) EnumChildWindows(window, find_descendant, reinterpret_cast<LPARAM>(&search));
  if (!search.found) {
    std::fprintf(stderr, "varnctl: no control %d in '%s'\n", id, title);
    return 1;
  }
  RECT r;
  GetWindowRect(search.found, &r);
  std::printf("%ld,%ld,%ld,%ld %d\n", r.left, r.top, r.right, r.bottom,
              IsWindowVisible(search.found) ? 1 : 0);
  return 0;
}

// Makes the shell link file LINK that points at TARGET (as a desktop shortcut is made).
int shortcut_make(const char* link_path, const char* target) {
  if (FAILED(CoInitialize(nullptr))) return 2;
  IShellLinkA* link = nullptr;
  IPersistFile* file = nullptr;
  wchar_t wide[MAX_PATH];
  bool made = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_IShellLinkA, reinterpret_cast<void**>(&link))) &&
              SUCCEEDED(link->SetPath(target)) &&
              SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
              MultiByteToWideChar(CP_ACP, 0, link_path, -1, wide, MAX_PATH) &&
              SUCCEEDED(file->Save(wide, TRUE));
  if (file) file->Release();
  if (link) link->Release();
  CoUninitialize();
  if (!made) std::fprintf(stderr, "varnctl: cannot make the shortcut '%s'\n", link_path);
  return made ? 0 : 1;
}

// Control ID of the MDI child whose title begins with TITLE, or NULL.
HWND child_control(const char* title, int id) {
  HWND frame = need_frame();
  HWND mdi = frame ? FindWindowExA(frame, nullptr, "MDIClient", nullptr) : nullptr;
  HWND window = nullptr;
  for (HWND w = mdi ? GetWindow(mdi, GW_CHILD) : nullptr; w && !window;
       w = GetWindow(w, GW_HWNDNEXT)) {
    char text[1024] = "";
    GetWindowTextA(w, text, sizeof text);
    if (_strnicmp(text, title, strlen(title)) == 0) window = w;
  }
  descendant_search search = {id, nullptr};
  if (window) EnumChildWindows(window, find_descendant, reinterpret_cast<LPARAM>(&search));
  if (!search.found) std::fprintf(stderr, "varnctl: no control %d in '%s'\n", id, title);
  return search.found;
}

// The screen point at the middle of row ROW of list box ID in the MDI child whose title
// begins with TITLE, for a real click or double click there.
int child_row_point(const char* title, int id, int row) {
  HWND list = child_control(title, id);
  if (!list) return 1;
  RECT rect = {0, 0, 0, 0};
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(list, LB_GETITEMRECT, static_cast<WPARAM>(row),
                           reinterpret_cast<LPARAM>(&rect), SMTO_NORMAL, 10000, &result) ||
      static_cast<LONG_PTR>(result) == LB_ERR) {
    std::fprintf(stderr, "varnctl: no row %d in list %d of '%s'\n", row, id, title);
    return 1;
  }
  POINT at = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  ClientToScreen(list, &at);
  std::printf("%ld %ld\n", at.x, at.y);
  return 0;
}

// The rows of list box ID in the MDI child whose title begins with TITLE, one a line.
int child_rows(const char* title, int id) {
  HWND list = child_control(title, id);
  if (!list) return 1;
  DWORD_PTR count = 0, length = 0;
  if (!SendMessageTimeoutW(list, LB_GETCOUNT, 0, 0, SMTO_NORMAL, 10000, &count)) return 3;
  for (DWORD_PTR row = 0; row < count; row++) {
    wchar_t wide[1024] = L"";
    char text[2048] = "";
    if (SendMessageTimeoutW(list, LB_GETTEXTLEN, row, 0, SMTO_NORMAL, 10000, &length) &&
        static_cast<LONG_PTR>(length) >= 0 && length < 1024) {
      SendMessageTimeoutW(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(wide), SMTO_NORMAL,
                          10000, &length);
      WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    }
    std::printf("%s\n", text);
  }
  return 0;
}

// The text of control ID in the MDI child whose title begins with TITLE (a field or the
// status history of a transfer window), after whether the control is shown.
int child_text(const char* title, int id) {
  HWND control = child_control(title, id);
  if (!control) return 1;
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutA(control, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 10000, &length))
    return 3;
  std::string text(length + 1, '\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutA(control, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(&text[0]),
                           SMTO_NORMAL, 10000, &copied))
    return 3;
  text.resize(copied);
  // Line breaks (and backslashes) written out as in C, so that the text stays one line whatever the console makes of
  // them.
  std::string shown;
  for (char c : text) {
    if (c == '\\') shown += "\\\\";
    else if (c == '\r') shown += "\\r";
    else if (c == '\n') shown += "\\n";
    else shown += c;
  }
  std::printf("%d\n%s\n", IsWindowVisible(control) ? 1 : 0, shown.c_str());
  return 0;
}

// What the editbox (control 1063) of an MDI child window shows: its first visible line, the
// caret's place (selection start and end) and how many lines it holds.
int edit_view(const char* title) {
  HWND frame = need_frame();
  HWND mdi = frame ? FindWindowExA(frame, nullptr, "MDIClient", nullptr) : nullptr;
  // The child whose title begins with the one given (a channel's title goes on with more).
  HWND window = nullptr;
  for (HWND w = mdi ? GetWindow(mdi, GW_CHILD) : nullptr; w && !window;
       w = GetWindow(w, GW_HWNDNEXT)) {
    char text[1024] = "";
    GetWindowTextA(w, text, sizeof text);
    if (_strnicmp(text, title, strlen(title)) == 0) window = w;
  }
  descendant_search search = {1063, nullptr};
  if (window) EnumChildWindows(window, find_descendant, reinterpret_cast<LPARAM>(&search));
  if (!search.found) {
    std::fprintf(stderr, "varnctl: no editbox in '%s'\n", title);
    return 1;
  }
  DWORD_PTR top = 0, selection = 0, lines = 0;
  if (!SendMessageTimeoutA(search.found, EM_GETFIRSTVISIBLELINE, 0, 0, SMTO_NORMAL, 30000, &top) ||
      !SendMessageTimeoutA(search.found, EM_GETSEL, 0, 0, SMTO_NORMAL, 30000, &selection) ||
      !SendMessageTimeoutA(search.found, EM_GETLINECOUNT, 0, 0, SMTO_NORMAL, 30000, &lines))
    return 3;
  std::printf("%lu %lu %lu %lu\n", static_cast<unsigned long>(top),
              static_cast<unsigned long>(LOWORD(selection)),
              static_cast<unsigned long>(HIWORD(selection)), static_cast<unsigned long>(lines));
  return 0;
}

HWND wait_dialog(const char* title, bool gone, double seconds) {
  DWORD until = GetTickCount() + static_cast<DWORD>(seconds * 1000);
  for (;;) {
    HWND dialog = FindWindowA("#32770", title);
    bool shown = dialog && IsWindowVisible(dialog);
    // Waiting for it to go: NULL once it is no longer shown, else the dialog at the end.
    if (shown != gone) return gone ? nullptr : dialog;
    if (static_cast<LONG>(GetTickCount() - until) >= 0) return gone ? dialog : nullptr;
    Sleep(100);
  }
}

// Where command `id` sits in the menu bar of `window`, as menu_reader.cpp describes it. The
// menu is read inside the program: varnctl_menu.dll (beside varnctl.exe) hooks the window's
// thread for the one question and writes the answer into a mapping of varnctl's.
int menu_item(HWND window, const char* title, UINT id) {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  char* slash = std::strrchr(path, '\\');
  if (!length || length >= MAX_PATH || !slash || slash - path + 18 >= MAX_PATH) return 2;
  std::strcpy(slash + 1, "varnctl_menu.dll");
  static HMODULE reader = LoadLibraryA(path);
  HOOKPROC hook_proc =
      reader ? reinterpret_cast<HOOKPROC>(
                   reinterpret_cast<void*>(GetProcAddress(reader, "varnctl_menu_hook")))
             : nullptr;
  if (!hook_proc) {
    std::fprintf(stderr, "varnctl: cannot load %s\n", path);
    return 2;
  }
  constexpr DWORD size = 4096;
  char name[64];
  std::snprintf(name, sizeof name, "varnctl menu answer %lu", GetCurrentProcessId());
  HANDLE map = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
  char* view = map ? static_cast<char*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, size))
                   : nullptr;
  if (!view) {
    std::fprintf(stderr, "varnctl: cannot make the mapping for the menu's answer\n");
    if (map) CloseHandle(map);
    return 2;
  }
  std::memset(view, 0, size);
  HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, hook_proc, reader,
                                 GetWindowThreadProcessId(window, nullptr));
  DWORD_PTR result = 0;
  bool answered = hook && SendMessageTimeoutA(window, RegisterWindowMessageA("varnctl menu item"),
                                              id, GetCurrentProcessId(), SMTO_NORMAL, 10000,
                                              &result);
  if (hook) UnhookWindowsHookEx(hook);
  std::string text(view, strnlen(view, size));
  UnmapViewOfFile(view);
  CloseHandle(map);
  if (!answered) {
    std::fprintf(stderr, "varnctl: no answer about the menu of '%s'\n", title);
    return 3;
  }
  if (text.empty()) {
    std::fprintf(stderr, "varnctl: no item %u in the menu bar of '%s'\n", id, title);
    return 1;
  }
  std::printf("%s", text.c_str());
  return 0;
}

// How long a dialog may take to appear or to close: a wait ends as soon as it does, and a
// loaded machine opens and closes dialogs several times slower than a quiet one.
constexpr double DIALOG_WAIT_SECONDS = 45;

int drive_dialog(int argc, char** argv) {
  const char* title = argv[2];
  std::string action = argv[3];
  if (action == "gone") {
    if (wait_dialog(title, true, DIALOG_WAIT_SECONDS)) {
      std::fprintf(stderr, "varnctl: the dialog '%s' is still open\n", title);
      return 1;
    }
    return 0;
  }
  // "(frame)" names the program's frame (its menu bar) rather than a dialog.
  HWND dialog = std::strcmp(title, "(frame)") == 0 ? find_frame()
                                                   : wait_dialog(title, false, DIALOG_WAIT_SECONDS);
  if (!dialog) {
    std::fprintf(stderr, "varnctl: no dialog '%s'\n", title);
    return 1;
  }
  DWORD_PTR result = 0;
  auto send = [&](HWND to, UINT msg, WPARAM w, LPARAM l) {
    return SendMessageTimeoutA(to, msg, w, l, SMTO_NORMAL, 10000, &result) != 0;
  };
  int id = argc > 4 ? std::atoi(argv[4]) : 0;
  HWND control = GetDlgItem(dialog, id);
  // A control of a dialog inside the dialog (the extra controls of a common dialog).
  if (!control && id) {
    descendant_search search = {id, nullptr};
    EnumChildWindows(dialog, find_descendant, reinterpret_cast<LPARAM>(&search));
    control = search.found;
  }
  if (action == "wait") return 0;
  if (action == "at" && argc >= 8) {
    RECT client;
    GetClientRect(dialog, &client);
    int x = std::atoi(argv[6]) * client.right / std::atoi(argv[4]);
    int y = std::atoi(argv[7]) * client.bottom / std::atoi(argv[5]);
    PostMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageA(dialog, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    return 0;
  }
  if (action == "menuitem") return menu_item(dialog, title, static_cast<UINT>(id));
  if (action == "controls") {
    for (HWND w = GetWindow(dialog, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
      if (!IsWindowVisible(w)) continue;
      char cls[64] = "";
      GetClassNameA(w, cls, sizeof cls);
      RECT r;
      GetWindowRect(w, &r);
      std::printf("%d %s %lx %ld %ld %ld %ld\n", GetDlgCtrlID(w), cls,
                  static_cast<unsigned long>(GetWindowLongA(w, GWL_STYLE)), r.left, r.top,
                  r.right, r.bottom);
    }
    return 0;
  }
  if (action == "extent" && control) {
    send(control, LB_GETHORIZONTALEXTENT, 0, 0);
    long extent = static_cast<long>(result);
    send(control, LB_GETCOUNT, 0, 0);
    LONG_PTR count = static_cast<LONG_PTR>(result);
    RECT client;
    GetClientRect(control, &client);
    HDC dc = GetDC(nullptr);
    HFONT font = argc >= 7 ? CreateFontA(-MulDiv(std::atoi(argv[5]), GetDeviceCaps(dc, LOGPIXELSY),
                                                72),
                                         0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                                         argv[6])
                           : nullptr;
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    long widest = 0;
    for (LONG_PTR row = 0; row < count; ++row) {
      wchar_t wide[512] = L"";
      if (!SendMessageTimeoutW(control, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0, SMTO_NORMAL,
                               10000, &result) ||
          static_cast<LONG_PTR>(result) < 0 || result >= 512)
        continue;
      SendMessageTimeoutW(control, LB_GETTEXT, static_cast<WPARAM>(row),
                          reinterpret_cast<LPARAM>(wide), SMTO_NORMAL, 10000, &result);
      std::wstring plain;
      for (const wchar_t* c = wide; *c; ++c)
        if (*c != L'\t') plain += *c;
      SIZE size = {0, 0};
      GetTextExtentPoint32W(dc, plain.c_str(), static_cast<int>(plain.size()), &size);
      if (size.cx > widest) widest = size.cx;
    }
    if (old) SelectObject(dc, old);
    if (font) DeleteObject(font);
    ReleaseDC(nullptr, dc);
    std::printf("%ld %ld %ld\n", extent, static_cast<long>(client.right), widest);
    return 0;
  }
  if (action == "client") {
    RECT r;
    GetClientRect(dialog, &r);
    MapWindowPoints(dialog, nullptr, reinterpret_cast<POINT*>(&r), 2);
    std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
    return 0;
  }
  if (action == "texts" && argc >= 6) {
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontA(-MulDiv(std::atoi(argv[4]), GetDeviceCaps(dc, LOGPIXELSY), 72), 0,
                             0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, argv[5]);
    HGDIOBJ old = SelectObject(dc, font);
    for (HWND w = GetWindow(dialog, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
      if (!IsWindowVisible(w)) continue;
      char cls[64] = "";
      GetClassNameA(w, cls, sizeof cls);
      LONG style = GetWindowLongA(w, GWL_STYLE);
      bool is_static = _stricmp(cls, "Static") == 0;
      bool is_button = _stricmp(cls, "Button") == 0;
      if (!is_static && !is_button) continue;
      int kind = style & (is_static ? SS_TYPEMASK : BS_TYPEMASK);
      bool check = false;
      if (is_static) {
        if (kind != SS_LEFT && kind != SS_CENTER && kind != SS_RIGHT &&
            kind != SS_LEFTNOWORDWRAP && kind != SS_SIMPLE)
          continue;
      } else {
        if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON ||
            kind == BS_AUTORADIOBUTTON || kind == BS_3STATE || kind == BS_AUTO3STATE)
          check = true;
        else if (kind != BS_PUSHBUTTON && kind != BS_DEFPUSHBUTTON)
          continue;
        if (style & (BS_ICON | BS_BITMAP)) continue;
      }
      wchar_t text[1024] = L"";
      if (!SendMessageTimeoutW(w, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_NORMAL,
                               10000, &result) ||
          !text[0])
        continue;
      RECT have;
      GetClientRect(w, &have);
      // The room the text has: a check box gives the box and a gap to its left, a push button
      // its frame.
      int width = have.right - (check ? GetSystemMetrics(SM_CXMENUCHECK) + 4 : 0) -
                  (check || is_static ? 0 : 4);
      int height = have.bottom - (is_button && !check ? 4 : 0);
      bool wraps = is_static ? (kind != SS_LEFTNOWORDWRAP && kind != SS_SIMPLE)
                             : (style & BS_MULTILINE) != 0;
      UINT flags = DT_CALCRECT | (wraps ? DT_WORDBREAK : DT_SINGLELINE) |
                   (is_static && (style & SS_NOPREFIX) ? DT_NOPREFIX : 0) |
                   // Such a static breaks a word too long for its line, as an edit control does.
                   (is_static && (style & SS_EDITCONTROL) ? DT_EDITCONTROL : 0);
      RECT need = {0, 0, width > 0 ? width : 1, 0};
      DrawTextW(dc, text, -1, &need, flags);
      std::printf("%d %ld %ld %d %d\n", GetDlgCtrlID(w), need.right, need.bottom, width, height);
    }
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    return 0;
  }
  if (action == "focus") {
    // The identifier of the dialog's control that holds the keyboard focus (0: none of its
    // controls does).
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
    HWND focus = GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
    std::printf("%d\n", focus && IsChild(dialog, focus) ? GetDlgCtrlID(focus) : 0);
    return 0;
  }
  if (action == "dropped") {
    // The dropped list of a combo box is a top-level window of its own class.
    struct found_rec {
      DWORD process;
      RECT rect;
      bool any;
    } found = {0, {0, 0, 0, 0}, false};
    GetWindowThreadProcessId(dialog, &found.process);
    EnumWindows(
        [](HWND w, LPARAM l) -> BOOL {
          auto* f = reinterpret_cast<found_rec*>(l);
          char cls[32] = "";
          DWORD process = 0;
          GetWindowThreadProcessId(w, &process);
          if (process != f->process || !IsWindowVisible(w) || !GetClassNameA(w, cls, sizeof cls) ||
              lstrcmpiA(cls, "ComboLBox") != 0)
            return TRUE;
          GetWindowRect(w, &f->rect);
          f->any = true;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    if (!found.any) {
      std::fprintf(stderr, "varnctl: no dropped list in '%s'\n", title);
      return 1;
    }
    std::printf("%ld %ld %ld %ld\n", found.rect.left, found.rect.top, found.rect.right,
                found.rect.bottom);
    return 0;
  }
  if (!control) {
    std::fprintf(stderr, "varnctl: no control %d in '%s'\n", id, title);
    return 1;
  }
  if (action == "click") {
    // A check box changes state first; then the dialog hears the click as from the user.
    LONG style = GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK;
    if (style == BS_AUTOCHECKBOX || style == BS_AUTORADIOBUTTON) {
      send(control, BM_GETCHECK, 0, 0);
      send(control, BM_SETCHECK, result == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
    }
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
    return 0;
  }
  if ((action == "select" || action == "selectstring") && argc >= 6) {
    bool ok = action == "select"
                  ? send(control, CB_SETCURSEL, std::strtoul(argv[5], nullptr, 0), 0)
                  : send(control, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>(argv[5]));
    if (!ok || static_cast<LONG_PTR>(result) == CB_ERR) {
      std::fprintf(stderr, "varnctl: no item '%s' in control %d\n", argv[5], id);
      return 1;
    }
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(control));
    return 0;
  }
  if (action == "settext" && argc >= 6) {
    send(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[5]));
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_EDITCHANGE), reinterpret_cast<LPARAM>(control));
    return 0;
  }
  if (action == "checked") {
    send(control, BM_GETCHECK, 0, 0);
    std::printf("%d\n", result == BST_CHECKED ? 1 : 0);
    return 0;
  }
  if (action == "listclick" && argc >= 6) {
    RECT row = {0, 0, 0, 0};
    // A row scrolled out of sight is brought into view first, as a user would scroll to it.
    RECT client = {0, 0, 0, 0};
    GetClientRect(control, &client);
    if (send(control, LB_GETITEMRECT, std::strtoul(argv[5], nullptr, 0),
             reinterpret_cast<LPARAM>(&row)) &&
        static_cast<LONG_PTR>(result) != LB_ERR &&
        (row.top < client.top || row.bottom > client.bottom))
      send(control, LB_SETTOPINDEX, std::strtoul(argv[5], nullptr, 0), 0);
    if (!send(control, LB_GETITEMRECT, std::strtoul(argv[5], nullptr, 0),
              reinterpret_cast<LPARAM>(&row)) ||
        static_cast<LONG_PTR>(result) == LB_ERR) {
      std::fprintf(stderr, "varnctl: no row %s in list %d\n", argv[5], id);
      return 1;
    }
    LPARAM at = MAKELPARAM((row.left + row.right) / 2, (row.top + row.bottom) / 2);
    PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(control, WM_LBUTTONUP, 0, at);
    return 0;
  }
  // The screen point at the middle of a list row, for a real click there (a double click
  // is only made by the mouse itself).
  if (action == "rowpoint" && argc >= 6) {
    RECT row = {0, 0, 0, 0};
    if (!send(control, LB_GETITEMRECT, std::strtoul(argv[5], nullptr, 0),
              reinterpret_cast<LPARAM>(&row)) ||
        static_cast<LONG_PTR>(result) == LB_ERR) {
      std::fprintf(stderr, "varnctl: no row %s in list %d\n", argv[5], id);
      return 1;
    }
    POINT at = {(row.left + row.right) / 2, (row.top + row.bottom) / 2};
    ClientToScreen(control, &at);
    std::printf("%ld %ld\n", at.x, at.y);
    return 0;
  }
  if (action == "listtext") {
    send(control, LB_GETCURSEL, 0, 0);
    LONG_PTR selected = static_cast<LONG_PTR>(result);
    send(control, LB_GETCOUNT, 0, 0);
    LONG_PTR count = static_cast<LONG_PTR>(result);
    char text[1024];
    for (LONG_PTR i = -1; i < count; i++) {
      LONG_PTR row = i < 0 ? selected : i;
      text[0] = 0;
      // The wide form: the text is marshalled whole between processes.
      wchar_t wide[512] = L"";
      if (row >= 0 &&
          SendMessageTimeoutW(control, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0, SMTO_NORMAL,
                              10000, &result) &&
          static_cast<LONG_PTR>(result) >= 0 && result < 512) {
        SendMessageTimeoutW(control, LB_GETTEXT, static_cast<WPARAM>(row),
                            reinterpret_cast<LPARAM>(wide), SMTO_NORMAL, 10000, &result);
        WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
      }
      std::printf("%s\n", text);
    }
    return 0;
  }
  if (action == "rect") {
    RECT r;
    GetWindowRect(control, &r);
    std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
    return 0;
  }
  if (action == "visible") {
    std::printf("%d\n", IsWindowVisible(control) ? 1 : 0);
    return 0;
  }
  if (action == "enabled") {
    std::printf("%d\n", IsWindowEnabled(control) ? 1 : 0);
    return 0;
  }
  if (action == "gettext") {
    // WM_GETTEXT itself: GetWindowText does not ask a window of another process.
    char text[1024] = "";
    send(control, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    std::printf("%s\n", text);
    return 0;
  }
  std::fprintf(stderr, "varnctl: unknown dialog action '%s'\n", action.c_str());
  return 2;
}

int usage() {
  std::fprintf(stderr, "usage: varnctl wait|cmd|eval|raw|nomap|close|info|rect|editview|childrow|childrows|childtext|shortcut|ping|dialog ...\n");
  return 2;
}

// Round trips of WM_NULL to the frame: how long it leaves sent messages waiting.
int ping(const char* stop_file) {
  HWND frame = need_frame();
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  double worst = 0, total = 0;
  long count = 0, failed = 0;
  while (GetFileAttributesA(stop_file) == INVALID_FILE_ATTRIBUTES) {
    DWORD_PTR result = 0;
    QueryPerformanceCounter(&start);
    if (!SendMessageTimeoutA(frame, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result)) failed++;
    QueryPerformanceCounter(&end);
    double ms = 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                static_cast<double>(frequency.QuadPart);
    if (ms > worst) worst = ms;
    total += ms;
    count++;
    Sleep(10);
  }
  std::printf("pings %ld failed %ld worst %.1f ms mean %.2f ms\n", count, failed, worst,
              count ? total / static_cast<double>(count) : 0.0);
  return 0;
}

int run(int argc, char** argv);

// Requests read from standard input until it ends, one a line: the arguments of a single
// run, separated by tabs. Each is answered as that run would be, a missing frame too, with
// its errors in the answer, and ended by a line "\x1e" EXITCODE.
int serve() {
  serving = true;
  _dup2(_fileno(stdout), _fileno(stderr));
  char line[8192];
  while (std::fgets(line, sizeof line, stdin)) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::vector<std::string> words{"varnctl"};
    for (size_t at = 0;;) {
      size_t tab = text.find('\t', at);
      words.push_back(text.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    std::vector<char*> args;
    for (std::string& word : words) args.push_back(&word[0]);
    args.push_back(nullptr);
    int code = words[1] == "serve" ? usage() : run(static_cast<int>(words.size()), args.data());
    std::fflush(stderr);
    std::printf("\x1e%d\n", code);
    std::fflush(stdout);
  }
  return 0;
}

int run(int argc, char** argv) {
  if (argc < 2) return usage();
  std::string verb = argv[1];
  if (verb == "wait") {
    double seconds = argc > 2 ? std::atof(argv[2]) : 30;
    DWORD until = GetTickCount() + static_cast<DWORD>(seconds * 1000);
    for (;;) {
      HWND frame = find_frame();
      if (frame && IsWindowVisible(frame)) {
        std::printf("frame %p\n", static_cast<void*>(frame));
        return 0;
      }
      if (static_cast<LONG>(GetTickCount() - until) >= 0) break;
      Sleep(100);
    }
    std::fprintf(stderr, "varnctl: no Varn32 window after %.0f s\n", seconds);
    return 1;
  }
  if (verb == "cmd" && argc >= 3)
    return request(WM_USER + 200, argv[2], 4096, argc > 3 ? std::strtoul(argv[3], nullptr, 0) : 0);
  if (verb == "eval" && argc >= 3) return request(WM_USER + 201, argv[2], 4096, 0);
  if (verb == "raw" && argc >= 5)
    return request(WM_USER + std::atoi(argv[3]), argv[4], std::strtoul(argv[2], nullptr, 0), 0);
  if (verb == "fill" && argc >= 4)
    return request(WM_USER + std::atoi(argv[3]), "", std::strtoul(argv[2], nullptr, 0), 0, true);
  if (verb == "nomap" && argc >= 3) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(need_frame(), WM_USER + std::atoi(argv[2]), 0, 0, SMTO_NORMAL,
                             30000, &result))
      return 3;
    std::printf("result %lu\n", static_cast<unsigned long>(result));
    return 0;
  }
  if (verb == "close") {
    PostMessageA(need_frame(), WM_CLOSE, 0, 0);
    return 0;
  }
  if (verb == "info") return info();
  if (verb == "rect" && argc >= 4) return rect_of(argv[2], std::atoi(argv[3]));
  if (verb == "editview" && argc >= 3) return edit_view(argv[2]);
  if (verb == "childrow" && argc >= 5)
    return child_row_point(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  if (verb == "childrows" && argc >= 4) return child_rows(argv[2], std::atoi(argv[3]));
  if (verb == "childtext" && argc >= 4) return child_text(argv[2], std::atoi(argv[3]));
  if (verb == "shortcut" && argc >= 4) return shortcut_make(argv[2], argv[3]);
  if (verb == "ping" && argc >= 3) return ping(argv[2]);
  if (verb == "serve") return serve();
  if (verb == "dialog" && argc >= 4) return drive_dialog(argc, argv);
  return usage();
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
