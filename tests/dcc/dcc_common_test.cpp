// Names and numbers that come from DCC peers: offered file names, nicks used as folders,
// the addresses an automatic get may connect to and the acknowledgement reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/util.h"
#include "dcc/dcc_common.h"
#include "dcc/get.h"
#include "dcc/send.h"
#include "dcc/transfer_window.h"
#include "ui/switchbar.h"

// Checks the names a peer offers for a file. The table pairs each offered text with what must be
// written out, or with nullptr where the name must be refused. Path parts before the last slash,
// backslash or drive colon are dropped, so "a/b\\c:d.txt" keeps "d.txt". Device names, wildcard
// and control characters, trailing dots or blanks, and names that end in a separator are refused.
TEST(DccFileNameClean, OfferedNames) {
  struct name_case {
    const char* offered;
    const char* expected;   // nullptr: refused
  };
  // 300 bytes is more than the MAX_PATH buffer each case writes into, so this name must be refused
  // rather than cut.
  const std::string long_name(300, 'a');
  // Reserved device names are refused with or without an extension and in any letter case
  // ("con.txt", "nul.tar.gz", "Com1"), but not where they are only a prefix ("COM10.txt",
  // "console.log"). "x/../NUL" shows that the device check is made on what is left after the path
  // is stripped.
  const std::vector<name_case> cases = {
      {"song.mp3", "song.mp3"},
      {"with blank.txt", "with blank.txt"},
      {"../../up.txt", "up.txt"},
      {"..\\..\\windows\\evil.exe", "evil.exe"},
      {"c:\\autoexec.bat", "autoexec.bat"},
      {"c:name.txt", "name.txt"},
      {"a/b\\c:d.txt", "d.txt"},
      {"COM10.txt", "COM10.txt"},
      {"console.log", "console.log"},
      {".hidden", ".hidden"},
      {"", nullptr},
      {".", nullptr},
      {"..", nullptr},
      {"dir/", nullptr},
      {"sub/..", nullptr},
      {"bad\x01name", nullptr},
      {"tab\tname", nullptr},
      {"trailing.", nullptr},
      {"trailing ", nullptr},
      {"what?.txt", nullptr},
      {"a*b", nullptr},
      {"a<b>", nullptr},
      {"pipe|x", nullptr},
      {"CON", nullptr},
      {"con.txt", nullptr},
      {"nul.tar.gz", nullptr},
      {"Com1", nullptr},
      {"lpt9.doc", nullptr},
      {"AUX", nullptr},
      {"prn.", nullptr},
      {"x/../NUL", nullptr},
      {long_name.c_str(), nullptr},
  };
  for (const name_case& c : cases) {
    // The buffer starts with a marker, so a refused case proves the function emptied out rather
    // than leaving it untouched.
    char out[MAX_PATH] = "unchanged";
    // The function returns 1 with the cleaned name in out, or 0 with out emptied.
    int ok = dcc_file_name_clean(c.offered, out, sizeof out);
    if (c.expected) {
      EXPECT_EQ(1, ok) << c.offered;
      EXPECT_STREQ(c.expected, out) << c.offered;
    } else {
      EXPECT_EQ(0, ok) << c.offered;
      EXPECT_STREQ("", out) << c.offered;
    }
  }
  // A name longer than the room given is refused, not cut.
  char small[6];
  // "abcdef.txt" needs 11 bytes with its terminator but small holds 6, so the call must fail
  // instead of writing a shortened "abcde".
  EXPECT_EQ(0, dcc_file_name_clean("abcdef.txt", small, sizeof small));
  // A null name must return 0 as well.
  EXPECT_EQ(0, dcc_file_name_clean(nullptr, small, sizeof small));
}

// Unlike file names, nicks are never refused: each one yields some folder name. Separators,
// colons, wildcards, control bytes and pairs of dots are removed, and trailing dots and blanks go.
// A result with nothing left becomes "_", and a device name gets "_" appended, so "CON" gives
// "CON_".
TEST(DccFileNameClean, NickFolders) {
  struct nick_case {
    const char* nick;
    const char* folder;
  };
  const std::vector<nick_case> cases = {
      {"bob", "bob"},
      {"[bob]^", "[bob]^"},
      {"a..b", "ab"},
      {"..\\..\\x", "x"},
      {"../up", "up"},
      {"a/b:c\\d", "abcd"},
      {"nick.", "nick"},
      {"nick. .", "nick"},
      {"...", "_"},
      {"..", "_"},
      {"", "_"},
      {"\x01\x02", "_"},
      {"\x01" "bob\x7f", "bob"},
      {"CON", "CON_"},
      {"com3", "com3_"},
      {"a|b?c", "abc"},
  };
  for (const nick_case& c : cases) {
    char out[64];
    dcc_nick_folder_clean(c.nick, out, sizeof out);
    EXPECT_STREQ(c.folder, out) << c.nick;
  }
  // A long nick is cut to the room given.
  char out[8];
  // With 8 bytes of room the expected folder has six characters, one fewer than a plain copy with
  // its terminator would keep.
  dcc_nick_folder_clean("abcdefghijkl", out, sizeof out);
  EXPECT_STREQ("abcdef", out);
}

