// The uninstaller: removes the program's shortcut, registry keys and files, and hands the
// program file itself to a small finishing program that deletes it once the program has
// ended.
#include "ui/uninstall.h"

#include <windows.h>
#include <ddeml.h>
#include <objidl.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/line_list.h"
#include "core/settings.h"
#include "core/util.h"
#include "resource.h"

namespace {
enum {
  STR_UNINSTALL_TITLE = 5651,       // "Varn Uninstall"
  STR_UNINSTALL_EXIT_FIRST = 5652,  // "You must first exit Varn before uninstalling."
  STR_UNINSTALL_CONFIRM = 5653,     // "This will uninstall Varn from folder: ... %s ..."
  STR_UNINSTALL_DONE = 5654,        // "Uninstall completed."
  STR_UNINSTALL_SOME_LEFT = 5655,   // "... Note: Some files could not be removed."
  STR_UNINSTALL_NOT_REMOVED = 5656, // "Not removed:"
};

// How many paths the report names before it says there are more.
constexpr int REPORT_NAMES_MAX = 20;

const char* const own_names[] = {"vlink32.exe", "varn.ini",     "vidivudu.hlp", "varn.hlp",
                                 "vidivudu.gid", "varn.gid",    "vidivudu.fts", "varn.fts"};
// Names other programs and downloads also carry: never taken from the download and log folders.
const char* const generic_names[] = {"aliases.ini", "popups.ini", "servers.ini",
                                     "urls.ini",    "readme.txt", "versions.txt"};

struct key_place {
  const char* name;
  int where;
};
const key_place own_keys[] = {{".cha", 0}, {".chat", 0}, {"ChatFile", 0}, {"chat_auto_file", 0},
                              {"Varn", 1}, {"Varn", 2},  {"Irc", 3}};

const char uninstall_key[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

void lower(char* text) { CharLowerA(text); }

void copy_text(char* to, size_t size, const char* from) {
  snprintf(to, size, "%s", from);
}

// 1 when TEXT begins with PREFIX, ignoring case.
int begins_with(const char* text, const char* prefix) {
  size_t n = strlen(prefix);
  return n && _strnicmp(text, prefix, n) == 0;
}

// The absolute, lower-case form of FOLDER (relative to BASE when not absolute), ending in a
// backslash; "" when it cannot be made.
void folder_normal(const char* base, const char* folder, char* out, size_t size) {
  out[0] = 0;
  if (!folder[0]) return;
  std::string joined = folder;
  bool absolute = (folder[0] && folder[1] == ':') || folder[0] == '\\' || folder[0] == '/';
  if (!absolute) joined = std::string(base) + folder;
  char full[MAX_PATH];
  DWORD n = GetFullPathNameA(joined.c_str(), sizeof full, full, nullptr);
  if (!n || n >= sizeof full - 1) return;
  for (char* p = full; *p; p++)
    if (*p == '/') *p = '\\';
  if (full[strlen(full) - 1] != '\\') strcat(full, "\\");
  lower(full);
  copy_text(out, size, full);
}

void key_root(int where, HKEY* root, const char** path) {
  switch (where) {
    case 0: *root = HKEY_CLASSES_ROOT; *path = nullptr; break;
    case 1: *root = HKEY_CURRENT_USER; *path = "Software"; break;
    case 2: *root = HKEY_LOCAL_MACHINE; *path = uninstall_key; break;
    default: *root = HKEY_LOCAL_MACHINE; *path = "Software\\Classes"; break;
  }
}

int key_exists(const char* name, int where) {
  HKEY root, key;
  const char* path;
  key_root(where, &root, &path);
  std::string full = path ? std::string(path) + "\\" + name : std::string(name);
  if (RegOpenKeyExA(root, full.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  RegCloseKey(key);
  return 1;
}

std::string key_display(const char* name, int where) {
  static const char* const roots[] = {"HKEY_CLASSES_ROOT\\", "HKEY_CURRENT_USER\\Software\\",
                                      "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\"
                                      "CurrentVersion\\Uninstall\\",
                                      "HKEY_LOCAL_MACHINE\\Software\\Classes\\"};
  return std::string(roots[where & 3]) + name;
}

HDDEDATA CALLBACK DdeCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
  return nullptr;
}

// Writes the embedded finishing program under a name of its own in the temporary folder and
// starts it with this process's handle and the program's path. 1 when it runs.
int finisher_start(const char* program_path) {
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(IDR_UNINSTALL_FINISH),
                              reinterpret_cast<LPCSTR>(RT_RCDATA));
  HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  DWORD size = found ? SizeofResource(nullptr, found) : 0;
  if (!bytes || !size) return 0;
  char temp[MAX_PATH];
  DWORD n = GetTempPathA(sizeof temp, temp);
  if (!n || n > sizeof temp - 40) return 0;

  // A new file every time (CREATE_NEW): a file or link someone left under the name is never
  // written through or run.
  char exe[MAX_PATH];
  HANDLE out = INVALID_HANDLE_VALUE;
  for (unsigned attempt = 0; attempt < 1000 && out == INVALID_HANDLE_VALUE; attempt++) {
    snprintf(exe, sizeof exe, "%svaunst_%lu_%u.exe", temp, GetCurrentProcessId(), attempt);
    out = CreateFileA(exe, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
        GetLastError() != ERROR_ALREADY_EXISTS)
      return 0;
  }
  if (out == INVALID_HANDLE_VALUE) return 0;
  DWORD written = 0;
  BOOL ok = WriteFile(out, bytes, size, &written, nullptr) && written == size;
  CloseHandle(out);
  if (!ok) {
    DeleteFileA(exe);
    return 0;
  }

  // The finishing program waits on this process's handle, then deletes the program file.
  HANDLE self = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                       SYNCHRONIZE, TRUE, 0))
    self = nullptr;
  char command[3 * MAX_PATH];
  snprintf(command, sizeof command, "\"%s\" %llu \"%s\"", exe,
           static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(self)), program_path);
  STARTUPINFOA start = {};
  start.cb = sizeof start;
  PROCESS_INFORMATION process = {};
  ok = CreateProcessA(exe, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &process);
  if (self) CloseHandle(self);
  if (!ok) {
    DeleteFileA(exe);
    return 0;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 1;
}

