// The uninstaller's rules: which files are the program's, which folders it reads for them,
// how it lists a folder tree, and how it deletes a registry key with its subkeys.
#include <gtest/gtest.h>

#include <windows.h>
#include <objidl.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/line_list.h"
#include "ui/uninstall.h"

namespace {

// The snprintf calls with "%s" bound each copy to its field. Keep folders beyond
// UNINSTALL_KEEP_MAX are dropped.
uninstall_places places_of(const char* folder, const char* file,
                           std::vector<const char*> keep) {
  uninstall_places places = {};
  snprintf(places.folder, sizeof places.folder, "%s", folder);
  snprintf(places.file, sizeof places.file, "%s", file);
  for (size_t i = 0; i < keep.size() && i < UNINSTALL_KEEP_MAX; i++)
    snprintf(places.keep[i], sizeof places.keep[i], "%s", keep[i]);
  return places;
}

// Names are compared whole and without regard to case. A path below the program folder with any
// part containing "backup" is kept. A generic name is kept inside a keep folder, but the program's
// own names are selected even there. "downloads\\" does not match the "download\\" prefix, and
// "c:\\varnish\\" is not inside "c:\\varn\\".
TEST(UninstallFiles, OnlyExactNamesOutsideBackupAndDownloadFolders) {
  uninstall_places places = places_of("c:\\varn\\", "varn.exe",
                                      {"c:\\varn\\download\\", "c:\\varn\\logs\\"});
  struct {
    const char* path;
    int selected;
  } cases[] = {
      {"c:\\varn\\varn.exe", 1},
      {"C:\\VARN\\VARN.EXE", 1},
      {"c:\\varn\\varn.ini", 1},
      {"c:\\varn\\scripts\\varn.hlp", 1},
      {"c:\\varn\\vlink32.exe", 1},
      // Names that merely hold one of the program's names are someone else's.
      {"c:\\varn\\notvarn.ini", 0},
      {"c:\\varn\\varn.ini.bak", 0},
      {"c:\\varn\\scripts\\myvarn.exe", 0},
      {"c:\\varn\\varn.exe.txt", 0},
      {"c:\\varn\\my readme.txt", 0},
      // Backups are kept.
      {"c:\\varn\\backup\\varn.ini", 0},
      {"c:\\varn\\Old Backups\\2020\\servers.ini", 0},
      {"c:\\varn\\backup.ini", 0},
      // Generic names: the program's in its folders, not in the download and log folders.
      {"c:\\varn\\readme.txt", 1},
      {"c:\\varn\\servers.ini", 1},
      {"c:\\varn\\help\\versions.txt", 1},
      {"c:\\varn\\download\\readme.txt", 0},
      {"c:\\varn\\DOWNLOAD\\pack\\servers.ini", 0},
      {"c:\\varn\\logs\\urls.ini", 0},
      {"c:\\varn\\downloads\\readme.txt", 1},
      {"c:\\varn\\download\\varn.ini", 1},
      // Nothing outside the program folder.
      {"c:\\other\\varn.ini", 0},
      {"c:\\varnish\\varn.ini", 0},
      {"c:\\varn\\", 0},
      {"varn.ini", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(uninstall_file_selected(&places, c.path), c.selected) << c.path;

  // "backup" counts below the program folder only: a program kept in a backup folder goes.
  uninstall_places in_backup = places_of("c:\\backup\\varn\\", "varn.exe", {});
  EXPECT_EQ(uninstall_file_selected(&in_backup, "c:\\backup\\varn\\varn.ini"), 1);
}

// A keep folder equal to the program folder holds nothing back, so generic names there are still
// selected.
TEST(UninstallFiles, DownloadOrLogFolderThatIsTheProgramFolderKeepsNothingBack) {
  uninstall_places places = places_of("c:\\varn\\", "varn.exe", {"c:\\varn\\"});
  EXPECT_EQ(uninstall_file_selected(&places, "c:\\varn\\readme.txt"), 1);
}

// At a drive root only files directly beside the program are selected. Files in subfolders are
// never selected, not even the program's own names.
TEST(UninstallFiles, AtADriveRootOnlyTheFilesBesideTheProgram) {
  uninstall_places places = places_of("c:\\", "varn.exe", {});
  struct {
    const char* path;
    int selected;
  } cases[] = {{"c:\\varn.exe", 1}, {"c:\\varn.ini", 1}, {"c:\\readme.txt", 1},
               {"c:\\docs\\readme.txt", 0}, {"c:\\tools\\varn.ini", 0}};
  for (const auto& c : cases) EXPECT_EQ(uninstall_file_selected(&places, c.path), c.selected) << c.path;
}

// A folder tree of its own in the temporary folder, removed at the end.
class UninstallFolderTest : public ::testing::Test {
 protected:
  // The root is named with the process id so that parallel runs do not share a tree.
  std::string root;

  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    root = std::string(temp) + "varn_uninstall_" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(root.c_str(), nullptr);
  }
  // Folders are listed parents first, and a folder can only be removed once it is empty. Each pass
  // therefore removes the deepest remaining level. Eight passes clear trees up to eight levels
  // deep before the root is removed.
  void TearDown() override {
    line_list *files = nullptr, *folders = nullptr;
    folder_list_files(root.c_str(), "*.*", &files, &folders);
    for (line_list* n = files; n; n = n->next) DeleteFileA(n->text);
    for (int pass = 0; pass < 8; pass++)
      for (line_list* n = folders; n; n = n->next) RemoveDirectoryA(n->text);
    line_list_free(files);
    line_list_free(folders);
    RemoveDirectoryA(root.c_str());
  }
  // A trailing backslash makes a folder, and any other name makes a one-line file. A parent must
  // already exist, so callers list folders before their files.
  void make(const std::string& relative) {
    std::string path = root + relative;
    if (path.back() == '\\') {
      CreateDirectoryA(path.c_str(), nullptr);
      return;
    }
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    fputs("x\n", f);
    fclose(f);
  }
  static std::vector<std::string> texts(const line_list* list) {
    std::vector<std::string> out;
    for (; list; list = list->next) out.push_back(list->text);
    return out;
  }
};

// Folder order is compared as returned, parents first, while files are sorted first so only their
// set is checked. Folder paths come without a trailing backslash.
TEST_F(UninstallFolderTest, ListsFilesAndFoldersRecursivelyParentsFirst) {
  for (const char* p : {"a.txt", "sub\\", "sub\\b.txt", "sub\\deep\\", "sub\\deep\\c.txt"})
    make(p);
  line_list *files = nullptr, *folders = nullptr;
  folder_list_files(root.c_str(), "*.*", &files, &folders);
  std::vector<std::string> f = texts(files), d = texts(folders);
  line_list_free(files);
  line_list_free(folders);
  std::sort(f.begin(), f.end());
  EXPECT_EQ(f, (std::vector<std::string>{root + "a.txt", root + "sub\\b.txt",
                                         root + "sub\\deep\\c.txt"}));
  EXPECT_EQ(d, (std::vector<std::string>{root + "sub", root + "sub\\deep"}));
}

// The pattern filters only files. "sub" is still listed and searched although it holds no name
// matching the folder pattern.
TEST_F(UninstallFolderTest, PatternChoosesFilesButEverySubFolderIsEntered) {
  for (const char* p : {"a.txt", "a.ini", "sub\\", "sub\\b.txt", "sub\\b.ini"}) make(p);
  line_list *files = nullptr, *folders = nullptr;
  folder_list_files(root.c_str(), "*.txt", &files, &folders);
  std::vector<std::string> f = texts(files), d = texts(folders);
  line_list_free(files);
  line_list_free(folders);
  std::sort(f.begin(), f.end());
  EXPECT_EQ(f, (std::vector<std::string>{root + "a.txt", root + "sub\\b.txt"}));
  EXPECT_EQ(d, (std::vector<std::string>{root + "sub"}));
}

// The logdir and getdir values under [dirs] in varn.ini beside the program are read relative to
// the program folder, with or without a trailing backslash. The default logs and download folders
// are kept as well. The program name is stored in lower case.
TEST_F(UninstallFolderTest, DownloadAndLogFoldersComeFromTheSettingsFile) {
  for (const char* p : {"mylogs\\", "incoming\\", "logs\\", "download\\"}) make(p);
  FILE* f = fopen((root + "varn.ini").c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("[dirs]\r\nlogdir=mylogs\\\r\ngetdir=incoming\r\n", f);
  fclose(f);
  uninstall_places places;
  uninstall_places_load(&places, (root + "Varn.EXE").c_str());
  std::string folder = places.folder;
  EXPECT_EQ(_stricmp(places.folder, root.c_str()), 0) << folder;
  EXPECT_STREQ(places.file, "varn.exe");
  struct {
    const char* relative;
    int selected;
  } cases[] = {
      {"varn.exe", 1},           {"readme.txt", 1},          {"mylogs\\readme.txt", 0},
      {"incoming\\urls.ini", 0}, {"logs\\popups.ini", 0},    {"download\\aliases.ini", 0},
      {"other\\readme.txt", 1},  {"incoming\\varn.hlp", 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(uninstall_file_selected(&places, (folder + c.relative).c_str()), c.selected)
        << c.relative;
}

// The key is created three levels deep with a default value, so deletion must clear a whole tree
// under Software\\name. A return of 1 means deleted. Repeating the delete, using root 7, or
// passing an empty name each return 0.
TEST(UninstallRegistry, KeyGoesWithItsSubkeys) {
  const char* name = "VarnUninstallTestKey";
  std::string path = std::string("Software\\") + name + "\\shell\\open\\command";
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
  RegCloseKey(key);

  EXPECT_EQ(reg_delete_subkey(name, 1), 1);
  EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, (std::string("Software\\") + name).c_str(), 0,
                          KEY_READ, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(reg_delete_subkey(name, 1), 0);  // already gone
  EXPECT_EQ(reg_delete_subkey(name, 7), 0);  // no such root
  EXPECT_EQ(reg_delete_subkey("", 1), 0);    // never the root itself
}

}  // namespace

namespace {

// Saves a shortcut at LINK that points at TARGET.
bool shortcut_make(const std::string& link_path, const char* target) {
  // The caller must have initialised COM. The ANSI link path is widened with CP_ACP for
  // IPersistFile::Save, and both interfaces are released on every path after creation.
  IShellLinkA* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&link))))
    return false;
  link->SetPath(target);
  IPersistFile* file = nullptr;
  bool saved = false;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, link_path.c_str(), -1, wide, MAX_PATH);
    saved = SUCCEEDED(file->Save(wide, TRUE));
    file->Release();
  }
  link->Release();
  return saved;
}

// A link is deleted, returning 1, only when its target is the given program path, compared without
// case. A link to another varn.exe stays, and a missing link returns 0.
TEST_F(UninstallFolderTest, ShortcutGoesOnlyWhenItPointsAtThisProgram) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  make("varn.exe");
  make("other\\");
  make("other\\varn.exe");
  std::string program = root + "varn.exe", other = root + "other\\varn.exe";
  std::string link = root + "Varn32.lnk";
  ASSERT_TRUE(shortcut_make(link, other.c_str()));
  EXPECT_EQ(uninstall_shortcut_remove(link.c_str(), program.c_str()), 0);
  EXPECT_NE(GetFileAttributesA(link.c_str()), INVALID_FILE_ATTRIBUTES);

  ASSERT_TRUE(shortcut_make(link, program.c_str()));
  std::string upper = program;
  // The path is upper-cased in place to show that the target comparison ignores case.
  CharUpperA(&upper[0]);
  EXPECT_EQ(uninstall_shortcut_remove(link.c_str(), upper.c_str()), 1);
  EXPECT_EQ(GetFileAttributesA(link.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(uninstall_shortcut_remove(link.c_str(), program.c_str()), 0);  // no file
  CoUninitialize();
}

}  // namespace
