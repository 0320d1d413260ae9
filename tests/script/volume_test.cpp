// Volume control on a machine whose sound system offers no mixer: /vol fails with its
// message and changes nothing, $vol knows nothing.
#include <windows.h>
#include <mmsystem.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "script/text_value.h"
#include "script/volume.h"

namespace {

// Runs /vol with the words after it (each keeps the blank before it, as cmd_argv gives them).
int vol(std::initializer_list<const char*> words) {
  std::vector<char*> argv = {const_cast<char*>("vol")};
  for (const char* word : words) argv.push_back(const_cast<char*>(word));
  argv.push_back(nullptr);
  error_text[0] = 0;
  return cmd_vol(argv.data());
}

TEST(Volume, WithoutAMixer) {
  if (mixerGetNumDevs() != 0) GTEST_SKIP() << "this machine has a mixer device";
  EXPECT_EQ(vol({" -v", " 30000"}), 0);
  EXPECT_STREQ(error_text, "* /vol: no mixer device or line to change");
  EXPECT_EQ(vol({" -wmu1"}), 0);
  EXPECT_STREQ(error_text, "* /vol: no mixer device or line to change");
  // Nothing asked of the mixer: nothing fails.
  EXPECT_EQ(vol({" -w"}), 1);
  EXPECT_EQ(vol({" -m", " -5"}), 1);
  EXPECT_EQ(vol({" 30000"}), 1);
  EXPECT_STREQ(error_text, "");
  EXPECT_EQ(text_value("$len($vol(master)) $len($vol(mp3)) $len($vol(wav).mute)"), "0 0 0");
  EXPECT_EQ(text_value("$vol"), "$vol");
}

}  // namespace
