// Choosing the download folder of a received file by its type, and keeping the rules.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/util.h"
#include "dcc/dcc_common.h"
#include "dcc/dcc_folders.h"

namespace {

// A temporary folder standing for the program folder, with its own settings file.
class DccFolderRules : public ::testing::Test {
 protected:
  // folder is the temporary program folder with its trailing backslash, and ini is the settings
  // file inside it.
  std::string folder, ini;
  // These hold copies of the globals the fixture overwrites, put back in TearDown so later tests
  // see the real program folder and settings file.
  char saved_program_folder[MAX_PATH], saved_ini_path[MAX_PATH];
  line_list* saved_rules = nullptr;

  // The globals are saved before anything changes. Then program_folder and ini_path are pointed at
  // a folder named after the process id, so separate test processes do not share it. The rule list
  // starts empty and any old settings file is deleted.
  void SetUp() override {
    memcpy(saved_program_folder, program_folder, MAX_PATH);
    memcpy(saved_ini_path, ini_path, MAX_PATH);
    saved_rules = dcc_folder_rules;
    dcc_folder_rules = nullptr;
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    folder = std::string(temp) + "varn_dccfolders_" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    ini = folder + "varn.ini";
    DeleteFileA(ini.c_str());
    str_copy(program_folder, folder.c_str(), MAX_PATH);
    str_copy(ini_path, ini.c_str(), MAX_PATH);
  }
  // The rules the test made are freed before the saved list comes back. Calling
  // WritePrivateProfileStringA with all nulls flushes the system's cached copy of the file before
  // it is deleted, and the folder can only be removed once it is empty.
  void TearDown() override {
    line_list_free(dcc_folder_rules);
    dcc_folder_rules = saved_rules;
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
    DeleteFileA(ini.c_str());
    RemoveDirectoryA(folder.c_str());
    memcpy(program_folder, saved_program_folder, MAX_PATH);
    memcpy(ini_path, saved_ini_path, MAX_PATH);
  }

  void set(const std::vector<const char*>& lines) {
    dcc_folder_rules_set(lines.data(), static_cast<int>(lines.size()));
  }
  // kind chooses what dcc_folder_for_file writes: the folder for the file, its action, or the
  // default folder. option, when given, receives the matching rule's EXTOPT value.
  std::string choose(const char* file, int kind, int* option = nullptr) {
    char out[MAX_PATH];
    dcc_folder_for_file(file, out, kind, option);
    return out;
  }
};

}  // namespace

// A rule is its masks followed by EXTDIR: and optionally EXTAPP:, EXTCOM: and EXTOPT:. The first
// matching rule wins, so "song.mp3" gets "sounds" and never C:\never\. Masks ignore letter case
// and blanks after commas. A relative folder or application is placed under the program folder
// with a backslash added. A file matching nothing, even "mp3" or an empty name, gets the default
// rule's folder.
TEST_F(DccFolderRules, FolderByType) {
  set({"defaultEXTDIR:download\\",   // given first, still used only when nothing matches
       "*.wav,*.mid, *.mp3EXTDIR:sounds",
       "*.txtEXTDIR:C:\\texts\\EXTAPP:viewer.exeEXTCOM:echo got it",
       "*.nick,*.srtEXTDIR:C:\\bynick\\EXTCOM:/play $1EXTOPT:1",
       "*.mp3EXTDIR:C:\\never\\"});
  struct choice_case {
    const char* file;
    std::string folder;   // kind 0
    std::string action;   // kind 1
    int option;
  };
  // notes.txt's rule has both EXTAPP and EXTCOM, and the action is the application, so an
  // application is chosen over a command.
  const std::vector<choice_case> cases = {
      {"song.mp3", folder + "sounds\\", "", 0},
      {"SONG.MP3", folder + "sounds\\", "", 0},
      {"tune.Mid", folder + "sounds\\", "", 0},
      {"notes.txt", "C:\\texts\\", folder + "viewer.exe", 0},
      {"film.srt", "C:\\bynick\\", "/play $1", 1},
      {"a.nick", "C:\\bynick\\", "/play $1", 1},
      {"other.bin", folder + "download\\", "", 0},
      {"mp3", folder + "download\\", "", 0},
      {"", folder + "download\\", "", 0},
  };
  for (const choice_case& c : cases) {
    int option = -1;
    EXPECT_EQ(c.folder, choose(c.file, DCC_FOLDER_OF_FILE, &option)) << c.file;
    EXPECT_EQ(c.option, option) << c.file;
    EXPECT_EQ(c.action, choose(c.file, DCC_FOLDER_ACTION)) << c.file;
    EXPECT_EQ(folder + "download\\", choose(c.file, DCC_FOLDER_DEFAULT)) << c.file;
  }
  // The default rule went last.
  const line_list* last = dcc_folder_rules;
  while (last->next) last = last->next;
  // The default rule was given first, yet it must now be the last node of the list.
  EXPECT_EQ(0, strncmp(last->text, "default", 7)) << last->text;
}

