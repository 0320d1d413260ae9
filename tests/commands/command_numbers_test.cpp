// Numbers given to commands that their settings cannot hold are refused with an error, never
// wrapped round into some other number.
#include <string>
#include <vector>

#include "script/data_fixture.h"

namespace {

class CommandNumbers : public DataFixture {};

TEST_F(CommandNumbers, NumbersPastWhatASettingHoldsAreRefused) {
  write_file(path("lines.txt"), "one\r\n");
  ASSERT_EQ(run("/window @numbers"), COMMAND_DONE) << errors();
  struct row {
    std::string line;   // {F} is a file of the test's folder
    const char* error;  // "" when the line is taken
  };
  const std::vector<row> rows = {
      {"/timer 1 99999999999 x", "* /timer: number out of range: 99999999999"},
      {"/beep 99999999999 1", "* /beep: number out of range: 99999999999"},
      {"/beep 1 4294967297", "* /beep: number out of range: 4294967297"},
      {"/pdcc 4294967296", "* /pdcc: number out of range: 4294967296"},
      {"/dccserver 4294967297", "* /dccserver: number out of range: 4294967297"},
      {"/dccserver 70000", "* /dccserver: number out of range: 70000"},
      {"/window @numbers 0 0 4294967296 10", "* /window: number out of range: 4294967296"},
      {"/setlayer -4294967295", "* /setlayer: number out of range: -4294967295"},
      {"/rline @numbers 4294967297 x", "* /rline: number out of range: 4294967297"},
      {"/aline 4294967296 @numbers x", "* /aline: number out of range: 4294967296"},
      {"/close -q4294967296", "* /close: number out of range: 4294967296"},
      {"/savebuf 4294967296 @numbers {F}", "* /savebuf: number out of range: 4294967296"},
      {"/play bob {F} 99999999999", "* /play: number out of range: 99999999999"},
      // Numbers within the range are taken as they were.
      {"/window @numbers 0 0 200 100", ""},
      {"/savebuf 1 @numbers {F}", ""},
  };
  for (const row& r : rows) {
    std::string line = r.line;
    size_t at = line.find("{F}");
    if (at != std::string::npos) line.replace(at, 3, path("lines.txt"));
    int result = run(line);
    if (r.error[0]) {
      EXPECT_EQ(result, COMMAND_FAILED) << line;
      EXPECT_EQ(errors(), "[" + std::string(r.error) + "]") << line;
    } else {
      EXPECT_EQ(result, COMMAND_DONE) << line << errors();
    }
  }
  run("/play stop");
}

}  // namespace