// The program's files among FILES that are still there, except SKIP (the program file, when
// the finishing program removes it), appended to REPORT; their count.
int remaining_files(const uninstall_places* places, const char* skip, std::string* report,
                    int* named) {
  line_list *files = nullptr, *folders = nullptr;
  folder_list_files(places->folder, "*.*", &files, &folders);
  int count = 0;
  for (line_list* node = files; node; node = node->next) {
    if (!uninstall_file_selected(places, node->text)) continue;
    if (skip && _stricmp(node->text, skip) == 0) continue;
    count++;
    if ((*named)++ < REPORT_NAMES_MAX) *report += std::string("\r\n") + node->text;
  }
  line_list_free(files);
  line_list_free(folders);
  return count;
}
}  // namespace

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

int reg_delete_subkey(const char* name, int where) {
  if (!name || !name[0] || where < 0 || where > 3) return 0;
  HKEY root, parent;
  const char* path;
  key_root(where, &root, &path);
  if (path) {
    if (RegOpenKeyExA(root, path, 0, KEY_ALL_ACCESS, &parent) != ERROR_SUCCESS) return 0;
  } else {
    parent = root;
  }
  // The key goes with all its subkeys ("ChatFile\\shell\\open\\command", "Irc\\DefaultIcon" ...).
  LONG result = RegDeleteTreeA(parent, name);
  if (path) RegCloseKey(parent);
  return result == ERROR_SUCCESS;
}