// Each name goes through two separate checks that overlap without one containing the other.
// "script.txt" is refused in the program folder but is not risky, while "run.cmd" is risky yet
// allowed there. Extensions compare without regard to case ("HOOK.DLL", "page.HTML").
TEST(DccFileNameClean, ProgramFolderAndRiskyFiles) {
  struct file_case {
    const char* name;
    int refused_in_program_folder;
    int risky;
  };
  const std::vector<file_case> cases = {
      {"song.mp3", 0, 0},
      {"notes.txt", 0, 0},
      {"setup.exe", 1, 1},
      {"HOOK.DLL", 1, 1},
      {"varn.ini", 1, 1},
      {"script.txt", 1, 0},
      {"run.cmd", 0, 1},
      {"page.hta", 0, 1},
      {"setup.msi", 0, 1},
      {"keys.reg", 0, 1},
      {"job.wsf", 0, 1},
      {"x.vbe", 0, 1},
      {"panel.cpl", 0, 1},
      {"app.jar", 0, 1},
      {"go.ps1", 0, 1},
      {"page.HTML", 0, 1},
      {"aliases.vrn", 0, 1},
  };
  for (const file_case& c : cases) {
    EXPECT_EQ(c.refused_in_program_folder, dcc_file_refused_in_program_folder(c.name)) << c.name;
    EXPECT_EQ(c.risky, dcc_file_is_risky(c.name)) << c.name;
  }
}

TEST(DccEndpoint, AutomaticGetAddresses) {
  struct endpoint_case {
    const char* address;
    unsigned port;
    int allowed;
  };
  const std::vector<endpoint_case> cases = {
      {"127.0.0.1", 4000, 1},
      {"10.1.2.3", 1024, 1},
      {"192.168.0.1", 65535, 1},
      {"127.0.0.1", 1023, 0},
      {"127.0.0.1", 80, 0},
      {"127.0.0.1", 1, 0},
      {"127.0.0.1", 0, 0},
      {"127.0.0.1", 65536, 0},
      {"0.0.0.0", 4000, 0},
      {"255.255.255.255", 4000, 0},
  };
  for (const endpoint_case& c : cases)
    EXPECT_EQ(c.allowed, dcc_endpoint_allowed(dcc_ip_number(c.address), c.port))
        << c.address << ":" << c.port;
}

TEST(DccEndpoint, AddressTexts) {
  // Address texts read high part first: 127 × 16777216 + 1 = 2130706433.
  EXPECT_EQ(2130706433ul, dcc_ip_number("127.0.0.1"));
  EXPECT_EQ(0xFFFFFFFFul, dcc_ip_number("255.255.255.255"));
  for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.4x", "a.b.c.d",
                          "1..2.3", "0001.2.3.4"})
    EXPECT_EQ(0ul, dcc_ip_number(bad)) << bad;
  char text[20];
  dcc_ip_text(2130706433ul, text, sizeof text);
  EXPECT_STREQ("127.0.0.1", text);
  // dcc_ip_text writes the high byte first, so 0xC0A80001 reads back as 192.168.0.1.
  dcc_ip_text(0xC0A80001ul, text, sizeof text);
  EXPECT_STREQ("192.168.0.1", text);
}

// Acknowledgements are four-byte big-endian totals that may be split anywhere. dcc_ack_feed keeps
// partial bytes in the reader between calls, returns how many totals a piece completed, and sets
// last only when one completes. In the 3,3,3,3 split the first piece leaves three bytes waiting.
// The second completes 00 00 01 00 (0x100) and keeps two bytes of the next total.
TEST(DccAckReader, TotalsArriveInPieces) {
  // The stream of three totals, 0x00000100, 0x00010000 and 0x01020304, cut in different ways.
  const unsigned char stream[] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 2, 3, 4};
  struct split_case {
    std::vector<int> pieces;
    std::vector<unsigned long> seen;   // the last total after each piece (0: none yet)
  };
  const std::vector<split_case> cases = {
      {{4, 4, 4}, {0x100, 0x10000, 0x1020304}},
      {{12}, {0x1020304}},
      {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
       {0, 0, 0, 0x100, 0x100, 0x100, 0x100, 0x10000, 0x10000, 0x10000, 0x10000, 0x1020304}},
      {{3, 3, 3, 3}, {0, 0x100, 0x10000, 0x1020304}},
      {{2, 2, 2, 2, 2, 2}, {0, 0x100, 0x100, 0x10000, 0x10000, 0x1020304}},
      {{5, 3, 2, 2}, {0x100, 0x10000, 0x10000, 0x1020304}},
  };
  for (const split_case& c : cases) {
    // A zeroed reader holds no partial bytes.
    dcc_ack_reader reader = {};
    unsigned long last = 0;
    int at = 0, completed = 0;
    for (size_t i = 0; i < c.pieces.size(); i++) {
      completed += dcc_ack_feed(&reader, stream + at, c.pieces[i], &last);
      at += c.pieces[i];
      EXPECT_EQ(c.seen[i], last) << "piece " << i << " of a split into " << c.pieces.size();
    }
    // However the stream is cut, exactly three totals complete and no byte is left waiting in the
    // reader.
    EXPECT_EQ(3, completed);
    EXPECT_EQ(0, reader.count);
  }
  // A total of all ones (4 GB wrapped) reads as such.
  dcc_ack_reader reader = {};
  unsigned long last = 0;
  const unsigned char ones[] = {255, 255, 255, 255};
  // Four bytes of 255 must give 0xFFFFFFFF, so each byte is read as unsigned.
  EXPECT_EQ(1, dcc_ack_feed(&reader, ones, 4, &last));
  EXPECT_EQ(0xFFFFFFFFul, last);
}

