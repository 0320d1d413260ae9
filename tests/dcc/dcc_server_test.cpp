// The DCC Server's request lines: collecting a line that arrives in pieces, parsing it, and
// the refusals that come before any record is made; its settings line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/util.h"
#include "dcc/chat.h"
#include "dcc/dcc_common.h"
#include "dcc/dcc_server.h"
#include "core/window_fixture.h"
#include "irc/ignore.h"
#include "ui/lock.h"

namespace {

// The buffer is one byte longer than the most a line can hold, which leaves room for the
// terminator.
std::string line_of(const dcc_server_line_rec& line) {
  char text[DCC_SERVER_LINE_MAX + 1];
  dcc_server_line_text(&line, text);
  return text;
}

}  // namespace

// dcc_server_line_take adds bytes until it sees a line feed or the line holds DCC_SERVER_LINE_MAX
// bytes. It returns how many bytes of the piece it took, so the caller keeps the rest, such as
// data after the request. The line feed is taken but not kept, and a carriage return is dropped
// only just before it, even across pieces. Text after a zero byte does not show. With 300 bytes
// and no line feed, the line is full at DCC_SERVER_LINE_MAX and the remaining 300 −
// DCC_SERVER_LINE_MAX bytes are left.
TEST(DccServerLine, CollectedUntilTheLineFeedOrFull) {
  struct line_case {
    std::vector<std::string> pieces;   // as they arrive
    int complete_after;                // the piece after which the line is whole (-1 never)
    std::string text;                  // the line without its end
    std::string left;                  // bytes of the last piece not taken
  } cases[] = {
      {{"100 bob\n"}, 0, "100 bob", ""},
      {{"100 bob\r\n"}, 0, "100 bob", ""},
      {{"1", "00 b", "ob", "\n"}, 3, "100 bob", ""},
      {{"120 bob 5 a.txt", "\r", "\n"}, 2, "120 bob 5 a.txt", ""},
      {{"120 bob 5 a.txt\nDATA"}, 0, "120 bob 5 a.txt", "DATA"},
      {{"100 bob"}, -1, "100 bob", ""},
      {{"100 bo\rb\n"}, 0, "100 bo\rb", ""},
      {{std::string("100 bob\0x\n", 10)}, 0, "100 bob", ""},
      {{std::string(300, 'x')}, 0, std::string(DCC_SERVER_LINE_MAX, 'x'),
       std::string(300 - DCC_SERVER_LINE_MAX, 'x')},
      {{std::string(200, 'y'), std::string(100, 'y')}, 1, std::string(DCC_SERVER_LINE_MAX, 'y'),
       std::string(300 - DCC_SERVER_LINE_MAX, 'y')},
      {{std::string(DCC_SERVER_LINE_MAX - 1, 'z') + "\n"}, 0,
       std::string(DCC_SERVER_LINE_MAX - 1, 'z'), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 30));
    dcc_server_line_rec line = {};
    int completed_at = -1;
    std::string left;
    for (size_t i = 0; i < c.pieces.size(); i++) {
      const std::string& piece = c.pieces[i];
      int taken = dcc_server_line_take(&line, piece.data(), static_cast<int>(piece.size()));
      // taken counts from the start of the piece, so the tail is what a later reader would
      // receive.
      left = piece.substr(static_cast<size_t>(taken));
      // Only the first piece that completes the line is recorded.
      if (line.complete && completed_at < 0) completed_at = static_cast<int>(i);
    }
    EXPECT_EQ(c.complete_after, completed_at);
    EXPECT_EQ(c.text, line_of(line));
    EXPECT_EQ(c.left, left);
    // Whatever arrives, length must stay within DCC_SERVER_LINE_MAX.
    EXPECT_LE(line.length, DCC_SERVER_LINE_MAX);
  }
}