void folder_list_files(const char* folder, const char* pattern, line_list** files,
                       line_list** folders) {
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((std::string(folder) + pattern).c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::string path = std::string(folder) + found.cFileName;
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && path.size() < MAX_PATH - 1)
        *files = line_list_insert(*files, path.c_str(), LINE_APPEND, 0);
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }
  // Every sub-folder, whatever the pattern.
  find = FindFirstFileA((std::string(folder) + "*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (!strcmp(found.cFileName, ".") || !strcmp(found.cFileName, "..")) continue;
    std::string path = std::string(folder) + found.cFileName;
    if (path.size() >= MAX_PATH - 1) continue;
    *folders = line_list_insert(*folders, path.c_str(), LINE_APPEND, 0);
    // A linked folder may lead out of the program folder: it is not entered.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
      folder_list_files((path + "\\").c_str(), pattern, files, folders);
  } while (FindNextFileA(find, &found));
  FindClose(find);
}

void progman_execute(const char* command) {
  DWORD instance = 0;
  if (DdeInitializeA(&instance, DdeCallback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) return;
  HSZ service = DdeCreateStringHandleA(instance, "PROGMAN", CP_WINANSI);
  HSZ topic = DdeCreateStringHandleA(instance, "PROGMAN", CP_WINANSI);
  HCONV conversation = DdeConnect(instance, service, topic, nullptr);
  if (conversation) {
    DdeClientTransaction(reinterpret_cast<BYTE*>(const_cast<char*>(command)),
                         static_cast<DWORD>(strlen(command) + 1), conversation, nullptr, 0,
                         XTYP_EXECUTE, 5000, nullptr);
    DdeDisconnect(conversation);
  }
  if (service) DdeFreeStringHandle(instance, service);
  if (topic) DdeFreeStringHandle(instance, topic);
  DdeUninitialize(instance);
}

int uninstall_shortcut_remove(const char* link_path, const char* program_path) {
  if (GetFileAttributesA(link_path) == INVALID_FILE_ATTRIBUTES) return 0;
  IShellLinkA* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&link))))
    return 0;
  IPersistFile* file = nullptr;
  bool ours = false;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    wchar_t wide[MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, 0, link_path, -1, wide, MAX_PATH) &&
        SUCCEEDED(file->Load(wide, STGM_READ))) {
      char target[MAX_PATH] = "";
      if (SUCCEEDED(link->GetPath(target, sizeof target, nullptr, 0)))
        ours = _stricmp(target, program_path) == 0;
    }
    file->Release();
  }
  link->Release();
  return ours && DeleteFileA(link_path);
}

void uninstall_places_load(uninstall_places* places, const char* module_path) {
  memset(places, 0, sizeof *places);
  char full[MAX_PATH];
  char* name = nullptr;
  DWORD n = GetFullPathNameA(module_path, sizeof full, full, &name);
  if (!n || n >= sizeof full || !name) return;
  copy_text(places->file, sizeof places->file, name);
  *name = 0;
  copy_text(places->folder, sizeof places->folder, full);
  lower(places->file);
  lower(places->folder);

  std::string ini = std::string(places->folder) + "varn.ini";
  char value[MAX_PATH];
  folder_normal(places->folder, "download\\", places->keep[0], sizeof places->keep[0]);
  folder_normal(places->folder, "logs\\", places->keep[1], sizeof places->keep[1]);
  GetPrivateProfileStringA("dirs", "getdir", "", value, sizeof value, ini.c_str());
  folder_normal(places->folder, value, places->keep[2], sizeof places->keep[2]);
  GetPrivateProfileStringA("dirs", "logdir", "", value, sizeof value, ini.c_str());
  folder_normal(places->folder, value, places->keep[3], sizeof places->keep[3]);
}

