// A get of a file that already exists in its folder: resumed at the size it has, or
// overwritten from the start, as the setting for an existing file says.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/util.h"
#include "dcc/dcc_common.h"
#include "dcc/get.h"

namespace {

class DccGetExists : public ::testing::Test {
 protected:
  char folder[MAX_PATH] = "";
  dcc_settings_rec saved_;

  void SetUp() override {
    saved_ = dcc_settings;
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    snprintf(folder, sizeof folder, "%svarn_get_exists_%lu\\", temp, GetCurrentProcessId());
    CreateDirectoryA(folder, nullptr);
  }
  void TearDown() override {
    while (dcc_get_list) dcc_get_free(dcc_get_list, 0);
    DeleteFileA((std::string(folder) + "song.mp3").c_str());
    RemoveDirectoryA(folder);
    dcc_settings = saved_;
  }
  void write_file(const char* name, size_t bytes) {
    FILE* f = fopen((std::string(folder) + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::string data(bytes, 'x');
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
  }
  dcc_get_rec* offer(const char* name, unsigned long size) {
    dcc_get_rec* rec = dcc_get_new();
    strcpy(rec->nick, "ann");
    strcpy(rec->address, "127.0.0.1");
    str_copy(rec->folder, folder, sizeof rec->folder);
    str_copy(rec->file, name, sizeof rec->file);
    rec->size = size;
    return rec;
  }
};

struct exists_case {
  int action;              // 1 resume, 2 overwrite
  size_t existing;         // bytes of the file already there
  unsigned long offered;   // size of the offer
  unsigned long position;  // where the get starts
};

TEST_F(DccGetExists, ResumeOrOverwriteAsTheSettingSays) {
  const exists_case cases[] = {
      {1, 100, 300, 100},   // resumed at its size
      {2, 100, 300, 0},     // overwritten
      {2, 500, 300, 0},     // larger than the offer: overwritten all the same
      {2, 100, 0, 0},       // no size told
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.action) + " " + std::to_string(c.existing));
    write_file("song.mp3", c.existing);
    dcc_settings.exists_action = c.action;
    dcc_get_rec* rec = offer("song.mp3", c.offered);
    unsigned long position = 12345;
    EXPECT_EQ(1, dcc_get_check_filename(rec, &position));
    EXPECT_EQ(c.position, position);
    EXPECT_STREQ("song.mp3", rec->file);
    dcc_get_free(rec, 0);
  }
}

TEST_F(DccGetExists, ANewFileStartsAtZeroWhateverTheSetting) {
  for (int action : {0, 1, 2}) {
    dcc_settings.exists_action = action;
    dcc_get_rec* rec = offer("fresh.mp3", 300);
    unsigned long position = 12345;
    EXPECT_EQ(1, dcc_get_check_filename(rec, &position));
    EXPECT_EQ(0u, position);
    dcc_get_free(rec, 0);
  }
}

}  // namespace
