// Volume control on a machine whose sound system offers no mixer: /vol gives up quietly and
// is done, $vol reads 0 and "$false".
#include <windows.h>
#include <mmsystem.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/text_value.h"
#include "script/volume.h"

namespace {

// Runs /vol with the words after it (each keeps the blank before it, as cmd_argv gives them).
int vol(const std::vector<const char*>& words) {
  std::vector<char*> argv = {const_cast<char*>("vol")};
  for (const char* word : words) argv.push_back(const_cast<char*>(word));
  argv.push_back(nullptr);
  error_text[0] = 0;
  return cmd_vol(argv.data());
}

TEST(Volume, WithoutAMixer) {
  if (mixerGetNumDevs() != 0) GTEST_SKIP() << "this machine has a mixer device";
  const std::vector<std::vector<const char*>> cases = {
      {" -v", " 30000"}, {" -wmu1"}, {" -vu2", " 40000"}, {" -w"}, {" -m", " -5"}, {" 30000"},
  };
  for (const auto& words : cases) {
    EXPECT_EQ(vol(words), 1) << words[0];
    EXPECT_STREQ(error_text, "") << words[0];
  }
  EXPECT_EQ(text_value("$vol(master) $vol(mp3) $vol(mid) $vol(wav).mute $vol(master).mute"),
            "0 0 0 $false $false");
  EXPECT_EQ(text_value("$vol"), "$vol");
}

}  // namespace