// An empty text leaves every default in place. In the long text, unusable fields keep their
// default and out-of-range values come back at a limit (total_max_cps 128, transfer_timeout 10,
// exists_action 2). A port range given as 3000 then 2000 comes back as 3000 to 3000.
TEST(DccSettings, ParseKeepsDefaultsAndLimits) {
  dcc_settings_rec s;
  dcc_settings_parse("", &s);
  EXPECT_EQ(8192, s.packet_size);
  EXPECT_EQ(120, s.transfer_timeout);
  EXPECT_EQ(1024, s.port_first);
  EXPECT_EQ(5000, s.port_last);
  dcc_settings_parse("512,x,,50,-3,20,1,60,120,0,0,0,0,0,0,9,0,7,5,99,3000,2000", &s);
  EXPECT_EQ(512, s.packet_size);
  EXPECT_EQ(0, s.fill_spaces);
  EXPECT_EQ(128, s.total_max_cps);
  EXPECT_EQ(0, s.max_cps);
  EXPECT_EQ(10, s.transfer_timeout);
  EXPECT_EQ(2, s.exists_action);
  EXPECT_EQ(2, s.ignore_mode);
  EXPECT_EQ(20, s.max_gets_per_user);
  EXPECT_EQ(3000, s.port_first);
  EXPECT_EQ(3000, s.port_last);
  char text[200];
  // Formatting, parsing and formatting again must give the same text, so each field the formatter
  // writes survives a parse unchanged.
  dcc_settings_format(&s, text, sizeof text);
  dcc_settings_rec again;
  dcc_settings_parse(text, &again);
  char text2[200];
  dcc_settings_format(&again, text2, sizeof text2);
  EXPECT_STREQ(text, text2);
}

// A transfer window's switchbar button reads the progress of its send or get.
TEST(DccWindowProgress, SendsAndGetsByWindow) {
  dcc_settings_load();
  // The switchbar's hook must already point at dcc_window_progress, and the checks below call it
  // through that hook, as the switchbar would.
  ASSERT_EQ(switchbar_transfer_progress, dcc_window_progress);
  dcc_send_rec* send = dcc_send_new();
  dcc_get_rec* get = dcc_get_new();
  ASSERT_TRUE(send && get);
  // No windows are created: these handle values only serve as the keys the records are found by.
  HWND send_window = reinterpret_cast<HWND>(0x1230), get_window = reinterpret_cast<HWND>(0x4560);
  send->window = send_window;
  str_copy(send->nick, "bob", sizeof send->nick);
  str_copy(send->file, "a.txt", sizeof send->file);
  // acked is set below sent, so the result shows which of the two counts the button reports.
  send->acked = 50;
  send->sent = 80;
  send->size = 200;
  get->window = get_window;
  str_copy(get->nick, "ann", sizeof get->nick);
  str_copy(get->file, "b.zip", sizeof get->file);
  get->received = 7;
  get->size = 70;
  switchbar_transfer t = {};
  ASSERT_EQ(1, switchbar_transfer_progress(send_window, &t));
  EXPECT_EQ(1, t.is_send);
  EXPECT_STREQ("bob", t.nick);
  EXPECT_STREQ("a.txt", t.file);
  EXPECT_EQ(50ul, t.done);   // acknowledged bytes, not those handed to the socket
  EXPECT_EQ(200ul, t.size);
  ASSERT_EQ(1, switchbar_transfer_progress(get_window, &t));
  EXPECT_EQ(0, t.is_send);
  EXPECT_STREQ("ann", t.nick);
  EXPECT_EQ(7ul, t.done);
  EXPECT_EQ(70ul, t.size);
  // A handle that no transfer owns gives 0.
  EXPECT_EQ(0, switchbar_transfer_progress(reinterpret_cast<HWND>(0x7890), &t));
  dcc_send_close(send, 0);
  dcc_get_free(get, 0);
}
