// Start-up and frame pieces that can be checked without the program running: the default
// frame placement, the shared-memory request flags and bounds, the exit question, the
// window class table and the command-line words and switches.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "core/app.h"
#include "irc/command_line.h"

namespace {

// ---- default frame placement

struct placement_case {
  // Work-area size handed to frame_default_placement.
  int right, bottom;
  // Expected frame rectangle as left edge, width, top edge and height.
  int left, width, top, height;
};

// Width and height are a truncated fraction of the work area, and the frame is centred by halving
// the leftover and truncating. For 640x480: 640*6/7 = 548 and (640-548)/2 = 46; 480*18/19 = 454
// and (480-454)/2 = 13. From 750x550 the fractions are 3/4 and 6/7, so 750 gives 562 wide at 94.
TEST(StartupPlacement, DefaultFromWorkArea) {
  const std::vector<placement_case> cases = {
      {640, 480, 46, 548, 13, 454},     // the small screen: 6/7 wide, 18/19 high
      {749, 549, 53, 642, 14, 520},     // just below both limits
      {750, 550, 94, 562, 39, 471},     // at the limits: 3/4 wide, 6/7 high
      {1024, 768, 128, 768, 55, 658},
      {1280, 1024, 160, 960, 73, 877},
  };
  for (const auto& c : cases) {
    frame_placement p = frame_default_placement(c.right, c.bottom);
    EXPECT_EQ(p.left, c.left) << c.right << "x" << c.bottom;
    EXPECT_EQ(p.width, c.width) << c.right << "x" << c.bottom;
    EXPECT_EQ(p.top, c.top) << c.right << "x" << c.bottom;
    EXPECT_EQ(p.height, c.height) << c.right << "x" << c.bottom;
  }
}

// ---- shared-memory requests

TEST(StartupSharedMemory, LineFlagsFromWParam) {
  // Only 1 or 2, each with or without 4, give flags: 1|4 gives 5, 2 gives 3 and 2|4 gives 7. 1
  // alone, 4 alone, 1 and 2 together, and any further bit such as 0x100 give 0.
  const std::vector<std::pair<WPARAM, int>> cases = {
      {0, 0}, {1, 0}, {1 | 4, 5}, {2, 3}, {2 | 4, 7},
      {1 | 2, 0}, {4, 0}, {7, 0}, {0x101, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(shared_memory_line_flags(c.first), c.second) << c.first;
}

struct read_case {
  std::string view;  // the view's bytes, exactly
  // Size passed as the output buffer; the real buffer is 64 bytes, so a cut never runs past it.
  size_t out_size;
  // Expected return, 1 when a command text was read.
  int result;
  const char* text;
};

// A read needs a terminator inside the view with at least one byte before it, so a single NUL or a
// view without any NUL gives 0. Text is cut to out_size - 1 bytes, as abcdef into 4 gives abc.
TEST(StartupSharedMemory, ReadStaysInsideTheView) {
  const std::vector<read_case> cases = {
      {std::string("", 0), 16, 0, ""},               // empty view
      {std::string("\0", 1), 16, 0, ""},             // one byte is too small
      {std::string("a\0", 2), 16, 1, "a"},           // the smallest request
      {std::string("xxxxx", 5), 16, 0, ""},          // no terminator: nothing is read
      {std::string("/echo hi\0junk", 13), 64, 1, "/echo hi"},
      {std::string("abcdef\0", 7), 4, 1, "abc"},     // cut to the local buffer
  };
  for (const auto& c : cases) {
    std::vector<char> view(c.view.begin(), c.view.end());
    char out[64];
    // Filled with '#' so the STREQ shows that the function wrote the empty string on failure
    // rather than leaving the buffer as it was.
    std::memset(out, '#', sizeof out);
    int result = shared_memory_text_read(view.data(), view.size(), out, c.out_size);
    EXPECT_EQ(result, c.result) << c.view.size();
    EXPECT_STREQ(out, c.text);
  }
}

TEST(StartupSharedMemory, WriteIsCutToTheView) {
  char view[8];
  std::memset(view, 'x', sizeof view);
  // A 4-byte view keeps three characters and puts its terminator in view[3].
  shared_memory_text_write(view, 4, "hello");
  EXPECT_STREQ(view, "hel");
  EXPECT_EQ(view[4], 'x');  // nothing past the view is touched
  shared_memory_text_write(view, sizeof view, "hi");
  EXPECT_STREQ(view, "hi");
}

// The mapping name of this test process, so that a running program's requests never meet it.
static std::string test_mapping_name() {
  // The process id keeps the name apart from other running test processes.
  return "VarnTest-" + std::to_string(GetCurrentProcessId());
}

// A request through a real named mapping in this process.
class StartupSharedMapping : public ::testing::Test {
 protected:
  void SetUp() override {
    name_ = test_mapping_name();
    saved_name_ = shared_memory_name;
    // Swapped in before the mapping exists and restored in TearDown, so shared_memory_command
    // opens this process's mapping and later tests see the program's name again.
    shared_memory_name = name_.c_str();
    // Backed by the paging file, 4096 bytes; the size-0 view below maps all of it.
    mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096,
                                  name_.c_str());
    ASSERT_NE(mapping_, nullptr);
    view_ = static_cast<char*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view_, nullptr);
  }
  void TearDown() override {
    if (view_) UnmapViewOfFile(view_);
    if (mapping_) CloseHandle(mapping_);
    shared_memory_name = saved_name_;
  }
  std::string name_;
  const char* saved_name_ = nullptr;
  HANDLE mapping_ = nullptr;
  char* view_ = nullptr;
};

TEST_F(StartupSharedMapping, AViewWithoutTerminatorRunsNothing) {
  // The whole view is text: reading stops at its end instead of running past it.
  MEMORY_BASIC_INFORMATION info;
  ASSERT_EQ(VirtualQuery(view_, &info, sizeof info), sizeof info);
  // VirtualQuery gives the region's size, which can be larger than the 4096 asked for, so the
  // whole readable region is 'x' with no terminator anywhere.
  std::memset(view_, 'x', info.RegionSize);
  EXPECT_EQ(shared_memory_command(nullptr, WM_USER + 200, 0), 0);
  EXPECT_EQ(shared_memory_command(nullptr, WM_USER + 201, 0), 0);
  // The first byte is unchanged, so neither message wrote into the view.
  EXPECT_EQ(view_[0], 'x');
}

TEST(StartupSharedMemory, NoMappingRunsNothing) {
  std::string name = test_mapping_name();
  const char* saved = shared_memory_name;
  shared_memory_name = name.c_str();
  // No mapping of this name is open here, so both messages are expected to return 0.
  EXPECT_EQ(shared_memory_command(nullptr, WM_USER + 200, 0), 0);
  EXPECT_EQ(shared_memory_command(nullptr, WM_USER + 201, 0), 0);
  shared_memory_name = saved;
}

// ---- toolbar commands

struct toolbar_case {
  int id, command;
  LPARAM lParam;
};

TEST(StartupToolbar, IdsPostFrameCommands) {
  // Ids run 200 to 236; 202 and 230 inside that range, and 199 and 237 outside it, map to no
  // command.
  const std::vector<toolbar_case> cases = {
      {200, 101, 0}, {201, 101, 0}, {204, 103, 0}, {206, 105, 1}, {216, 112, 1},
      {222, 117, 2}, {223, 118, 2}, {224, 119, 1}, {228, 120, 0}, {231, 122, 1},
      {236, 133, 0}, {202, 0, 0},   {230, 0, 0},   {199, 0, 0},   {237, 0, 0},
  };
  for (const auto& c : cases) {
    // Preset to -1 so a case shows that the lParam was written; it is only checked when the id
    // maps to a command.
    LPARAM lParam = -1;
    EXPECT_EQ(frame_toolbar_command(c.id, &lParam), c.command) << c.id;
    if (c.command) {
      EXPECT_EQ(lParam, c.lParam) << c.id;
    }
  }
}

// ---- exit confirmation

struct exit_text_case {
  int reasons;
  const char* text;
};

TEST(StartupExitConfirm, QuestionAndReasonLines) {
  const std::vector<exit_text_case> cases = {
      {EXIT_REASON_ALWAYS, "Are you sure that you want to exit Varn?"},
      {EXIT_REASON_ALWAYS | EXIT_REASON_CONNECTED,
       "Are you sure that you want to exit Varn?\n\n  Varn is connected to a server.\n"},
      {EXIT_REASON_CONNECTED | EXIT_REASON_CHANNELS,
       "Are you sure that you want to exit Varn?\n\n  Varn is connected to a server.\n"
       "  Channel windows are open.\n"},
      {EXIT_REASON_QUERIES | EXIT_REASON_TRANSFERS | EXIT_REASON_MP3,
       "Are you sure that you want to exit Varn?\n\n  Chat/Query windows are open.\n"
       "  DCC transfers are in progress.\n  Mp3 is playing.\n"},
  };
  for (const auto& c : cases) {
    char text[1024];
    // The reasons are a bit mask. EXIT_REASON_ALWAYS alone gives only the question, and any other
    // reason adds a blank line, then one line per reason indented two spaces, in a fixed order.
    exit_confirm_text(c.reasons, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.reasons;
  }
}

TEST(StartupExitConfirm, SmallBufferIsCutAndTerminated) {
  char text[12];
  std::memset(text, '#', sizeof text);
  exit_confirm_text(EXIT_REASON_CONNECTED, text, sizeof text);
  // With 12 bytes the text keeps 11 characters and a terminator.
  EXPECT_STREQ(text, "Are you sur");
}

// ---- close sequence

TEST(StartupClose, SecondCloseDuringTheSequenceIsIgnored) {
  int saved_closing = closing;
  // Set by hand to stand for a running sequence. frame_on_close must then return 0 and change
  // neither flag, and the test clears close_guard itself afterwards.
  close_guard = 1;  // a close sequence is running
  EXPECT_EQ(frame_on_close(nullptr), 0);
  EXPECT_EQ(close_guard, 1);
  EXPECT_EQ(closing, saved_closing);
  close_guard = 0;
}

// ---- window classes and the language module

TEST(StartupClasses, IndexPastTheTable) {
  EXPECT_EQ(window_class_register(0), 2);
  EXPECT_EQ(window_class_register(15), 2);
}

// Only the exact string 5.91 matches; a shorter or longer number, a prefix, an empty string and a
// null pointer are all refused.
TEST(StartupClasses, LanguageModuleVersionMustMatch) {
  EXPECT_EQ(lang_version_matches("5.91"), 1);
  EXPECT_EQ(lang_version_matches("5.9"), 0);
  EXPECT_EQ(lang_version_matches("5.910"), 0);
  EXPECT_EQ(lang_version_matches("v5.91"), 0);
  EXPECT_EQ(lang_version_matches(""), 0);
  EXPECT_EQ(lang_version_matches(nullptr), 0);
}

// ---- command-line words

struct words_case {
  const char* line;
  std::vector<std::string> words;
};

// Spaces and tabs separate words. Double quotes join text and are dropped, even in mid-word, so
// a"b c"d is the single word ab cd. A pair of quotes is one empty word, and an open quote runs to
// the end of the line.
TEST(StartupCommandLine, WordsHonourDoubleQuotes) {
  const std::vector<words_case> cases = {
      {"", {}},
      {"   \t ", {}},
      {"-s host -j chan", {"-s", "host", "-j", "chan"}},
      {"\"c:\\my files\\a.chat\"  -n nick", {"c:\\my files\\a.chat", "-n", "nick"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"\"", {""}},
      {"\"open quote to the end", {"open quote to the end"}},
      {"\ttab\tseparated ", {"tab", "separated"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words;
    char word[64];
    const char* cursor = c.line;
    while (command_line_next_word(&cursor, word, sizeof word)) words.push_back(word);
    EXPECT_EQ(words, c.words) << c.line;
  }
}

TEST(StartupCommandLine, LongWordIsCutAndTerminated) {
  char word[5];
  const char* cursor = "abcdefgh next";
  ASSERT_EQ(command_line_next_word(&cursor, word, sizeof word), 1);
  // sizeof word is 5, so four characters fit. The rest of the long word is skipped, since the next
  // call returns next.
  EXPECT_STREQ(word, "abcd");
  ASSERT_EQ(command_line_next_word(&cursor, word, sizeof word), 1);
  EXPECT_STREQ(word, "next");
  EXPECT_EQ(command_line_next_word(&cursor, word, sizeof word), 0);
}

struct has_word_case {
  const char* line;
  const char* word;
  int found;
};

// Matched without regard to case and only as a whole word. A word alone in double quotes counts,
// but the same text inside a URL, a path or a longer word does not.
TEST(StartupCommandLine, UninstallAndServiceOnlyAsWholeWords) {
  const std::vector<has_word_case> cases = {
      {"-uninstall", "-uninstall", 1},
      {"  -UNINSTALL  ", "-uninstall", 1},
      {"-s host -service", "-service", 1},
      {"irc://host/-uninstall", "-uninstall", 0},
      {"irc://host:6667/x-service", "-service", 0},
      {"\"c:\\files\\-uninstall.chat\"", "-uninstall", 0},
      {"c:\\-service\\a.chat", "-service", 0},
      {"-uninstaller", "-uninstall", 0},
      {"\"-service\"", "-service", 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(command_line_has_word(c.line, c.word), c.found) << c.line;
}

// ---- switches

struct switches_case {
  const char* line;
  const char* server;
  int port;
  const char* channel;
  const char* nick;
  const char* alt_nick;
  const char* ini;
  int server_given;
};

TEST(StartupCommandLine, Switches) {
  const std::vector<switches_case> cases = {
      {"-s irc.example.net:7000 -j help -n Nick,Alt", "irc.example.net", 7000, "#help", "Nick",
       "Alt", "", 1},
      {"-n Nick -j #chan -s irc.example.net", "irc.example.net", 0, "#chan", "Nick", "", "", 1},
      {"-j &local", "", 0, "&local", "", "", "", 0},
      {"-s host:abc", "host", 0, "", "", "", "", 1},
      {"-s host:70000", "host", 0, "", "", "", "", 1},
      {"-S HOST:6668", "HOST", 6668, "", "", "", "", 1},
      {"-i myconf", "", 0, "", "", "", "myconf.ini", 0},
      {"-i c:\\a.b\\conf", "", 0, "", "", "", "c:\\a.b\\conf.ini", 0},
      {"-i other.cfg", "", 0, "", "", "", "other.cfg", 0},
      {"-i \"c:\\my dir\\x\"", "", 0, "", "", "", "c:\\my dir\\x.ini", 0},
      {"-r c:\\dir", "", 0, "", "", "", "c:\\dir\\varn.ini", 0},
      {"-r c:\\dir\\", "", 0, "", "", "", "c:\\dir\\varn.ini", 0},
      {"-p text -d -service -s host", "host", 0, "", "", "", "", 1},
      {"-s", "", 0, "", "", "", "", 0},  // a switch without its value does nothing
      {"irc://irc.example.net:7000/help", "irc.example.net", 7000, "#help", "", "", "", 1},
      {"c:\\chats\\net.chat", "", 0, "", "", "", "", 0},
  };
  for (const auto& c : cases) {
    command_line_rec r;
    command_line_parse(c.line, &r);
    EXPECT_STREQ(r.target.server, c.server) << c.line;
    EXPECT_EQ(r.target.port, c.port) << c.line;
    EXPECT_STREQ(r.target.channel, c.channel) << c.line;
    EXPECT_STREQ(r.nick, c.nick) << c.line;
    EXPECT_STREQ(r.alt_nick, c.alt_nick) << c.line;
    EXPECT_STREQ(r.ini_name, c.ini) << c.line;
    // ini_given is expected to be 1 exactly when an ini name is set.
    EXPECT_EQ(r.ini_given, c.ini[0] != 0) << c.line;
    EXPECT_EQ(r.server_given, c.server_given) << c.line;
  }
}

TEST(StartupCommandLine, LongValuesAreCut) {
  std::string line = "-s " + std::string(200, 'h') + ":6667 -n " + std::string(200, 'n');
  command_line_rec r;
  command_line_parse(line.c_str(), &r);
  // The host is cut to its field, yet the port written after it is still read.
  EXPECT_EQ(std::strlen(r.target.server), sizeof r.target.server - 1);
  EXPECT_EQ(r.target.port, 6667);
  EXPECT_EQ(std::strlen(r.nick), sizeof r.nick - 1);
}

}  // namespace
