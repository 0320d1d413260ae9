// Time, clipboard, folder, drive and port identifiers, evaluated in a fixed time zone.
#include <winsock2.h>
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/gmt_zone_fixture.h"
#include "core/app.h"
#include "core/settings.h"
#include "script/text_value.h"

namespace {

// Fixture that evaluates identifier text through the shared text-value helpers: value returns the
// result of one line as text, and check compares a table of lines with the text each must give.
class IdSystemTest : public GmtZoneTest {
 protected:
  static std::string value(const std::string& text) { return text_value(text); }
  static void check(const std::vector<text_value_row>& rows) { check_text_values(rows); }
};

// 1234567890 is the one timestamp used for the date, time and gmt forms, so their results can be
// compared. The four default formats are 24, 24, 10 and 10 characters long. $style(3) is not a
// known identifier and comes back unchanged.
TEST_F(IdSystemTest, TimesAndDates) {
  check({
      {"$asctime(0)", "Thu Jan 01 00:00:00 1970"},
      {"$asctime(1234567890,yyyy-mm-dd HH:nn:ss)", "2009-02-13 23:31:30"},
      // The format is the last parameter: its commas stay.
      {"$asctime(1234567890,dddd d mmmm, yyyy)", "Friday 13 February, 2009"},
      {"$date(1234567890)", "13/02/09"},
      {"$time(1234567890)", "23:31:30"},
      {"$gmt(1234567890,HH:nn)", "23:31"},
      {"$ctime(13 Feb 2009 23:31:30)", "1234567890"},
      {"$ctime(nothing like a date)", "0"},
      {"$len($asctime) $len($fulldate) $len($date) $len($adate)", "24 24 10 10"},
      {"$uptime(server)", "0"},
      {"$style(3)", "$style(3)"},
  });
  // $day depends on the day the test runs, so only a non-empty result is required.
  EXPECT_FALSE(value("$day").empty());
  // Without a time value: now.
  EXPECT_EQ(value("$asctime(,yyyy)"), format_time(time(nullptr), "yyyy"));
  // System uptime in seconds must match GetTickCount divided by 1000 within one second, which
  // allows for the tick moving on between the two reads.
  long up = atol(value("$uptime(system,3)").c_str());
  EXPECT_NEAR(up, static_cast<long>(GetTickCount() / 1000), 1);
  // The exact duration changes from run to run, so only a seconds or minutes unit is required in
  // the worded result.
  EXPECT_EQ(value("$uptime(varn,1)").find("sec") != std::string::npos ||
                value("$uptime(varn,1)").find("min") != std::string::npos,
            true);
  // An unknown uptime kind is an error, which value returns prefixed with FAILED.
  EXPECT_EQ(value("$uptime(bogus)"), "FAILED: * Invalid parameters: $uptime");
  EXPECT_EQ(value("$ctime"), std::to_string(time(nullptr)));
  // One hour west of GMT: $gmt adds the offset that $asctime leaves out.
  timezone_apply(3600, 0);
  // Trace: 86400 is 00:00 on 2 January GMT. With the zone one hour west, $asctime shows 23:00 on
  // the 1st, while $gmt still shows 00:00 on the 2nd.
  EXPECT_EQ(value("$asctime(86400,HH:nn dd) $gmt(86400,HH:nn dd)"), "23:00 01 00:00 02");
}

TEST_F(IdSystemTest, ProgramFolders) {
  char saved_logs[MAX_PATH];
  // log_dir is program-wide state, so it is saved and put back around the check. $logdir adds the
  // trailing backslash.
  str_copy(saved_logs, log_dir, sizeof saved_logs);
  str_copy(log_dir, "C:\\varn logs", sizeof log_dir);
  EXPECT_EQ(value("$logdir"), "C:\\varn logs\\");
  str_copy(log_dir, saved_logs, sizeof log_dir);
  EXPECT_EQ(value("$varndir"), program_folder);
  EXPECT_EQ(value("$varnini"), ini_path);
  // The program's file is found with its folder at start-up.
  char saved_folder[MAX_PATH];
  str_copy(saved_folder, program_folder, sizeof saved_folder);
  // program_paths_find rewrites program_folder, which is why the folder was saved first and is
  // restored at the end.
  program_paths_find();
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, sizeof exe);
  // $varnexe gives the path in lower case, so the module path is lowered before the two are
  // compared.
  CharLowerA(exe);
  EXPECT_EQ(value("$varnexe"), exe);
  str_copy(program_folder, saved_folder, sizeof program_folder);
}

TEST_F(IdSystemTest, ClipboardLines) {
  // The trailing CRLF adds no third line: $cb(0) counts 2, $cb(3) is empty, and $cb alone is the
  // first line.
  clipboard_set_text("first line\r\nsecond\r\n", 0);
  check({
      {"$cb", "first line"},
      {"$cb(0)", "2"},
      {"$cb(2)", "second"},
      {"$cb(3)", ""},
      {"$cb.len $cb(2).len", "10 6"},
  });
  // A line longer than a value is cut; its length is told whole.
  clipboard_set_text(std::string(2000, 'x').c_str(), 0);
  // Trace: 2000 x characters come back capped at 949, while .len still reports all 2000.
  EXPECT_EQ(value("$len($cb) $cb.len"), "949 2000");
}

TEST_F(IdSystemTest, DrivesAndPorts) {
  // $disk(0) counts the drives, and there is at least one.
  EXPECT_GE(atoi(value("$disk(0)").c_str()), 1);
  // Assumes a fixed C: drive. The letter alone and the root path with colon and backslash name the
  // same drive.
  EXPECT_EQ(value("$disk(c) $disk(C:\\).type"), "$true fixed");
  EXPECT_EQ(value("$disk(1)").size(), 1u);
  // A drive that does not exist.
  DWORD drives = GetLogicalDrives();
  char missing = 0;
  // Searches from bit 25 down to bit 2, z to c, for a letter GetLogicalDrives does not report. a
  // and b are never tried.
  for (int i = 25; i >= 2 && !missing; i--)
    if (!(drives & (1UL << i))) missing = static_cast<char>('a' + i);
  ASSERT_NE(missing, 0);
  EXPECT_EQ(value(std::string("$disk(") + missing + ") $len($disk(" + missing + ").type)"),
            "$false 0");

  WSADATA data;
  WSAStartup(MAKEWORD(1, 1), &data);
  // Binding to port 0 on loopback lets the system pick a free port, which getsockname reads back.
  // $portfree must report it taken while the socket listens and free once it is closed.
  SOCKET held = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(held, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  listen(held, 1);
  int length = sizeof address;
  getsockname(held, reinterpret_cast<sockaddr*>(&address), &length);
  std::string port = std::to_string(ntohs(address.sin_port));
  EXPECT_EQ(value("$portfree(" + port + ")"), "$false");
  closesocket(held);
  EXPECT_EQ(value("$portfree(" + port + ")"), "$true");
  // 0 and 70000 lie outside the port range 1 to 65535 and both report $false.
  EXPECT_EQ(value("$portfree(0) $portfree(70000)"), "$false $false");
}

}  // namespace