// dcc_server_parse answers DCC_SERVER_GO, DCC_SERVER_DROP for text that is no request, or 150 with
// a reason id, and sets reason to 0 when there is none. In these cases 100, 110, 120 and 130 are
// accepted, while other codes, other digit counts or a sign are dropped. Blanks around fields are
// skipped. The nick must be a valid IRC nick within a length limit, or it is reported as "?". A
// 120 request needs a size that fits 32 bits and a usable name. File names keep only their last
// path part and lose surrounding quotes.
TEST(DccServerParse, RequestsAndWhatIsRefused) {
  struct parse_case {
    const char* line;
    int answer;
    int code;
    const char* nick;
    unsigned long size;
    const char* file;
    int reason;
  } cases[] = {
      {"100 bob", DCC_SERVER_GO, 100, "bob", 0, "", 0},
      {"   110   bob  ", DCC_SERVER_GO, 110, "bob", 0, "", 0},
      {"100 [b]ob|^_`{}\\-9", DCC_SERVER_GO, 100, "[b]ob|^_`{}\\-9", 0, "", 0},
      {"120 bob 1234 song.mp3", DCC_SERVER_GO, 120, "bob", 1234, "song.mp3", 0},
      {"120 bob 0 empty.txt", DCC_SERVER_GO, 120, "bob", 0, "empty.txt", 0},
      {"120 bob 4294967295 big.bin", DCC_SERVER_GO, 120, "bob", 4294967295ul, "big.bin", 0},
      {"120 bob 12 my file.txt", DCC_SERVER_GO, 120, "bob", 12, "my file.txt", 0},
      {"120 bob 12 \"quoted name.txt\"", DCC_SERVER_GO, 120, "bob", 12, "quoted name.txt", 0},
      // Only the name and extension of what the peer wrote.
      {"120 bob 12 ..\\..\\windows\\evil.dll", DCC_SERVER_GO, 120, "bob", 12, "evil.dll", 0},
      {"120 bob 12 c:/x/y/z.txt", DCC_SERVER_GO, 120, "bob", 12, "z.txt", 0},
      {"130 bob sub\\a.txt", DCC_SERVER_GO, 130, "bob", 0, "a.txt", 0},
      // No request: dropped without an answer.
      {"", DCC_SERVER_DROP, 0, "", 0, "", 0},
      {"100", DCC_SERVER_DROP, 100, "", 0, "", 0},
      {"100   ", DCC_SERVER_DROP, 100, "", 0, "", 0},
      {"101 bob", DCC_SERVER_DROP, 0, "", 0, "", 0},
      {"150 unavailable", DCC_SERVER_DROP, 0, "", 0, "", 0},
      {"1000 bob", DCC_SERVER_DROP, 0, "", 0, "", 0},
      {"10 bob", DCC_SERVER_DROP, 0, "", 0, "", 0},
      {"+100 bob", DCC_SERVER_DROP, 0, "", 0, "", 0},
      {"GET / HTTP/1.0", DCC_SERVER_DROP, 0, "", 0, "", 0},
      // The nick the peer gives itself must be an IRC nick.
      {"100 9bob", 150, 100, "?", 0, "", STR_DCCSERVER_INVALID_NICK},
      {"100 -bob", 150, 100, "?", 0, "", STR_DCCSERVER_INVALID_NICK},
      {"100 b.o.b", 150, 100, "?", 0, "", STR_DCCSERVER_INVALID_NICK},
      {"100 bob!x@y", 150, 100, "?", 0, "", STR_DCCSERVER_INVALID_NICK},
      {"100 ..\\..\\x", 150, 100, "?", 0, "", STR_DCCSERVER_INVALID_NICK},
      {"110 b\xe9" "b", 150, 110, "?", 0, "", STR_DCCSERVER_INVALID_NICK},
      {"100 abcdefghijabcdefghijabcdefghijabc", 150, 100, "?", 0, "", STR_DCCSERVER_INVALID_NICK},
      {"120 con/x 5 a.txt", 150, 120, "?", 0, "", STR_DCCSERVER_INVALID_NICK},
      // Unusable arguments of a file request.
      {"120 bob", 150, 120, "bob", 0, "", STR_DCCSERVER_INVALID_PARAMETERS},
      {"120 bob 12", 150, 120, "bob", 12, "", STR_DCCSERVER_INVALID_PARAMETERS},
      {"120 bob -12 a.txt", 150, 120, "bob", 0, "", STR_DCCSERVER_INVALID_PARAMETERS},
      {"120 bob 12x a.txt", 150, 120, "bob", 0, "", STR_DCCSERVER_INVALID_PARAMETERS},
      {"120 bob 4294967296 a.txt", 150, 120, "bob", 0, "", STR_DCCSERVER_INVALID_PARAMETERS},
      {"120 bob 99999999999999999999 a.txt", 150, 120, "bob", 0, "", STR_DCCSERVER_INVALID_PARAMETERS},
      {"120 bob 12 con", 150, 120, "bob", 12, "", STR_DCCSERVER_INVALID_PARAMETERS},
      {"120 bob 12 LPT1.txt", 150, 120, "bob", 12, "", STR_DCCSERVER_INVALID_PARAMETERS},
      {"120 bob 12 ..", 150, 120, "bob", 12, "", STR_DCCSERVER_INVALID_PARAMETERS},
      {"120 bob 12 dir\\", 150, 120, "bob", 12, "", STR_DCCSERVER_INVALID_PARAMETERS},
      {"120 bob 12 a?.txt", 150, 120, "bob", 12, "", STR_DCCSERVER_INVALID_PARAMETERS},
      {"130 bob", 150, 130, "bob", 0, "", STR_DCCSERVER_INVALID_PARAMETERS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // request is not initialised, so parse must fill nick, size and file for every answer that is
    // not dropped, even when they are empty or zero.
    dcc_server_request request;
    int reason = -1;
    EXPECT_EQ(c.answer, dcc_server_parse(c.line, &request, &reason));
    EXPECT_EQ(c.reason, reason);
    // A dropped line is checked only for its answer and reason.
    if (c.answer == DCC_SERVER_DROP) continue;
    EXPECT_EQ(c.code, request.code);
    EXPECT_STREQ(c.nick, request.nick);
    EXPECT_EQ(c.size, request.size);
    EXPECT_STREQ(c.file, request.file);
  }
}

// The code, nick and size take 10 bytes, and the name fills the rest of the longest line. The name
// must come back whole, so the file field holds at least DCC_SERVER_LINE_MAX − 10 characters.
TEST(DccServerParse, LongestLineStaysInItsFields) {
  // A line of the most bytes with a name longer than any field.
  std::string line = "120 bob 7 " + std::string(DCC_SERVER_LINE_MAX - 10, 'n');
  dcc_server_request request;
  int reason = 0;
  ASSERT_EQ(DCC_SERVER_GO, dcc_server_parse(line.c_str(), &request, &reason));
  EXPECT_EQ(static_cast<size_t>(DCC_SERVER_LINE_MAX - 10), strlen(request.file));
}

namespace {

// Each test starts with every service on, no chats, no ignore entries and a file-server
// folder that exists; the globals are restored afterwards.
class DccServerCheck : public testing::Test {
 public:
  // Each global is saved before it is changed. The temp folder serves as a file-server folder that
  // exists, port 59 is used with every service on, and five file-server sessions are allowed.
  void SetUp() override {
    saved_options_ = dcc_server_options;
    saved_settings_ = dcc_settings;
    saved_ignore_ = ignore_list;
    ignore_list = nullptr;
    saved_ignore_off_ = option_get(OPT_IGNORE_OFF);
    option_set(OPT_IGNORE_OFF, 0);
    str_copy(saved_home_, fserve_home_dir, sizeof saved_home_);
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    str_copy(fserve_home_dir, temp, sizeof fserve_home_dir);
    dcc_server_options = {59, 1, 1, 1, 0};
    dcc_settings.max_fileservers = 5;
    saved_lock_flags_ = lock_flags;
  }
  // Each chat is freed from the head of the list until none remain, and then each saved global is
  // put back.
  void TearDown() override {
    while (dcc_chat_list) dcc_chat_free(dcc_chat_list);
    line_list_free(ignore_list);
    ignore_list = saved_ignore_;
    option_set(OPT_IGNORE_OFF, saved_ignore_off_);
    str_copy(fserve_home_dir, saved_home_, sizeof fserve_home_dir);
    dcc_server_options = saved_options_;
    dcc_settings = saved_settings_;
    lock_flags = saved_lock_flags_;
  }
  // An open chat (serving 0) or file-server session (serving 1) with a peer at address.
  void open_chat(const char* address, int serving) {
    dcc_chat_rec* rec = dcc_chat_new();
    str_copy(rec->address, address, sizeof rec->address);
    str_copy(rec->nick, "someone", sizeof rec->nick);
    // Both flags take the same value, so a serving record counts as a file-server session and any
    // other as a chat.
    rec->serve = rec->serving = serving;
    rec->state = DCC_CHAT_CONNECTED;
  }
  // The line is parsed first and must be a request, so each case reaches dcc_server_check with a
  // parsed request and its reason already set by the parse.
  int check(const char* line, const char* address, int* reason) {
    dcc_server_request request;
    EXPECT_EQ(DCC_SERVER_GO, dcc_server_parse(line, &request, reason)) << line;
    return dcc_server_check(&request, address, reason);
  }
  dcc_server_options_rec saved_options_;
  dcc_settings_rec saved_settings_;
  line_list* saved_ignore_ = nullptr;
  int saved_ignore_off_ = 0;
  char saved_home_[MAX_PATH];
  int saved_lock_flags_ = 0;
};

}  // namespace

// A refusal answers 150 for a service switched off, a locked kind, too many chats, a session
// already open from the address, or a file server that is busy or has no folder. It answers 151
// when the peer is ignored for dcc or ctcp, or ignored entirely. The cases fix the order: a
// switched-off service or a lock is reported before an ignore. A 130 file request follows the file
// server's switch and lock, not the send ones. Chats and sessions are counted per address, since
// all checks come from 10.0.0.1.
TEST_F(DccServerCheck, Refusals) {
  struct check_case {
    const char* what;
    void (*arrange)(DccServerCheck* self);
    const char* line;
    int answer;
    int reason;
  } cases[] = {
      {"all on", [](DccServerCheck*) {}, "100 bob", DCC_SERVER_GO, 0},
      {"send off", [](DccServerCheck*) { dcc_server_options.send = 0; }, "120 bob 5 a.txt",
       150, STR_DCCSERVER_SERVICE_OFF},
      {"send off, chat taken", [](DccServerCheck*) { dcc_server_options.send = 0; }, "100 bob",
       DCC_SERVER_GO, 0},
      {"chat off", [](DccServerCheck*) { dcc_server_options.chat = 0; }, "100 bob", 150,
       STR_DCCSERVER_SERVICE_OFF},
      {"fserve off", [](DccServerCheck*) { dcc_server_options.fserve = 0; }, "110 bob", 150,
       STR_DCCSERVER_SERVICE_OFF},
      {"fserve off, its files too", [](DccServerCheck*) { dcc_server_options.fserve = 0; },
       "130 bob a.txt", 150, STR_DCCSERVER_SERVICE_OFF},
      {"three chats open: a fourth is taken",
       [](DccServerCheck* t) { for (int i = 0; i < 3; i++) t->open_chat("10.0.0.1", 0); },
       "100 bob", DCC_SERVER_GO, 0},
      {"four chats open: a fifth is not",
       [](DccServerCheck* t) { for (int i = 0; i < 4; i++) t->open_chat("10.0.0.1", 0); },
       "100 bob", 150, STR_DCCSERVER_TOO_MANY_CHATS},
      {"four chats from another address",
       [](DccServerCheck* t) { for (int i = 0; i < 4; i++) t->open_chat("10.0.0.2", 0); },
       "100 bob", DCC_SERVER_GO, 0},
      {"a session of the address", [](DccServerCheck* t) { t->open_chat("10.0.0.1", 1); },
       "110 bob", 150, STR_DCCSERVER_SESSION_OPEN},
      {"a session of another address", [](DccServerCheck* t) { t->open_chat("10.0.0.9", 1); },
       "110 bob", DCC_SERVER_GO, 0},
      {"sessions at their maximum",
       [](DccServerCheck* t) {
         dcc_settings.max_fileservers = 2;
         t->open_chat("10.0.0.7", 1);
         t->open_chat("10.0.0.8", 1);
       },
       "110 bob", 150, STR_DCCSERVER_FSERVE_BUSY},
      {"no file-server folder", [](DccServerCheck*) { fserve_home_dir[0] = 0; }, "110 bob", 150,
       STR_DCCSERVER_NO_FOLDER},
      {"a file-server folder that is gone",
       [](DccServerCheck*) { str_copy(fserve_home_dir, "Z:\\no\\such\\folder", MAX_PATH); },
       "110 bob", 150, STR_DCCSERVER_NO_FOLDER},
      {"ignored for dcc", [](DccServerCheck*) { ignore_add("bob!*@10.0.0.1", "dcc"); },
       "120 bob 5 a.txt", 151, STR_DCCSERVER_IGNORED},
      {"ignored by address", [](DccServerCheck*) { ignore_add("*!*@10.0.0.*", ""); },
       "100 bob", 151, STR_DCCSERVER_IGNORED},
      {"ignored for ctcp", [](DccServerCheck*) { ignore_add("bob!*@10.0.0.1", "ctcp"); },
       "100 bob", 151, STR_DCCSERVER_IGNORED},
      {"ignored for notices only", [](DccServerCheck*) { ignore_add("bob!*@10.0.0.1", "notice"); },
       "100 bob", DCC_SERVER_GO, 0},
      {"ignoring switched off",
       [](DccServerCheck*) {
         ignore_add("bob!*@10.0.0.1", "dcc");
         option_set(OPT_IGNORE_OFF, 1);
       },
       "100 bob", DCC_SERVER_GO, 0},
      // A kind the lock switches off is unavailable; the others are still served.
      {"send locked", [](DccServerCheck*) { lock_flags = LOCK_DCC_GET; }, "120 bob 5 a.txt", 150,
       STR_DCCSERVER_LOCKED},
      {"send locked, chat taken", [](DccServerCheck*) { lock_flags = LOCK_DCC_GET; }, "100 bob",
       DCC_SERVER_GO, 0},
      {"chat locked", [](DccServerCheck*) { lock_flags = LOCK_CHATS; }, "100 bob", 150,
       STR_DCCSERVER_LOCKED},
      {"fserve locked", [](DccServerCheck*) { lock_flags = LOCK_FSERVE; }, "110 bob", 150,
       STR_DCCSERVER_LOCKED},
      {"fserve locked, its files too", [](DccServerCheck*) { lock_flags = LOCK_FSERVE; },
       "130 bob a.txt", 150, STR_DCCSERVER_LOCKED},
      {"sends locked: a request for a file is the file server's",
       [](DccServerCheck*) { lock_flags = LOCK_DCC_SEND; }, "130 bob a.txt", DCC_SERVER_GO, 0},
      {"locked and ignored", [](DccServerCheck*) {
         lock_flags = LOCK_CHATS;
         ignore_add("bob!*@10.0.0.1", "dcc");
       },
       "100 bob", 150, STR_DCCSERVER_LOCKED},
      {"service off before ignore",
       [](DccServerCheck*) {
         ignore_add("bob!*@10.0.0.1", "dcc");
         dcc_server_options.chat = 0;
       },
       "100 bob", 150, STR_DCCSERVER_SERVICE_OFF},
  };
  // Calling TearDown and then SetUp before each row gives it the fixture's fresh state, free of
  // the chats, ignores and changes left by the row before. gtest runs the last TearDown itself.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.arrange(this);
    int reason = -1;
    EXPECT_EQ(c.answer, check(c.line, "10.0.0.1", &reason));
    EXPECT_EQ(c.reason, reason);
  }
}