int uninstall_file_selected(const uninstall_places* places, const char* path) {
  if (!places->folder[0] || !begins_with(path, places->folder)) return 0;
  const char* relative = path + strlen(places->folder);
  const char* base = relative;
  for (const char* p = relative; *p; p++)
    if (*p == '\\' || *p == '/') base = p + 1;
  if (!*base) return 0;
  // A program kept at the root of a drive takes only the files beside it, not the drive's.
  if (base != relative && strlen(places->folder) <= 3) return 0;

  // A folder below the program folder whose name holds "backup" keeps everything in it.
  std::string folders(relative, base - relative);
  CharLowerA(&folders[0]);
  if (folders.find("backup") != std::string::npos) return 0;

  if (_stricmp(base, places->file) == 0) return 1;
  for (const char* own : own_names)
    if (_stricmp(base, own) == 0) return 1;
  for (const char* generic : generic_names) {
    if (_stricmp(base, generic) != 0) continue;
    for (const char* keep : places->keep)
      if (keep[0] && _stricmp(keep, places->folder) != 0 && begins_with(path, keep)) return 0;
    return 1;
  }
  return 0;
}

int uninstall_run() {
  // The uninstaller runs before the start-up finds the program's paths.
  program_paths_find();
  char module[MAX_PATH];
  str_copy(module, program_file, sizeof module);
  if (!module[0]) return 0;
  uninstall_places places;
  uninstall_places_load(&places, module);
  if (!places.folder[0]) return 0;
  std::string program_path = std::string(places.folder) + places.file;

  char title[TEXT_MAX], text[TEXT_MAX];
  string_table_get(STR_UNINSTALL_TITLE, title);
  while (FindWindowA("Varn32", nullptr)) {
    if (MessageBoxA(nullptr, string_table_get(STR_UNINSTALL_EXIT_FIRST, text), title,
                    MB_RETRYCANCEL | MB_ICONEXCLAMATION) != IDRETRY)
      return 0;
  }
  char question[TEXT_MAX + MAX_PATH];
  snprintf(question, sizeof question, string_table_get(STR_UNINSTALL_CONFIRM, text),
           places.folder);
  if (MessageBoxA(nullptr, question, title, MB_YESNO | MB_ICONQUESTION) != IDYES) return 0;

  int finisher = finisher_start(program_path.c_str());
  char desktop[MAX_PATH];
  if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop)))
    uninstall_shortcut_remove((std::string(desktop) + "\\Varn32.lnk").c_str(),
                              program_path.c_str());

  for (const key_place& key : own_keys) reg_delete_subkey(key.name, key.where);
  progman_execute("[DeleteGroup(\"Varn\")]");

  line_list *files = nullptr, *folders = nullptr;
  folder_list_files(places.folder, "*.*", &files, &folders);
  for (line_list* node = files; node; node = node->next)
    if (uninstall_file_selected(&places, node->text)) DeleteFileA(node->text);
  // The folders found last lie deepest: they go first. Folders that are not empty stay.
  if (folders)
    for (line_list* node = folders->prev;; node = node->prev) {
      RemoveDirectoryA(node->text);
      if (node == folders) break;
    }
  line_list_free(files);
  line_list_free(folders);
  RemoveDirectoryA(places.folder);

  // The report names what is left: keys, and files other than the program file that the
  // finishing program removes once this process has ended.
  std::string left;
  int named = 0, count = 0;
  for (const key_place& key : own_keys) {
    if (!key_exists(key.name, key.where)) continue;
    count++;
    if (named++ < REPORT_NAMES_MAX) left += "\r\n" + key_display(key.name, key.where);
  }
  count += remaining_files(&places, finisher ? program_path.c_str() : nullptr, &left, &named);
  std::string report;
  if (count) {
    report = string_table_get(STR_UNINSTALL_SOME_LEFT, text);
    report += "\r\n\r\n";
    report += string_table_get(STR_UNINSTALL_NOT_REMOVED, text);
    report += left;
    if (named > REPORT_NAMES_MAX) report += "\r\n...";
  } else {
    report = string_table_get(STR_UNINSTALL_DONE, text);
  }
  MessageBoxA(nullptr, report.c_str(), title, MB_OK | MB_ICONINFORMATION);
  return 0;
}
