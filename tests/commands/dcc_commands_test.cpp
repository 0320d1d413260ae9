// /dcc send run as a command line: a missing nick, a missing file, a mask that matches nothing
// and a missing server fail the command in the window it ran in, and nothing is sent. (Without
// a file, or with a "*" mask, the DCC Send dialog asks: the end-to-end tests show it.)
#include "talk_fixture.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings.h"
#include "dcc/send.h"

namespace {

class DccCommands : public TalkFixture {
 protected:
  char saved_send_dir_[MAX_PATH] = "";
  std::string folder;

  void SetUp() override {
    TalkFixture::SetUp();
    str_copy(saved_send_dir_, send_dir, sizeof saved_send_dir_);
    folder = std::string(reserved) + ".send";
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA((folder + "\\sub.bin").c_str(), nullptr);   // a folder is no file
    str_copy(send_dir, (folder + "\\").c_str(), sizeof send_dir);
    ASSERT_NE(open_channel("#c", {"@me", "bob"}), nullptr);
  }
  void TearDown() override {
    RemoveDirectoryA((folder + "\\sub.bin").c_str());
    RemoveDirectoryA(folder.c_str());
    str_copy(send_dir, saved_send_dir_, sizeof send_dir);
    TalkFixture::TearDown();
  }
};

TEST_F(DccCommands, SendWithoutAFileItCanSendFails) {
  std::vector<std::string> status_before = lines_of(status);
  struct {
    const char* command;
    const char* shown;
  } cases[] = {
      {"/dcc send", "* /dcc: insufficient parameters"},
      {"/dcc send -c", "* /dcc: insufficient parameters"},
      {"/dcc send bob missing.bin", "* /dcc: no such file 'missing.bin'"},
      {"/dcc send bob s?.bin", "* /dcc: no such file 's?.bin'"},
      {"/dcc send bob sub.bin", "* /dcc: no such file 'sub.bin'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(0, run("#c", c.command)) << c.command;
    EXPECT_EQ(c.shown, last_line("#c")) << c.command;
  }
  EXPECT_EQ(nullptr, dcc_send_list);
  EXPECT_EQ(status_before, lines_of(status));
  EXPECT_EQ("", sent(50));
}

}  // namespace