// The text holds enabled, port, send, chat, fserve and lookup, separated by commas. Missing or
// non-numeric fields read as 0, and a switch given any non-zero number reads as 1 ("7" gives send
// 1). A port of 0 or above 65535 falls back to 59. Fields past the sixth are ignored, and
// formatting writes all six.
TEST(DccServerSettings, ReadAndWrittenBack) {
  struct settings_case {
    const char* text;
    int enabled, port, send, chat, fserve, lookup;
    const char* written;
  } cases[] = {
      {"", 0, 59, 0, 0, 0, 0, "0,59,0,0,0,0"},
      {"1,5959,1,0,1,0", 1, 5959, 1, 0, 1, 0, "1,5959,1,0,1,0"},
      {"1,0,1,1,1,1", 1, 59, 1, 1, 1, 1, "1,59,1,1,1,1"},
      {"1,70000", 1, 59, 0, 0, 0, 0, "1,59,0,0,0,0"},
      {"x,,7,1", 0, 59, 1, 1, 0, 0, "0,59,1,1,0,0"},
      {"1,2000,1,1,1,1,9,9", 1, 2000, 1, 1, 1, 1, "1,2000,1,1,1,1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int enabled = -1;
    dcc_server_options_rec options = {};
    dcc_server_settings_parse(c.text, &enabled, &options);
    EXPECT_EQ(c.enabled, enabled);
    EXPECT_EQ(c.port, options.port);
    EXPECT_EQ(c.send, options.send);
    EXPECT_EQ(c.chat, options.chat);
    EXPECT_EQ(c.fserve, options.fserve);
    EXPECT_EQ(c.lookup, options.lookup);
    char text[64];
    dcc_server_settings_format(enabled, &options, text, sizeof text);
    EXPECT_STREQ(c.written, text);
  }
}

namespace {

// The listener on a port of its own, with a frame for its socket notifications, which the
// test hands to the listener itself.
class DccServerListener : public MdiFixture {
 protected:
  // Winsock is started for each test. Binding a loopback socket to port 0 makes the system pick a
  // free port, which is read back and closed before the listener takes it.
  void SetUp() override {
    MdiFixture::SetUp();
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    saved_options_ = dcc_server_options;
    // A free port: the system's choice for a socket that is then closed.
    SOCKET probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at = {};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&at), sizeof at);
    int length = sizeof at;
    getsockname(probe, reinterpret_cast<sockaddr*>(&at), &length);
    closesocket(probe);
    // getsockname gives the port in network order, so ntohs converts it before it goes into the
    // options.
    dcc_server_options = {ntohs(at.sin_port), 1, 1, 1, 0};
    // dcc_server_listen(1) opens the listener, and the test stops here if it is not listening.
    dcc_server_listen(1);
    ASSERT_TRUE(dcc_server_listening());
  }
  void TearDown() override {
    // The test's own peer sockets are closed first, then the listener is stopped and Winsock is
    // cleaned up.
    for (SOCKET s : peers) closesocket(s);
    dcc_server_listen(0);
    dcc_server_options = saved_options_;
    WSACleanup();
    MdiFixture::TearDown();
  }
  // A peer connected to the listener (the connection waits in its queue until accepted).
  SOCKET connect_peer() {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<unsigned short>(dcc_server_options.port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On a loopback socket, connect returns once the system has queued the connection, before the
    // listener accepts it.
    EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    // The socket is kept so that TearDown closes it.
    peers.push_back(s);
    return s;
  }
  // What the peer reads next: 1 bytes came, 0 closed, -1 reset.
  static int peer_reads(SOCKET s) {
    // SO_RCVTIMEO takes a DWORD of milliseconds here, so recv waits at most ten seconds; a timeout
    // returns an error, which also reads as -1.
    DWORD wait = 10000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait);
    char c;
    int got = recv(s, &c, 1, 0);
    return got > 0 ? 1 : got == 0 ? 0 : -1;
  }
  dcc_server_options_rec saved_options_;
  std::vector<SOCKET> peers;
};

}  // namespace