// Without a default rule, unmatched files and the default kind both give the program folder
// itself, and an empty rule list does the same for every file.
TEST_F(DccFolderRules, WithoutDefaultRuleTheProgramFolder) {
  set({"*.wavEXTDIR:C:\\waves\\"});
  EXPECT_EQ("C:\\waves\\", choose("a.wav", DCC_FOLDER_OF_FILE));
  EXPECT_EQ(folder, choose("a.bin", DCC_FOLDER_OF_FILE));
  EXPECT_EQ(folder, choose("a.wav", DCC_FOLDER_DEFAULT));
  EXPECT_EQ("", choose("a.bin", DCC_FOLDER_ACTION));
  set({});
  EXPECT_EQ(folder, choose("a.wav", DCC_FOLDER_OF_FILE));
}

// When saving, a folder inside the program folder is stored relative to it, while the application
// path keeps its full form and a folder elsewhere stays absolute. Rules go under "extensions" as
// n0, n1 and so on, and loading turns the relative folder back into a full path.
TEST_F(DccFolderRules, SavedRelativeReadBackAbsolute) {
  std::string inside = "*.mp3EXTDIR:" + folder + "music\\EXTAPP:" + folder + "player.exe";
  set({inside.c_str(), "defaultEXTDIR:C:\\elsewhere\\EXTOPT:1"});
  dcc_folder_rules_save();
  char stored[512];
  GetPrivateProfileStringA("extensions", "n0", "", stored, sizeof stored, ini.c_str());
  EXPECT_EQ("*.mp3EXTDIR:music\\EXTAPP:" + folder + "player.exe", std::string(stored));
  GetPrivateProfileStringA("extensions", "n1", "", stored, sizeof stored, ini.c_str());
  EXPECT_STREQ("defaultEXTDIR:C:\\elsewhere\\EXTOPT:1", stored);
  // The "none" fallback proves that no key past the last rule was written.
  GetPrivateProfileStringA("extensions", "n2", "none", stored, sizeof stored, ini.c_str());
  EXPECT_STREQ("none", stored);

  set({});
  dcc_folder_rules_load();
  int option = -1;
  EXPECT_EQ(folder + "music\\", choose("x.mp3", DCC_FOLDER_OF_FILE, &option));
  EXPECT_EQ(0, option);
  EXPECT_EQ(folder + "player.exe", choose("x.mp3", DCC_FOLDER_ACTION));
  EXPECT_EQ("C:\\elsewhere\\", choose("x.bin", DCC_FOLDER_OF_FILE, &option));
  EXPECT_EQ(1, option);
}

// dcc_folder_rules_default builds and saves rules from the wave, midi and mp3 folders. Equal
// folders share one rule with their masks joined, while different folders get a rule each. A
// folder that does not exist or is the program folder itself gives no rule. In each case here a
// "download\\" default rule ends the list.
TEST_F(DccFolderRules, DefaultsFromSoundFolders) {
  char saved[3][MAX_PATH];
  char* dirs[3] = {waves_dir, midis_dir, mp3s_dir};
  for (int i = 0; i < 3; i++) memcpy(saved[i], dirs[i], MAX_PATH);
  std::string sounds = folder + "sounds\\", music = folder + "music\\";
  CreateDirectoryA(sounds.c_str(), nullptr);
  CreateDirectoryA(music.c_str(), nullptr);
  struct defaults_case {
    std::string waves, midis, mp3s;
    std::vector<std::string> stored;
  };
  const std::vector<defaults_case> cases = {
      {sounds, sounds, sounds, {"*.wav,*.mid,*.mp3EXTDIR:sounds\\", "defaultEXTDIR:download\\"}},
      {sounds, sounds, music,
       {"*.wavEXTDIR:sounds\\", "*.midEXTDIR:sounds\\", "*.mp3EXTDIR:music\\",
        "defaultEXTDIR:download\\"}},
      // A folder that is missing or is the program folder gives no rule.
      {folder + "missing\\", folder, music, {"*.mp3EXTDIR:music\\", "defaultEXTDIR:download\\"}},
  };
  for (const defaults_case& c : cases) {
    set({});
    str_copy(waves_dir, c.waves.c_str(), MAX_PATH);
    str_copy(midis_dir, c.midis.c_str(), MAX_PATH);
    str_copy(mp3s_dir, c.mp3s.c_str(), MAX_PATH);
    dcc_folder_rules_default();
    // The loop reads one key past the expected rules, and that key must be missing.
    for (size_t i = 0; i <= c.stored.size(); i++) {
      char key[8], stored[512];
      snprintf(key, sizeof key, "n%u", static_cast<unsigned>(i));
      GetPrivateProfileStringA("extensions", key, "none", stored, sizeof stored, ini.c_str());
      EXPECT_EQ(i < c.stored.size() ? c.stored[i] : "none", std::string(stored)) << c.mp3s;
    }
    // The default rule's relative "download\\" reads back under the program folder.
    EXPECT_EQ(folder + "download\\", choose("x.bin", DCC_FOLDER_OF_FILE));
  }
  // This restores the three sound folders that the loop overwrote.
  for (int i = 0; i < 3; i++) memcpy(dirs[i], saved[i], MAX_PATH);
  RemoveDirectoryA(sounds.c_str());
  RemoveDirectoryA(music.c_str());
}
