// The small dialogs' logic: what an irc: link may name before the Link dialog acts on it,
// the arguments of another copy, and the input dialog's style bits.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../core/window_fixture.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "dcc/small_dialogs.h"
#include "irc/command_line.h"
#include "irc/server.h"
#include "ui/window.h"

// Each row pairs a host and a channel, as an irc: link names them, with whether link_target_valid
// accepts them: the rows refuse an empty host, a host with a semicolon or space, one starting with
// a dash, and a channel holding a space, comma, quote, dollar, percent or control character, while
// an empty channel passes.
TEST(LinkDialog, HostsAndChannelsFromLinksAreChecked) {
  struct row {
    const char* host;
    const char* channel;
    int valid;
  } rows[] = {
      {"irc.example.net", "#help", 1},
      {"10.0.0.1", "", 1},
      {"my-server.example", "&local", 1},
      {"", "#a", 0},
      {"irc.example.net;quit", "#a", 0},
      {"irc example", "#a", 0},
      {"-sother", "#a", 0},
      {"irc.example.net", "#a #b", 0},
      {"irc.example.net", "#a,#b", 0},
      {"irc.example.net", "#a\"b", 0},
      {"irc.example.net", "#a'b", 0},
      {"irc.example.net", "#$me", 0},
      {"irc.example.net", "#%var", 0},
      {"irc.example.net", "#a\x01", 0},
      {"irc.example.net", "#a\x7f", 0},
  };
  for (const row& r : rows) {
    // The target is zeroed first, so fields the row does not set, such as the port, start at zero.
    link_target target = {};
    str_copy(target.server, r.host, sizeof target.server);
    str_copy(target.channel, r.channel, sizeof target.channel);
    EXPECT_EQ(link_target_valid(&target), r.valid) << r.host << " " << r.channel;
  }
}

// Each value is quoted for the other copy; a port of 0 is written as 6667, and an empty channel
// leaves out the -j switch.
TEST(LinkDialog, AnotherCopyGetsQuotedArguments) {
  link_target target = {};
  str_copy(target.server, "irc.example.net", sizeof target.server);
  target.port = 7000;
  str_copy(target.channel, "#help", sizeof target.channel);
  char arguments[200];
  link_copy_arguments(&target, arguments, sizeof arguments);
  EXPECT_STREQ(arguments, "-s \"irc.example.net:7000\" -j \"#help\"");
  target.channel[0] = 0;
  target.port = 0;
  link_copy_arguments(&target, arguments, sizeof arguments);
  EXPECT_STREQ(arguments, "-s \"irc.example.net:6667\"");
  // The arguments read back as the same switches.
  command_line_rec parsed;
  // The port is still 0 here, so the parse below expects 6667 rather than 7000.
  str_copy(target.channel, "#help", sizeof target.channel);
  link_copy_arguments(&target, arguments, sizeof arguments);
  // Parsing the produced text with the program's own command-line parser checks that the quoting
  // reads back as the same values.
  command_line_parse(arguments, &parsed);
  EXPECT_STREQ(parsed.target.server, "irc.example.net");
  EXPECT_EQ(parsed.target.port, 6667);
  EXPECT_STREQ(parsed.target.channel, "#help");
}

TEST(LinkDialog, RequestsWithBadValuesAreRefused) {
  link_target target = {};
  str_copy(target.server, "irc.example.net", sizeof target.server);
  str_copy(target.channel, "#a,0", sizeof target.channel);   // ",0" would part every channel
  EXPECT_EQ(link_dialog_request(&target), 0);
}

// Negative styles become 0, and a style with the value-2 bit gains the value-1 bit, so 2 gives 3
// and 18 gives 19, while 8 stays 8.
TEST(InputDialog, StyleBits) {
  EXPECT_EQ(input_style_normalise(-5), 0);
  EXPECT_EQ(input_style_normalise(2), 3);     // hidden input shows the field
  EXPECT_EQ(input_style_normalise(8), 8);
  EXPECT_EQ(input_style_normalise(18), 19);
}

// A prompt goes in the scrolling box only when its needed width or height exceeds the largest; a
// size equal to the largest, 640x480, still fits unboxed.
TEST(InputDialog, LongPromptsGoInTheScrollingBox) {
  const SIZE most = {640, 480};
  struct row {
    SIZE needed;
    int boxed;
  } rows[] = {
      {{200, 40}, 0}, {{640, 480}, 0}, {{641, 40}, 1}, {{200, 481}, 1}, {{5000, 9000}, 1},
  };
  for (const row& r : rows)
    EXPECT_EQ(input_prompt_boxed(r.needed, most), r.boxed) << r.needed.cx << "x" << r.needed.cy;
}