// A client that sends no request in time is dropped, and only it: the listener stays open,
// so a peer that connected meanwhile is served next.
TEST_F(DccServerListener, StaysOpenWhileAClientTimesOut) {
  SOCKET stalled = connect_peer();
  // The accept handler is called directly with a made-up FD_ACCEPT notification instead of waiting
  // for a window message. Taking a client starts the countdown at DCC_SERVER_TIMEOUT.
  dcc_server_accept(WSAMAKESELECTREPLY(FD_ACCEPT, 0));
  EXPECT_EQ(dcc_server_restart_countdown, DCC_SERVER_TIMEOUT);
  SOCKET next = connect_peer();   // waits in the listener's queue
  // One tick per second of the timeout runs the countdown out, which must drop the stalled peer so
  // that its read gives 0 or -1, never a byte.
  for (int second = 0; second < DCC_SERVER_TIMEOUT; second++) dcc_server_countdown_tick();
  EXPECT_NE(peer_reads(stalled), 1);
  EXPECT_TRUE(dcc_server_listening());
  // The next peer is taken: its time starts.
  dcc_server_accept(WSAMAKESELECTREPLY(FD_ACCEPT, 0));
  EXPECT_EQ(dcc_server_restart_countdown, DCC_SERVER_TIMEOUT);
  // 999 is no request code, so this peer must be dropped without an answer.
  const char request[] = "999 bob\n";
  send(next, request, sizeof request - 1, 0);
  // The listener reads the line once it has come: it is no request, and the peer is closed
  // without an answer (not reset by a listener that went away).
  for (int round = 0; round < 100 && dcc_server_restart_countdown; round++) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(next, &readable);
    timeval wait = {0, 100000};
    select(0, &readable, nullptr, nullptr, &wait);   // the line's bytes, or a short wait
    // The read handler gets a made-up FD_READ notification every round, even before the line has
    // arrived, so it must cope with nothing to read.
    dcc_server_read(WSAMAKESELECTREPLY(FD_READ, 0));
  }
  // 0 is an orderly close, while -1 would mean the connection was reset.
  EXPECT_EQ(peer_reads(next), 0);
}
