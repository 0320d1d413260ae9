// Paths, files, the clipboard, the system version, list boxes and play-queue files.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <io.h>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"

char program_folder[MAX_PATH];
char program_file[MAX_PATH];

// ---------------------------------------------------------------- paths

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool has_drive(const char* path) {
  return ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z')) && path[1] == ':';
}

// The parts of a path: drive ("C:"), folder (up to its last separator), name and extension.
struct path_parts {
  std::string drive, folder, name, extension;
};

path_parts path_split(const char* path) {
  path_parts parts;
  if (has_drive(path)) {
    parts.drive.assign(path, 2);
    path += 2;
  }
  const char* last = nullptr;
  for (const char* p = path; *p; p++)
    if (is_separator(*p)) last = p;
  if (last) {
    parts.folder.assign(path, static_cast<size_t>(last + 1 - path));
    path = last + 1;
  }
  const char* dot = strrchr(path, '.');
  if (dot) {
    parts.name.assign(path, static_cast<size_t>(dot - path));
    parts.extension = dot;
  } else {
    parts.name = path;
  }
  return parts;
}

void path_join(char* out, const path_parts& parts) {
  std::string whole = parts.drive + parts.folder + parts.name + parts.extension;
  str_copy(out, whole.c_str(), MAX_PATH);
}

}  // namespace

const char* path_absolute(const char* path) {
  static char result[TEXT_MAX];
  if (!path) path = "";
  if (has_drive(path) || path[0] == '\\') {
    str_copy(result, path, sizeof result);
  } else {
    snprintf(result, sizeof result, "%s%s", program_folder, path);
  }
  return result;
}

const char* path_strip_program_dir(const char* path) {
  if (!path) return "";
  size_t length = strlen(program_folder);
  if (length > 0 && _strnicmp(path, program_folder, length) == 0) return path + length;
  return path;
}

void path_compose(char* out, const char* path) {
  if (!out) return;
  path_join(out, path_split(path ? path : ""));
}

void path_compose_default(char* out, const char* path) {
  if (!out) return;
  path_parts parts = path_split(path ? path : "");
  if (parts.drive.empty() && parts.folder.empty()) {
    path_parts folder = path_split(program_folder);
    parts.drive = folder.drive;
    parts.folder = folder.folder;
  }
  path_join(out, parts);
}

// ---------------------------------------------------------------- file tests

FILETIME file_write_time(const char* path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!path || !GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return FILETIME{};
  return data.ftLastWriteTime;
}

int file_exists(const char* path, int mode) {
  if (!path || !*path || strpbrk(path, "*?")) return 0;
  char full[TEXT_MAX + 4];
  str_copy(full, path, TEXT_MAX);
  size_t length = strlen(full);
  // "C:" and "folder\" are tested as "C:\." and "folder\.".
  if (full[length - 1] == ':') strcat(full, "\\.");
  else if (is_separator(full[length - 1])) strcat(full, ".");
  if (file_is_device(path)) return 0;
  DWORD attributes = GetFileAttributesA(full);
  if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
  const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (mode == FILE_PLAIN) return folder ? 0 : 1;
  if (mode == FILE_FOLDER) return folder ? 1 : 0;
  return 1;
}

int file_is_device(const char* name) {
  if (!name || !*name) return 0;
  // "\\.\" and "\\?\" name the devices themselves.
  if (!strncmp(name, "\\\\.\\", 4) || !strncmp(name, "\\\\?\\", 4)) return 1;
  // A device may be written with a colon after it ("COM1:", "aux :"): the system drops the
  // colons and blanks at the end, and so does this test. A drive ("C:") stays a drive.
  char whole[MAX_PATH];
  str_copy(whole, name, sizeof whole);
  size_t end = strlen(whole);
  while (end && (whole[end - 1] == ':' || whole[end - 1] == ' ')) whole[--end] = 0;
  if (end == 1 && strchr(name + 1, ':')) return 0;
  name = whole;
  // The name itself, without folder and extension (and the blanks the system drops).
  const char* base = name;
  for (const char* p = name; *p; p++)
    if (is_separator(*p) || *p == ':') base = p + 1;
  char stem[MAX_PATH];
  str_copy(stem, base, sizeof stem);
  stem[strcspn(stem, ".")] = 0;
  size_t length = strlen(stem);
  while (length && stem[length - 1] == ' ') stem[--length] = 0;
  // The reserved names are told by name alone: opening one to look (a serial port, a
  // printer) can wait on the device for good.
  static const char* const reserved[] = {"con", "prn", "aux", "nul", "clock$", "conin$", "conout$"};
  for (const char* device : reserved)
    if (!_stricmp(stem, device)) return 1;
  if (length == 4 && (!_strnicmp(stem, "com", 3) || !_strnicmp(stem, "lpt", 3)) &&
      stem[3] >= '0' && stem[3] <= '9')
    return 1;
  // The system takes the superscript digits one to three for digits as well ("COM¹",
  // "LPT³"). They are told in the code page the file functions read names in (in the ANSI
  // code page 1252 the bytes B9, B2 and B3; in UTF-8 two bytes each).
  if (length > 3 && length <= 8 && (!_strnicmp(stem, "com", 3) || !_strnicmp(stem, "lpt", 3))) {
    wchar_t digit[8];
    int n = MultiByteToWideChar(AreFileApisANSI() ? CP_ACP : CP_OEMCP, MB_ERR_INVALID_CHARS,
                                stem + 3, static_cast<int>(length - 3), digit, 8);
    if (n == 1 && (digit[0] == 0x00B9 || digit[0] == 0x00B2 || digit[0] == 0x00B3)) return 1;
  }
  if (!*base) return 0;

  HANDLE handle = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    DWORD type = GetFileType(handle);
    CloseHandle(handle);
    if (type == FILE_TYPE_CHAR) return 1;
  }
  char target[MAX_PATH];
  if (*stem && QueryDosDeviceA(stem, target, sizeof target) != 0) return 1;
  return 0;
}

