// The server connection over a real loopback socket: sending and its queue, the read loop,
// closing, the retry decisions and the debug log's masking.
#include <winsock2.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "irc/server.h"
#include "socket_pair.h"

namespace {

// Saves the connection record, the option table and program_folder, and TearDown puts them back,
// so tests may change these globals freely; program_folder is pointed at a per-process temp folder
// so debug.log lands there.
class ServerConnection : public ::testing::Test {
 protected:
  socket_pair pair;
  server_connection_rec saved_;
  int saved_options_[OPTION_LINES][OPTION_FIELDS_MAX];
  char saved_folder_[MAX_PATH];
  std::string folder_;

  void SetUp() override {
    WSADATA data;
    WSAStartup(MAKEWORD(1, 1), &data);
    saved_ = server_connection;
    memcpy(saved_options_, option_values, sizeof saved_options_);
    str_copy(saved_folder_, program_folder, sizeof saved_folder_);
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    folder_ = std::string(temp) + "varn_server_" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(folder_.c_str(), nullptr);
    DeleteFileA((folder_ + "debug.log").c_str());
    str_copy(program_folder, folder_.c_str(), sizeof program_folder);
    // A zeroed record with no socket and closed set is the not-connected state; nick[0] gives the
    // connection the own nick "me".
    memset(&server_connection, 0, sizeof server_connection);
    server_connection.socket = INVALID_SOCKET;
    server_connection.closed = 1;
    strcpy(server_connection.nick[0], "me");
  }
  void TearDown() override {
    // Only a socket that is still open is closed; tests whose code closes it leave INVALID_SOCKET.
    if (server_connection.socket != INVALID_SOCKET) closesocket(server_connection.socket);
    line_list_free(server_connection.send_queue);
    line_list_free(server_connection.address_list);
    pair.close_all();
    server_connection = saved_;
    memcpy(option_values, saved_options_, sizeof saved_options_);
    DeleteFileA((folder_ + "debug.log").c_str());
    RemoveDirectoryA(folder_.c_str());
    str_copy(program_folder, saved_folder_, sizeof program_folder);
  }
  // The connection as the program has it after the first data.
  void connect_pair(int small_buffers = 0) {
    ASSERT_TRUE(pair.open(small_buffers));
    server_connection.socket = pair.client;
    server_connection.connected = 1;
    server_connection.closed = 0;
  }
  // Lines of debug.log with any trailing CR removed, so they compare the same whichever line
  // ending was written.
  std::vector<std::string> debug_lines() {
    std::ifstream in(folder_ + "debug.log", std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
};

// server_send_line sends text only up to its first CR or LF and always ends it with one LF, so a
// second command after a break ("QUIT :injected") never reaches the peer; each call returns 1.
TEST_F(ServerConnection, SendLineSendsOneLineCutAtItsFirstBreak) {
  connect_pair();
  struct { const char* text; const char* sent; } cases[] = {
      {"PRIVMSG #a :hi\n", "PRIVMSG #a :hi\n"},
      {"PRIVMSG #a :hi\r\nQUIT :injected\n", "PRIVMSG #a :hi\n"},
      {"PRIVMSG #a :one\rtwo", "PRIVMSG #a :one\n"},
      {"NICK me", "NICK me\n"},
  };
  std::string expected;
  for (const auto& c : cases) {
    EXPECT_EQ(1, server_send_line(c.text, 0)) << c.text;
    expected += c.sent;
  }
  EXPECT_EQ(expected, pair.peer_read());
  // Empty text only pushes the (empty) queue.
  EXPECT_EQ(1, server_send_line("", 0));
  EXPECT_EQ(1, server_send_line(nullptr, 0));
  EXPECT_EQ("", pair.peer_read(50));
}

// The limit is 510 bytes of text, so with the LF a line is at most 511. Worked: the 12-byte head
// plus 498 x makes 510. 509 z plus the two-byte é would need 511, so é goes; 508 plus 2 fits
// exactly; 508 plus a three-byte € would need 511, so it goes.
TEST_F(ServerConnection, NoLineOverTheServersLimitIsSent) {
  connect_pair();
  const std::string head = "PRIVMSG #a :";
  struct { std::string text; std::string sent; } cases[] = {
      {head + std::string(600, 'x'), head + std::string(510 - head.size(), 'x')},
      {std::string(510, 'y'), std::string(510, 'y')},
      // A two-byte UTF-8 character across the limit is left out whole.
      {std::string(509, 'z') + "\xC3\xA9tail", std::string(509, 'z')},
      {std::string(508, 'z') + "\xC3\xA9tail", std::string(508, 'z') + "\xC3\xA9"},
      // A three-byte one.
      {std::string(508, 'w') + "\xE2\x82\xACtail", std::string(508, 'w')},
  };
  std::string expected;
  for (const auto& c : cases) {
    EXPECT_EQ(1, server_send_line(c.text.c_str(), 0));
    expected += c.sent + "\n";
  }
  std::string got = pair.peer_read();
  EXPECT_EQ(expected, got);
  // Checks every received line, LF included, against the 512-byte ceiling, apart from the
  // comparison with the expected text.
  size_t start = 0;
  while (start < got.size()) {
    size_t end = got.find('\n', start);
    ASSERT_NE(std::string::npos, end);
    EXPECT_LE(end + 1 - start, 512u);
    start = end + 1;
  }
}

// text is 36 bytes: 10 'a', the 3-byte opening escape, 20 '!' (ten two-byte characters) and the
// 3-byte closing escape. For max 22 the cut is 10+3+6+3 = 22 bytes. For 23 it stays the same,
// since 7 '!' would split a character. For 24 eight fit. For 12 not even the opening escape (10+3)
// fits, so the cut falls before it.
TEST(ServerLineCut, JisRunsAreClosedWhenCut) {
  // A run of two-byte characters between ESC $ B and ESC ( B is cut between characters
  // and closed again within the limit.
  std::string text = std::string(10, 'a') + "\x1B$B" + std::string(20, '!') + "\x1B(B";
  struct { size_t max; std::string cut; } cases[] = {
      {100, text},
      {22, std::string(10, 'a') + "\x1B$B" + std::string(6, '!') + "\x1B(B"},
      {23, std::string(10, 'a') + "\x1B$B" + std::string(6, '!') + "\x1B(B"},
      {24, std::string(10, 'a') + "\x1B$B" + std::string(8, '!') + "\x1B(B"},
      {12, std::string(10, 'a')},
  };
  for (const auto& c : cases) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    // Returns the new length, which is checked against the cut string and against max.
    size_t n = server_line_cut(buffer.data(), c.max);
    EXPECT_EQ(c.cut, std::string(buffer.data())) << c.max;
    EXPECT_EQ(c.cut.size(), n);
    EXPECT_LE(n, c.max);
  }
}

TEST_F(ServerConnection, WouldBlockKeepsEveryLineInOrder) {
  // Small socket buffers make sends block after a few kilobytes; a line that cannot go out goes
  // into send_queue.
  connect_pair(4096);
  // Fill the socket until a send is queued, then keep adding lines behind it.
  std::string expected;
  int queued = 0;
  // Each line is 148 bytes; the loop stops once 50 sends have found the queue non-empty, or after
  // 4000 lines.
  for (int i = 0; i < 4000 && queued < 50; i++) {
    char line[200];
    snprintf(line, sizeof line, "PRIVMSG #flood :line %05d %s\n", i,
             std::string(120, 'x').c_str());
    server_send_line(line, 0);
    expected += line;
    if (server_connection.send_queue) queued++;
  }
  ASSERT_GT(queued, 0) << "the socket never filled";
  // Drain as the peer and push the queue as FD_WRITE and WM_USER+77 would.
  std::string got;
  for (int round = 0; round < 2000 && got.size() < expected.size(); round++) {
    got += pair.peer_read(20);
    // Null text pushes the queue without adding a line.
    if (server_connection.send_queue) server_send_line(nullptr, 0);
  }
  got += pair.peer_read(100);
  // Compares the whole byte stream, so lost, repeated or reordered lines all fail.
  EXPECT_EQ(expected.size(), got.size());
  EXPECT_TRUE(expected == got) << "lines lost, repeated or out of order";
}

TEST_F(ServerConnection, WithoutASocketNothingIsSent) {
  // SetUp leaves no socket, so the send returns 0 and nothing is queued for later.
  EXPECT_EQ(0, server_send_line("NICK me\n", 0));
  EXPECT_EQ(nullptr, server_connection.send_queue);
}

TEST_F(ServerConnection, ReadLoopCutsTheStreamIntoLines) {
  connect_pair();
  // With debug_log on, each received line is written to debug.log, which the test reads as the
  // list of parsed lines.
  server_connection.debug_log = 1;
  std::string long_line = ":irc.test NOTICE me :" + std::string(950, 'y');
  // The first read holds one whole line and the start of a second, which must be kept until its
  // rest arrives.
  pair.peer_send(":irc.test FOO one\r\n:irc.test FOO t");
  pair.wait_readable();
  server_on_read(WSAMAKESELECTREPLY(FD_READ, 0));
  // The bare "\n" and "\r\n" are empty lines and produce nothing; the 971-byte long line is cut to
  // its first 899 bytes.
  pair.peer_send("wo\n\n\r\n:irc.test FOO th\rree\n" + long_line + "\n:irc.test FOO four\n");
  pair.wait_readable();
  server_on_read(WSAMAKESELECTREPLY(FD_READ, 0));
  std::vector<std::string> lines = debug_lines();
  ASSERT_EQ(5u, lines.size());
  EXPECT_EQ(":irc.test FOO one", lines[0]);
  EXPECT_EQ(":irc.test FOO two", lines[1]);   // joined across two reads
  EXPECT_EQ(":irc.test FOO three", lines[2]); // CR inside the line dropped
  EXPECT_EQ(long_line.substr(0, 899), lines[3]);  // the rest of it is no line
  EXPECT_EQ(":irc.test FOO four", lines[4]);
  EXPECT_EQ(1, server_connection.connected);
}

// What follows the cut of an overlong line is dropped up to its line feed, however it is
// split across reads: a sender's text there never becomes a line of the server's.
TEST_F(ServerConnection, TheRestOfAnOverlongLineIsNoLine) {
  connect_pair();
  server_connection.debug_log = 1;
  const std::string head = ":peer!u@h NOTE me :";
  // The forged text starts at or past byte 899 of its line: exactly at 899, after a CR there, far
  // beyond it after 2500 bytes of text, with the stream split right at 899 and then after 3 more
  // bytes, and split at 500 and 949 bytes. Each row must add exactly two lines: the cut head and
  // the "after" line.
  struct row {
    size_t text;          // bytes of the message text before the forged line
    const char* forged;   // what follows them on the same line
    std::vector<size_t> pieces;  // sizes of the sends the stream is split into (0: the rest)
  };
  const std::vector<row> rows = {
      {899 - head.size(), "PING :injected", {0}},
      {899 - head.size(), "\rPING :injected", {0}},
      {2500, ":irc.test FOO forged", {0}},
      {899 - head.size(), "PING :injected", {899, 3, 0}},
      {1800, "PING :injected", {500, 949, 0}},
  };
  int n = 0;
  for (const row& r : rows) {
    // Lines already logged by earlier rows; only the new ones are checked.
    size_t before = debug_lines().size();
    // A different letter per row keeps the rows' lines apart.
    std::string line = head + std::string(r.text, 'a' + n % 26) + r.forged;
    std::string after = ":irc.test FOO after" + std::to_string(n++);
    std::string stream = line + "\r\n" + after + "\r\n";
    size_t at = 0;
    for (size_t piece : r.pieces) {
      // A piece of 0 sends whatever of the stream is left.
      size_t size = piece ? piece : stream.size() - at;
      pair.peer_send(stream.substr(at, size));
      at += size;
      pair.wait_readable();
      server_on_read(WSAMAKESELECTREPLY(FD_READ, 0));
    }
    std::vector<std::string> lines = debug_lines();
    ASSERT_EQ(before + 2, lines.size()) << r.forged << " " << r.text;
    EXPECT_EQ(line.substr(0, 899), lines[before]);
    EXPECT_EQ(after, lines[before + 1]);
  }
  // No PONG went out, so no forged PING was handled as a line.
  EXPECT_EQ("", pair.peer_read(20)) << "a forged line was answered";
}

// Streams larger than a read (lines across every kind of boundary) come out whole and in
// order.
TEST_F(ServerConnection, ReadLoopKeepsALongStreamWhole) {
  connect_pair();
  server_connection.debug_log = 1;
  std::vector<std::string> sent;
  for (int round = 0; round < 2; round++) {
    std::string stream;
    while (stream.size() < 45000) {
      int i = static_cast<int>(sent.size());
      std::string line = ":irc.test FOO " + std::to_string(i) + " " + std::string(i * 37 % 300, 'a' + i % 26);
      sent.push_back(line);
      stream += line + (i % 3 ? "\r\n" : "\n");
    }
    pair.peer_send(stream);
    pair.wait_readable();
    server_on_read(WSAMAKESELECTREPLY(FD_READ, 0));
  }
  // Further reads, 20 ms apart and at most 100 of them, take in data that had not yet arrived, or
  // had not yet been read, at the first call.
  for (int k = 0; k < 100 && debug_lines().size() < sent.size(); k++) {
    Sleep(20);
    server_on_read(WSAMAKESELECTREPLY(FD_READ, 0));
  }
  std::vector<std::string> lines = debug_lines();
  ASSERT_EQ(sent.size(), lines.size());
  // ASSERT stops at the first mismatch, so one shifted line does not flood the output.
  for (size_t i = 0; i < sent.size(); i++) ASSERT_EQ(sent[i], lines[i]) << i;
}

// A bare "PING" is answered with an empty trailing parameter, and the prefixed form is answered
// like the plain one.
TEST_F(ServerConnection, PingIsAnsweredInBothForms) {
  connect_pair();
  pair.peer_send("PING :abc\n:irc.test PING :def\nPING\n");
  pair.wait_readable();
  server_on_read(WSAMAKESELECTREPLY(FD_READ, 0));
  EXPECT_EQ("PONG :abc\nPONG :def\nPONG :\n", pair.peer_read());
}

// The first data moves connecting to connected and clears the attempt count; registered stays 0,
// since no welcome has come.
TEST_F(ServerConnection, FirstDataMakesTheConnectionCurrent) {
  connect_pair();
  server_connection.connected = 0;
  server_connection.connecting = 1;
  server_connection.attempts = 3;
  pair.peer_send(":irc.test NOTICE AUTH :hello\n");
  pair.wait_readable();
  server_on_read(WSAMAKESELECTREPLY(FD_READ, 0));
  EXPECT_EQ(1, server_connection.connected);
  EXPECT_EQ(0, server_connection.connecting);
  EXPECT_EQ(0, server_connection.attempts);
  EXPECT_EQ(0, server_connection.registered);
}

// With reconnect on, a close after a QUIT still arms no retry: on_read returns 1 for the closed
// peer, drops the socket and clears quitting and connected.
TEST_F(ServerConnection, QuitThenCloseSchedulesNoRetry) {
  option_set(OPT_RECONNECT, 1);
  connect_pair();
  server_connection.registered = 1;
  server_send_quit(nullptr, "bye");
  EXPECT_EQ(1, server_connection.quitting);
  EXPECT_EQ("QUIT :bye\n", pair.peer_read());
  pair.close_all();
  pair.wait_readable();
  EXPECT_EQ(1, server_on_read(WSAMAKESELECTREPLY(FD_READ, 0)));
  EXPECT_EQ(INVALID_SOCKET, server_connection.socket);
  EXPECT_EQ(0, server_connection.retry_pending);
  EXPECT_EQ(0, server_connection.quitting);
  EXPECT_EQ(0, server_connection.connected);
  server_connection.socket = INVALID_SOCKET;
}

// The first call closes and returns 1; a second returns 0 because the connection is already
// closed; with in_disconnect_event set the call returns 0 and leaves closed untouched.
TEST_F(ServerConnection, DisconnectRunsOnce) {
  connect_pair();
  EXPECT_EQ(1, server_disconnect(""));
  EXPECT_EQ(1, server_connection.closed);
  EXPECT_EQ(INVALID_SOCKET, server_connection.socket);
  EXPECT_EQ(0, server_disconnect(""));
  server_connection.closed = 0;
  server_connection.in_disconnect_event = 1;
  EXPECT_EQ(0, server_disconnect(""));
  EXPECT_EQ(0, server_connection.closed);
}

// server_is_connected follows the connected and connecting flags, not the socket, which stays open
// throughout.
TEST_F(ServerConnection, NotConnectedUntilTheFirstData) {
  connect_pair();
  server_connection.connected = 0;
  server_connection.connecting = 1;
  EXPECT_EQ(0, server_is_connected(2));
  server_connection.connected = 1;
  server_connection.connecting = 0;
  EXPECT_EQ(1, server_is_connected(2));
}

// Inputs are the connection state, the options and whether a further address waits; expected
// values are which timer is armed, the delay in ms and the attempt count afterwards.
struct retry_case {
  const char* name;
  int connected, registered, retry, reconnect, attempts, said_wait, further_address;
  int retry_timer, reconnect_timer, delay, attempts_after;
};

TEST_F(ServerConnection, RetryDecisions) {
  const retry_case cases[] = {
      // An attempt with retries on: the same server waits 3 s, a further address 1.5 s.
      {"attempt, same server", 0, 0, 1, 0, 1, 0, 0, 1, 0, 3000, 2},
      {"attempt, further address", 0, 0, 1, 0, 1, 0, 1, 1, 0, 1500, 2},
      {"attempt, throttled", 0, 0, 1, 0, 1, 1, 0, 1, 0, 30000, 2},
      {"attempt, count used up", 0, 0, 1, 0, 100, 0, 0, 0, 0, 0, 0},
      {"attempt, retries off", 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1},
      {"attempt, retries off, further address", 0, 0, 0, 0, 1, 0, 1, 0, 1, 1500, 1},
      // A lost connection.
      {"welcomed, reconnect on", 1, 1, 1, 1, 0, 0, 0, 0, 1, 1500, 0},
      {"welcomed, reconnect on, throttled", 1, 1, 1, 1, 0, 1, 0, 0, 1, 30000, 0},
      {"welcomed, reconnect off", 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},
      {"not welcomed, retries on", 1, 0, 1, 0, 0, 0, 0, 1, 0, 3000, 1},
      {"not welcomed, retries off, reconnect on", 1, 0, 0, 1, 0, 0, 0, 0, 1, 3000, 0},
      {"not welcomed, retries off, reconnect off", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  // During an attempt each armed retry raises attempts by one, and a count above OPT_RETRY_COUNT
  // (99) arms nothing and resets it to 0. With retries off, a further address is still tried on
  // the reconnect timer. After a lost connection, reconnect decides for a welcomed one, while an
  // unwelcomed one retries on the retry timer at 3 s and counts an attempt.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh record, so no state carries over from the case before.
    memset(&server_connection, 0, sizeof server_connection);
    server_connection.socket = INVALID_SOCKET;
    strcpy(server_connection.server_host, "irc.test");
    strcpy(server_connection.server_name, "irc.test");
    server_connection.connected = c.connected;
    server_connection.registered = c.registered;
    server_connection.attempts = c.attempts;
    server_connection.server_said_wait = c.said_wait;
    if (c.further_address)
      server_connection.address_list =
          line_list_insert(nullptr, "127.0.0.2", LINE_APPEND, 0);
    option_set(OPT_RETRY, c.retry);
    option_set(OPT_RECONNECT, c.reconnect);
    option_set(OPT_RETRY_COUNT, 99);
    option_set(OPT_TRY_NEXT_SERVER, 0);
    server_retry(0);
    EXPECT_EQ(c.retry_timer, server_connection.retry_timer);
    EXPECT_EQ(c.reconnect_timer, server_connection.reconnect_timer);
    // retry_pending is set exactly when either timer is.
    EXPECT_EQ(c.retry_timer || c.reconnect_timer, server_connection.retry_pending);
    if (c.retry_timer || c.reconnect_timer) {
      EXPECT_EQ(c.delay, server_connection.retry_delay);
    }
    EXPECT_EQ(c.attempts_after, server_connection.attempts);
    if (c.further_address && (c.retry_timer || c.reconnect_timer)) {
      // A further address that is used becomes server_name.
      EXPECT_STREQ("127.0.0.2", server_connection.server_name);
    }
    line_list_free(server_connection.address_list);
    server_connection.address_list = nullptr;
  }
}

// Starting from 1 with a count of 2, the first two calls arm a retry and raise attempts to 2 and
// then 3; the third finds the count exceeded, arms nothing and resets attempts. Clearing
// retry_pending before each call makes it show only that call's result.
TEST_F(ServerConnection, RetriesStopAfterTheCount) {
  option_set(OPT_RETRY, 1);
  option_set(OPT_RECONNECT, 0);
  option_set(OPT_RETRY_COUNT, 2);
  server_connection.attempts = 1;
  int armed = 0;
  for (int i = 0; i < 10; i++) {
    server_connection.retry_pending = 0;
    server_retry(0);
    if (!server_connection.retry_pending) break;
    armed++;
  }
  EXPECT_EQ(2, armed);
  EXPECT_EQ(0, server_connection.attempts);
}

// PASS in any case has its parameter masked; OPER has only its second parameter masked, so with
// one parameter nothing changes. A PASS after a prefix is masked, one inside message text is not.
// Masked lines lose their trailing LF, while unmasked ones are copied as given.
TEST(ServerDebugLog, PasswordsAreMasked) {
  struct { const char* line; const char* logged; } cases[] = {
      {"PASS secret\n", "PASS ****"},
      {"pass secret", "pass ****"},
      {"OPER admin hunter2\n", "OPER admin ****"},
      {"OPER admin", "OPER admin"},
      {":irc.test PASS x", ":irc.test PASS ****"},
      {"PRIVMSG #a :PASS word", "PRIVMSG #a :PASS word"},
      {"NICK me\n", "NICK me\n"},
  };
  for (const auto& c : cases) {
    char out[TEXT_MAX];
    debug_log_mask(c.line, out, sizeof out);
    EXPECT_STREQ(c.logged, out) << c.line;
  }
}

TEST(ServerErrors, WinsockTexts) {
  // The text is the code in brackets followed by its description; unknown codes get "Unknown
  // Error".
  EXPECT_STREQ("[10061] Connection refused", winsock_error_text(10061));
  EXPECT_STREQ("[12345] Unknown Error", winsock_error_text(12345));
}

// The nick the server gives is the own nick whole, however long; the table entry in use
// holds what it can of it, and once that entry is set another way the whole form is gone.
TEST_F(ServerConnection, OwnNickIsKeptWholeBesideItsEntry) {
  // Entries hold up to 99 characters. server_own_nick returns the whole given nick only while the
  // entry in use is the one it was set through and still holds the cut form.
  const std::string long_nick(120, 'M');
  const std::string cut(99, 'M');
  struct Case { int index; std::string given, own, entry; } cases[] = {
      {0, "short", "short", "short"},
      {1, std::string(99, 'A'), std::string(99, 'A'), std::string(99, 'A')},
      {0, std::string(100, 'B'), std::string(100, 'B'), std::string(99, 'B')},
      {1, long_nick, long_nick, cut},
      {0, std::string(899, 'w'), std::string(899, 'w'), std::string(99, 'w')},
  };
  for (const Case& c : cases) {
    server_connection.nick_index = c.index;
    server_own_nick_set(c.given.c_str());
    EXPECT_EQ(c.own, server_own_nick()) << c.given.size();
    EXPECT_EQ(c.entry, server_connection.nick[c.index]) << c.given.size();
  }
  // The other entry taken (the alternative nick), or the entry rewritten: the table counts.
  server_connection.nick_index = 0;
  server_own_nick_set(long_nick.c_str());
  strcpy(server_connection.nick[1], "alt");
  server_connection.nick_index = 1;
  EXPECT_STREQ("alt", server_own_nick());
  server_connection.nick_index = 0;
  EXPECT_EQ(long_nick, server_own_nick());
  strcpy(server_connection.nick[0], "first");
  EXPECT_STREQ("first", server_own_nick());
  server_own_nick_set("again");
  EXPECT_STREQ("again", server_own_nick());
  // A nick that fits its entry leaves nick_whole empty.
  EXPECT_STREQ("", server_connection.nick_whole);
}

}  // namespace