class EventsDialog : public IniFixture {};

TEST_F(EventsDialog, DefaultsAreKeptAndWritten) {
  // The global defaults are saved here and restored at the end, so later tests see them unchanged.
  int kept[WINDOW_EVENT_KINDS];
  memcpy(kept, window_events_default, sizeof kept);
  // The out-of-range entries are stored as 0, as the expected row shows.
  const int chosen[WINDOW_EVENT_KINDS] = {2, 4, 1, 0, 3, 2, 7, -1};   // 7 and -1 are no choice
  events_defaults_store(chosen);
  const int expected[WINDOW_EVENT_KINDS] = {2, 4, 1, 0, 3, 2, 0, 0};
  for (int i = 0; i < WINDOW_EVENT_KINDS; i++) EXPECT_EQ(window_events_default[i], expected[i]) << i;
  char value[64] = "";
  // The stored defaults land in the ini file's [events] section under "default" as a
  // comma-separated list.
  GetPrivateProfileStringA("events", "default", "", value, sizeof value, ini_path);
  EXPECT_STREQ(value, "2,4,1,0,3,2,0,0");
  // Read back as every new window's defaults.
  memset(window_events_default, 0, sizeof window_events_default);
  // Clearing the globals first shows that window_events_load(nullptr) reads the values back from
  // the file rather than keeping the old ones.
  window_events_load(nullptr);
  for (int i = 0; i < WINDOW_EVENT_KINDS; i++) EXPECT_EQ(window_events_default[i], expected[i]) << i;
  memcpy(window_events_default, kept, sizeof kept);
}

// Each stage gives its own quoted message; only FAILURE_LOST uses the closing text, copied with
// its % signs untouched, and a lost link with empty or null text, or no failure, gives an empty
// string.
TEST(ServerErrorPrompt, TheFailureIsNamedByItsStage) {
  const struct {
    int stage;
    const char* closing;
    const char* shown;
  } cases[] = {
      {FAILURE_NO_LOCAL_HOST, "", "'Unable to get local host'"},
      {FAILURE_LOCAL_UNRESOLVED, "", "'Unable to resolve local host'"},
      {FAILURE_SERVER_UNRESOLVED, "ignored", "'Unable to resolve IRC server'"},
      {FAILURE_CONNECT, "", "'Unable to connect to IRC server'"},
      {FAILURE_LOST, "Closing Link: varn[127.0.0.1] (Too many %s%n)", "'Closing Link: varn[127.0.0.1] (Too many %s%n)'"},
      {FAILURE_LOST, "", ""},
      {FAILURE_LOST, nullptr, ""},
      {FAILURE_NONE, "", ""},
  };
  for (const auto& c : cases) {
    // Starting from "unchanged" shows that the empty results are written, not left over.
    char text[600] = "unchanged";
    server_error_prompt_text(c.stage, c.closing, text, sizeof text);
    EXPECT_STREQ(text, c.shown) << c.stage;
  }
  // A long closing message is cut to the buffer.
  std::string closing(700, 'x');
  // A 700-character message into 16 bytes must come back as 15 characters and a terminator.
  char small[16];
  server_error_prompt_text(FAILURE_LOST, closing.c_str(), small, sizeof small);
  EXPECT_EQ(strlen(small), sizeof small - 1);
}

// A picture is written to a file, never to a device named like one (a port, a printer, the
// console): those are refused before anything is opened.
TEST(PictureFile, DevicesAreRefused) {
  // A 1x1 32-bit header is enough for dib_write_file to have something to write.
  BITMAPINFOHEADER dib = {};
  dib.biSize = sizeof dib;
  dib.biWidth = 1;
  dib.biHeight = 1;
  dib.biPlanes = 1;
  dib.biBitCount = 32;
  struct row {
    const char* name;
    int written;
  };
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  // The process id in the name keeps test processes running at once from writing the same file.
  const std::string file = std::string(temp) + "varn_dib_" + std::to_string(GetCurrentProcessId()) + ".bmp";
  // Device names are refused in any case, with an extension, and with a space before the
  // extension; only the temp file is written.
  const row rows[] = {
      {"nul", 0}, {"NUL.bmp", 0}, {"aux.log", 0}, {"COM1 .txt", 0}, {"con", 0},
      {"lpt\xB2.bmp", 0}, {file.c_str(), 1},
  };
  for (const row& r : rows) EXPECT_EQ(dib_write_file(r.name, &dib, sizeof dib), r.written) << r.name;
  // The written file is removed so the temp folder is left as it was.
  DeleteFileA(file.c_str());
}