void file_name_fix_device(char* name, size_t size) {
  if (!name || !file_is_device(name)) return;
  size_t length = strlen(name);
  if (length + 1 < size) {
    name[length] = '_';
    name[length + 1] = 0;
  }
}

int file_name_has_bad_chars(const char* name) {
  if (!name) return 0;
  for (const char* p = name; *p; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (multibyte_enabled && p[1] && IsDBCSLeadByte(c)) {
      p++;
      continue;
    }
    if (strchr("\\/:*?\"<>|^", c) || c == CODE_BOLD || c == CODE_COLOUR || c == CODE_PLAIN ||
        c == CODE_REVERSE || c == CODE_UNDERLINE)
      return c;
  }
  return 0;
}

// ---------------------------------------------------------------- copying and appending

int file_is_same(const char* first, const char* second) {
  HANDLE a = CreateFileA(first, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (a == INVALID_HANDLE_VALUE) return 0;
  HANDLE b = CreateFileA(second, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  bool same = false;
  if (b != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION ia, ib;
    if (GetFileInformationByHandle(a, &ia) && GetFileInformationByHandle(b, &ib)) {
      same = ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
             ia.nFileIndexLow == ib.nFileIndexLow;
    } else {
      char full_a[MAX_PATH], full_b[MAX_PATH];
      same = GetFullPathNameA(first, MAX_PATH, full_a, nullptr) && GetFullPathNameA(second, MAX_PATH, full_b, nullptr) &&
             _stricmp(full_a, full_b) == 0;
    }
    CloseHandle(b);
  }
  CloseHandle(a);
  return same ? 1 : 0;
}

int file_copy(const char* source, const char* target, int append) {
  if (!source || !target) return FILE_COPY_NO_SOURCE;
  FILE* in = fopen(source, "rb");
  if (!in) return FILE_COPY_NO_SOURCE;
  if (file_is_same(source, target)) {
    fclose(in);
    return FILE_COPY_SAME_FILE;
  }
  FILE* out = fopen(target, append ? "ab" : "wb");
  if (!out) {
    fclose(in);
    return FILE_COPY_NO_TARGET;
  }
  setvbuf(in, nullptr, _IOFBF, 8192);
  setvbuf(out, nullptr, _IOFBF, 8192);
  int result = 0;
  char block[512];
  size_t count;
  while ((count = fread(block, 1, sizeof block, in)) > 0) {
    if (fwrite(block, 1, count, out) != count) {
      result = FILE_COPY_WRITE_FAILED;
      break;
    }
  }
  if (fclose(out) != 0 && result == 0) result = FILE_COPY_WRITE_FAILED;
  fclose(in);
  return result;
}

void file_append_line(const char* file, const char* text) {
  if (!file || !text) return;
  FILE* out = fopen(file, "a");
  if (!out) return;
  fputs(text, out);
  size_t length = strlen(text);
  if (length == 0 || text[length - 1] != '\n') fputc('\n', out);
  fclose(out);
}

// ---------------------------------------------------------------- opening files

void file_editor_command(char* out, size_t size, const char* file) {
  if (!out || size == 0) return;
  if (!file) file = "";
  long long bytes = 0;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExA(file, GetFileExInfoStandard, &data))
    bytes = (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  // The name is quoted, so that a name with blanks stays one argument.
  snprintf(out, size, "%s \"%s\"", bytes > 59000 ? "write.exe" : "notepad.exe", file);
}

void file_open_external(const char* file) {
  if (!file || !*file) return;
  HINSTANCE shell = ShellExecuteA(main_window, "open", file, nullptr, program_folder, SW_SHOWNORMAL);
  if (reinterpret_cast<INT_PTR>(shell) > 32) return;
  char command[TEXT_MAX + 32];
  file_editor_command(command, sizeof command, file);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process = {};
  if (CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr,
                     program_folder[0] ? program_folder : nullptr, &startup, &process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

// ---------------------------------------------------------------- clipboard

namespace {

// The clipboard's text, or "" when it holds none. The clipboard must be open.
std::string clipboard_text_open() {
  std::string text;
  HANDLE data = GetClipboardData(CF_TEXT);
  if (!data) return text;
  const char* locked = static_cast<const char*>(GlobalLock(data));
  if (locked) {
    // The block may lack its terminating zero: never read past its size.
    size_t size = GlobalSize(data);
    size_t length = 0;
    while (length < size && locked[length]) length++;
    text.assign(locked, length);
    GlobalUnlock(data);
  }
  return text;
}

// How deep the program is in clipboard sessions of its own. Emptying the clipboard sends
// the last owner a message and waits for it; meanwhile a message sent to this thread (a
// script line from another program reading $cb, say) can open and close the clipboard
// again. Only the outermost session closes it, so the copy under way keeps it open.
int clipboard_depth = 0;

}  // namespace

// Another program (under Wine, the desktop's own clipboard keeper, which mirrors every
// change) may hold the clipboard for a while: it is asked again for up to about a second.
bool clipboard_open() {
  if (clipboard_depth > 0) {
    clipboard_depth++;
    return true;
  }
  for (int attempt = 0; attempt < 50; attempt++) {
    if (OpenClipboard(main_window)) {
      clipboard_depth = 1;
      return true;
    }
    Sleep(20);
  }
  return false;
}

void clipboard_close() {
  if (clipboard_depth > 0 && --clipboard_depth == 0) CloseClipboard();
}

std::string clipboard_text() {
  if (!clipboard_open()) return std::string();
  std::string text = clipboard_text_open();
  clipboard_close();
  return text;
}

void clipboard_set_text(const char* text, int append) {
  if (!text) return;
  if (!clipboard_open()) return;
  std::string whole;
  if (append == 1) whole = clipboard_text_open();
  whole += text;
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, whole.size() + 1);
  if (memory) {
    char* locked = static_cast<char*>(GlobalLock(memory));
    if (locked) {
      memcpy(locked, whole.c_str(), whole.size() + 1);
      GlobalUnlock(memory);
      if (!SetClipboardData(CF_TEXT, memory)) GlobalFree(memory);
    } else {
      GlobalFree(memory);
    }
  }
  clipboard_close();
}

const char* play_queue_file_from_clipboard() {
  static char name[MAX_PATH];
  std::string text = clipboard_text();
  if (text.empty()) return nullptr;

  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (line.size() > LINE_TEXT_MAX) line.resize(LINE_TEXT_MAX);
    lines.push_back(line);
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') end++;
    start = end + 1;
  }
  if (lines.empty()) return nullptr;

  for (int number = 1; number < 10000; number++) {
    if (snprintf(name, sizeof name, "%splayq%d.txt", program_folder, number) >= static_cast<int>(sizeof name))
      return nullptr;
    if (GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES) continue;
    FILE* out = fopen(name, "wt");
    if (!out) return nullptr;
    bool written = true;
    for (const std::string& line : lines)
      if (fprintf(out, "%s\n", line.c_str()) < 0) written = false;
    if (fclose(out) != 0) written = false;
    if (!written) {
      remove(name);
      return nullptr;
    }
    return name;
  }
  return nullptr;
}

// ---------------------------------------------------------------- system version

const char* os_version_name_of(int platform, int major, int minor) {
  if (platform == VER_PLATFORM_WIN32s) return "3.1";
  if (platform == VER_PLATFORM_WIN32_WINDOWS) {
    if (major == 4 && minor == 90) return "ME";
    if (major > 4 || (major == 4 && minor >= 10)) return "98";
    return "95";
  }
  if (major == 5 && minor == 1) return "XP";
  if (major == 5 && minor == 0) return "2000";
  return "NT";
}

const char* os_version_name() {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) return windows_version_flag ? "3.1" : "95";
  return os_version_name_of(static_cast<int>(info.dwPlatformId), static_cast<int>(info.dwMajorVersion),
                            static_cast<int>(info.dwMinorVersion));
}

// ---------------------------------------------------------------- list boxes

int listbox_find_by_key(HWND dialog, int control, const char* key) {
  if (!key) return -1;
  HWND list = GetDlgItem(dialog, control);
  if (!list) return -1;
  int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  std::vector<char> text;
  for (int i = 0; i < count; i++) {
    LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    if (length < 0) continue;
    text.assign(static_cast<size_t>(length) + 1, 0);
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    char* tab = strchr(text.data(), '\t');
    if (tab) *tab = 0;
    if (_stricmp(text.data(), key) == 0) return i;
  }
  return -1;
}

void listbox_select(HWND dialog, int control, int item, int clear_first, int select) {
  HWND list = GetDlgItem(dialog, control);
  if (!list) return;
  if (clear_first) SendMessageA(list, LB_SETSEL, FALSE, -1);
  SendMessageA(list, LB_SETSEL, select ? TRUE : FALSE, item);
  SendMessageA(list, LB_SETCARETINDEX, static_cast<WPARAM>(item), FALSE);
}
