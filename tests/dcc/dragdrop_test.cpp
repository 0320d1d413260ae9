// Files dropped on windows: the rule lists, their defaults, and the command each dropped
// file runs with the nick it was dropped on and its path.
#include "../remote/script_fixture.h"

#include <shlobj.h>

#include <string>
#include <vector>

#include "dcc/dragdrop.h"

namespace {

// A drop of the files at a point of the window, as the shell hands it over.
HDROP make_drop(const std::vector<std::string>& files, POINT point) {
  size_t size = sizeof(DROPFILES) + 1;
  for (const std::string& file : files) size += file.size() + 1;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  DROPFILES* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->pt = point;
  char* at = reinterpret_cast<char*>(drop) + sizeof(DROPFILES);
  for (const std::string& file : files) {
    memcpy(at, file.c_str(), file.size() + 1);
    at += file.size() + 1;
  }
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

class DragDrop : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    ini_write("dragdrop", nullptr, nullptr, ini_path);
  }
  void TearDown() override {
    line_list_free(dragdrop_rules);
    line_list_free(dragdrop_shift_rules);
    dragdrop_rules = dragdrop_shift_rules = nullptr;
    ScriptFixture::TearDown();
  }
};

TEST_F(DragDrop, RulesAndTheirDefaults) {
  dragdrop_load();
  struct rule_case {
    const char* file;
    int shift;
    const char* command;
  };
  const rule_case defaults[] = {
      {"song.wav", 0, "/sound $1 $2-"},
      {"SONG.WAV", 0, "/sound $1 $2-"},
      {"notes.txt", 0, "/dcc send $1 $2-"},
      {"song.wav", 1, "/dcc send $1 $2-"},
  };
  for (const rule_case& c : defaults) {
    const char* got = dragdrop_find_command(c.file, c.shift);
    ASSERT_NE(got, nullptr) << c.file;
    EXPECT_STREQ(c.command, got) << c.file;
  }
  // Stored lists replace the defaults, and are written back as they stand.
  ini_write("dragdrop", "n0", "*.txt:/echo text $2-", ini_path);
  ini_write("dragdrop", "n1", "no colon here", ini_path);
  dragdrop_load();
  EXPECT_STREQ("/echo text $2-", dragdrop_find_command("a.txt", 0));
  EXPECT_EQ(nullptr, dragdrop_find_command("a.wav", 0));
  EXPECT_STREQ("/dcc send $1 $2-", dragdrop_find_command("a.wav", 1));
  dragdrop_save();
  char value[200];
  GetPrivateProfileStringA("dragdrop", "s0", "", value, sizeof value, ini_path);
  EXPECT_STREQ("*.*:/dcc send $1 $2-", value);
  GetPrivateProfileStringA("dragdrop", "n0", "", value, sizeof value, ini_path);
  EXPECT_STREQ("*.txt:/echo text $2-", value);
}

TEST_F(DragDrop, EachFileRunsItsCommandForTheNickItWasDroppedOn) {
  ini_write("dragdrop", "n0", "*.txt:/set %log %log $1 = $2-", ini_path);
  ini_write("dragdrop", "n1", "*.*:/set %log %log other $2-", ini_path);
  dragdrop_load();
  HWND query = window_create("peer", WINDOW_QUERY, QUERY_PRIVATE, 0);
  ASSERT_NE(query, nullptr);
  clear_log();
  dragdrop_on_drop(query, make_drop({"C:\\docs\\a.txt", "C:\\my docs\\b c.txt", "C:\\x.bin"},
                                    POINT{5, 5}));
  EXPECT_EQ("peer = C:\\docs\\a.txt peer = \"C:\\my docs\\b c.txt\" other C:\\x.bin",
            log().substr(log().find_first_not_of(' ')));

  // In a channel, the member under the drop point, without its mode prefix.
  window_rec* channel = open_channel("#drop", {"@alice", "bob"});
  ASSERT_NE(channel, nullptr);
  ASSERT_NE(channel->listbox, nullptr);
  RECT row;
  ASSERT_NE(LB_ERR, SendMessageA(channel->listbox, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row)));
  POINT point = {row.left + 2, row.top + 2};
  MapWindowPoints(channel->listbox, channel->hwnd, &point, 1);
  clear_log();
  dragdrop_on_drop(channel->hwnd, make_drop({"C:\\a.txt"}, point));
  EXPECT_EQ("alice = C:\\a.txt", log().substr(log().find_first_not_of(' ')));
}

}  // namespace
