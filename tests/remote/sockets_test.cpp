// Script sockets: the line reading of /sockread, the read queue's limits, a close with
// data still unread, the refusals of the commands and $sock.
#include "script_fixture.h"

#include <cstdlib>
#include <string>

#include "remote/sockets.h"
#include "script/binvar.h"

namespace {

// queue is the bytes waiting, limit is the largest read, and line and partial are the line mode
// and the -f flag. result is whether anything was read, taken is the bytes removed from the queue,
// and kept is the bytes handed to the caller.
struct take_case {
  const char* queue;
  int limit, line, partial;
  int result, taken, kept;
};

TEST(SockReadTake, TakesLinesAndBytesFromTheFrontOfTheQueue) {
  // Trace: "hello\r\nwor" gives a line of 5 bytes while 7 leave the queue, CR and LF included.
  // With limit 4, "abcdef" gives 4 bytes in both modes.
  const take_case cases[] = {
      {"hello\r\nwor", 4096, 1, 0, 1, 7, 5},   // CR LF taken off the line
      {"hello\nwor", 4096, 1, 0, 1, 6, 5},     // LF alone
      {"wor", 4096, 1, 0, 0, 0, 0},            // no line feed: nothing
      {"wor", 4096, 1, 1, 1, 3, 3},            // -f: the last line without one
      {"wor\r", 4096, 1, 1, 1, 4, 3},
      {"", 4096, 1, 1, 0, 0, 0},               // nothing queued, even with -f
      {"\r\nnext", 4096, 1, 0, 1, 2, 0},       // an empty line is a line
      {"abcdef", 4, 1, 0, 1, 4, 4},            // longer than a read: taken in pieces
      {"abcdef", 4, 0, 0, 1, 4, 4},            // bytes: the count
      {"ab\ncd", 4096, 0, 0, 1, 5, 5},         // bytes: line feeds are bytes
  };
  for (const take_case& c : cases) {
    int taken = -1, kept = -1;
    int n = static_cast<int>(strlen(c.queue));
    EXPECT_EQ(c.result, sock_read_take(c.queue, n, c.limit, c.line, c.partial, &taken, &kept)) << c.queue;
    EXPECT_EQ(c.taken, taken) << c.queue;
    EXPECT_EQ(c.kept, kept) << c.queue;
  }
}

// Returns null, as realloc does when it cannot grow a block.
void* failing_realloc(void*, size_t) { return nullptr; }

// Four 4096-byte chunks exactly reach SOCK_QUEUE_MAX. Another byte is refused, and consuming 16000
// of the 16384 bytes leaves 384.
TEST(SockQueue, GrowsUpToItsLimitAndKeepsItsBytesWhenItCannotGrow) {
  char* queue = nullptr;
  int length = 0, capacity = 0;
  std::string chunk(4096, 'x');
  for (int i = 0; i < 4; i++) EXPECT_TRUE(sock_queue_append(&queue, &length, &capacity, chunk.data(), 4096));
  EXPECT_EQ(SOCK_QUEUE_MAX, length);
  EXPECT_FALSE(sock_queue_append(&queue, &length, &capacity, "y", 1));
  sock_queue_consume(queue, &length, 16000);
  EXPECT_EQ(384, length);
  free(queue);

  queue = nullptr;
  length = capacity = 0;
  ASSERT_TRUE(sock_queue_append(&queue, &length, &capacity, "abc", 3));
  queue[3] = 0;
  // With the growth call failing, the append is refused and the three bytes and their length stay
  // as they were.
  sock_queue_realloc = failing_realloc;
  EXPECT_FALSE(sock_queue_append(&queue, &length, &capacity, chunk.data(), 4096));
  // The global hook is restored at once, so later tests allocate normally.
  sock_queue_realloc = realloc;
  EXPECT_EQ(3, length);
  EXPECT_EQ(std::string("abc"), std::string(queue, 3));
  free(queue);
}

// A connected TCP script socket "s" and the test's end of it.
class SocketFixture : public ScriptFixture {
 protected:
  // The end the test accepted on the listener; it sends bytes to the script socket and is closed
  // in TearDown.
  SOCKET far_end = INVALID_SOCKET;
  script_socket_rec* rec = nullptr;

  void TearDown() override {
    sock_free_all();
    if (far_end != INVALID_SOCKET) closesocket(far_end);
    ScriptFixture::TearDown();
  }
  // The listener binds to port 0 on loopback, and getsockname reads the port the system chose.
  // /sockopen then connects to it.
  void connect_socket() {
    SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
    int size = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    listen(listener, 1);
    std::string line = "/sockopen s 127.0.0.1 " + std::to_string(ntohs(address.sin_port));
    ASSERT_EQ(1, command_run_line(status, line.c_str(), nullptr, COMMAND_MODE_COMMAND, nullptr, nullptr));
    far_end = accept(listener, nullptr, nullptr);
    closesocket(listener);
    ASSERT_NE(far_end, INVALID_SOCKET);
    rec = sock_find_by_name("s");
    ASSERT_NE(rec, nullptr);
    // The connect handler is called directly with an FD_CONNECT reply, so the socket is active
    // without a message loop.
    sock_on_connect(rec->socket, WSAMAKESELECTREPLY(FD_CONNECT, 0));
    ASSERT_EQ(SOCK_ACTIVE, rec->state);
  }
  // The pause gives loopback delivery time, so the bytes are readable when notify calls the read
  // handler.
  void far_send(const std::string& bytes) {
    send(far_end, bytes.data(), static_cast<int>(bytes.size()), 0);
    Sleep(50);
  }
  void notify(int event) { sock_on_read(rec->socket, WSAMAKESELECTREPLY(event, 0)); }
  // The text of the lines the command printed.
  std::string run(const std::string& line) {
    size_t before = lines_of(status).size();
    command_run_line(status, line.c_str(), nullptr, COMMAND_MODE_COMMAND, nullptr, nullptr);
    std::vector<std::string> lines = lines_of(status);
    std::string printed;
    for (size_t i = before; i < lines.size(); i++) printed += lines[i];
    return printed;
  }
  // Evaluates the identifiers in place and returns the resulting text.
  std::string eval(const char* text) {
    char value[TEXT_MAX];
    str_copy(value, text, sizeof value);
    identifier_evaluate_text(status, value, sizeof value, nullptr, nullptr);
    return value;
  }
};

// The peer sends 10 bytes and shuts down its sending side. The close notification reads what is
// left first: SOCKREAD gets "hello", then with -f the unterminated "wor", and SOCKCLOSE follows
// with error 0.
TEST_F(SocketFixture, APeerThatClosesWithUnreadDataIsReadBeforeTheClose) {
  script({"on *:SOCKREAD:s:{",
          "  sockread -f %l",
          "  while ($sockbr) {",
          "    set %log %log $sockname $+ : $+ %l",
          "    sockread -f %l",
          "  }",
          "}",
          "on *:SOCKCLOSE:s*:set %log %log close $sockerr"});
  connect_socket();
  far_send("hello\r\nwor");
  shutdown(far_end, SD_SEND);
  Sleep(50);
  notify(FD_CLOSE);
  EXPECT_EQ("s:hello s:wor close 0", log());
  EXPECT_EQ("inactive", eval("$sock(s).status"));
  EXPECT_EQ("10", eval("$sock(s).rcvd"));
}

// The lines are 1049 and 1249 characters. Each variable keeps the first 949, which end in "xyz"
// and "ijk". The event waits until $sock(s).rq reaches 2301, that is 1049 + 2 + 1249 + 1 bytes, so
// both lines are queued.
TEST_F(SocketFixture, ALongLineKeepsItsFirst949CharactersInTheVariable) {
  // Into a global variable and into a local one: the name takes none of the value's room.
  script({"on *:SOCKREAD:s:{",
          "  if ($sock(s).rq < 2301) return",
          "  var %local = x",
          "  sockread %line",
          "  set %log $len(%line) $right(%line,3)",
          "  sockread %local",
          "  set %log %log $len(%local) $right(%local,3)",
          "}"});
  connect_socket();
  std::string first = std::string(946, 'a') + "xyz" + std::string(100, 'b');
  std::string second = std::string(946, 'c') + "ijk" + std::string(300, 'd');
  far_send(first + "\r\n" + second + "\n");
  ASSERT_EQ(2301u, first.size() + second.size() + 3);
  // The event reads once both lines are queued.
  for (int i = 0; i < 500 && log().empty(); i++) {
    notify(FD_READ);
    if (log().empty()) Sleep(10);
  }
  EXPECT_EQ("949 xyz 949 ijk", log());
}

// The first read queues 3 bytes. The next 2000 need a bigger block, so the failing growth closes
// the socket with 10055 (WSAENOBUFS) while the 3 bytes stay queued.
TEST_F(SocketFixture, AReadQueueThatCannotGrowClosesTheSocketWithAnError) {
  script({"on *:SOCKCLOSE:s:set %log close $sockerr $sock(s).rq"});
  connect_socket();
  far_send("abc");
  notify(FD_READ);
  ASSERT_EQ(3, rec->read_len);
  // More than the queue's first block: it must grow.
  far_send(std::string(2000, 'd'));
  sock_queue_realloc = failing_realloc;
  notify(FD_READ);
  sock_queue_realloc = realloc;
  EXPECT_EQ("close 10055 3", log());
  EXPECT_EQ(SOCK_INACTIVE, rec->state);
  EXPECT_EQ(INVALID_SOCKET, rec->socket);
  EXPECT_EQ("abc", std::string(rec->read_queue, 3));
}

// Eight notifications fill the queue to SOCK_QUEUE_MAX and leave read_waiting set. Reading 4096
// bytes clears it, so the next notification takes the rest: 16384 - 4096 + 3616 = 20000 - 4096.
TEST_F(SocketFixture, TheReadQueueHoldsAtMostItsLimitAndReadsOnceThereIsRoom) {
  connect_socket();
  far_send(std::string(20000, 'z'));
  for (int i = 0; i < 8; i++) notify(FD_READ);
  EXPECT_EQ(SOCK_QUEUE_MAX, rec->read_len);
  EXPECT_EQ(1, rec->read_waiting);
  run("/sockread s &b 4096 | set %log $bvar(&b,0)");
  EXPECT_EQ("4096", log());
  EXPECT_EQ(4096, rec->last_read_len);
  EXPECT_EQ(SOCK_QUEUE_MAX - 4096, rec->read_len);
  // The read asked for another notification: the rest the peer sent follows.
  EXPECT_EQ(0, rec->read_waiting);
  notify(FD_READ);
  EXPECT_EQ(20000 - 4096, rec->read_len);
}

// With 10000 bytes waiting, 8000 more would pass 16384, so the write is refused and the queue is
// unchanged. With the queue emptied, -n adds CR LF, which gives 8002 bytes sent.
TEST_F(SocketFixture, AWriteThatWouldOverfillTheSendQueueIsRefused) {
  connect_socket();
  std::string waiting(10000, 'q');
  ASSERT_TRUE(sock_queue_append(&rec->send_queue, &rec->send_len, &rec->send_capacity, waiting.data(), 10000));
  EXPECT_EQ("* /sockwrite: queue would exceed 16384 bytes", run("/bset &big 8000 0 | sockwrite s &big"));
  EXPECT_EQ(10000, rec->send_len);
  rec->send_len = 0;
  EXPECT_EQ("", run("/bset &big 8000 0 | sockwrite -n s &big"));
  EXPECT_EQ("8002", eval("$sock(s).sent"));
}

// Each row is a command and the exact error line it must print; the 91-character name is over the
// name limit.
TEST_F(SocketFixture, CommandsRefuseWhatTheyCannotDo) {
  connect_socket();
  std::string long_name(91, 'n');
  const struct {
    std::string line;
    std::string error;
  } cases[] = {
      {"/sockopen s 127.0.0.1 80", "* /sockopen: 's' socket in use"},
      {"/sockopen t 127.0.0.1", "* /sockopen: insufficient parameters"},
      {"/sockopen t 127.0.0.1 0", "* /sockopen: invalid parameters"},
      {"/sockopen " + long_name + " 127.0.0.1 80", "* /sockopen: '" + long_name + "' name too long"},
      {"/sockwrite none hi", "* /sockwrite: no such socket"},
      {"/sockwrite none* hi", "* /sockwrite: no matching sockets"},
      {"/sockread none %x", "* /sockread: 'none' no such socket"},
      {"/sockclose none*", "* /sockclose: no matching sockets"},
      {"/sockrename none other", "* /sockrename: 'none' doesn't exist"},
      {"/sockmark none text", "* /sockmark: 'none' no such socket"},
      {"/sockaccept new", "* /sockaccept: 'new' socket unavailable"},
      {"/sockudp u 127.0.0.1 0 hi", "* /sockudp: 'u' port error"},
      {"/sockudp u localhost 53 hi", "* /sockudp: 'u' invalid address"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error, run(c.line)) << c.line;
}

// A UDP socket bound on loopback receives both datagrams, "one" from the socket kept with -k and
// "two" from one that closes after sending.
TEST_F(SocketFixture, SockDescribesTheSockets) {
  connect_socket();
  run("/socklisten l");
  run("/sockmark s a mark");
  SOCKET udp = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(udp, reinterpret_cast<sockaddr*>(&address), sizeof address);
  int size = sizeof address;
  getsockname(udp, reinterpret_cast<sockaddr*>(&address), &size);
  std::string port = std::to_string(ntohs(address.sin_port));
  run("/sockudp -k u 127.0.0.1 " + port + " one");
  run("/sockudp gone 127.0.0.1 " + port + " two");
  char datagram[64] = "";
  int got = recv(udp, datagram, sizeof datagram - 1, 0);
  ASSERT_GT(got, 0);
  datagram[got] = 0;
  EXPECT_EQ("one", std::string(datagram));
  got = recv(udp, datagram, sizeof datagram - 1, 0);
  ASSERT_GT(got, 0);
  datagram[got] = 0;
  EXPECT_EQ("two", std::string(datagram));
  closesocket(udp);

  const struct {
    const char* text;
    std::string value;
  } cases[] = {
      {"$sock(*,0)", "3"},                   // the UDP socket without -k is gone
      {"$sock(*,2)", "l"},
      {"$sock(gone)", ""},
      {"$sock(s).status", "active"},
      {"$sock(s).type", "tcp"},
      {"$sock(s).saddr", "127.0.0.1"},
      {"$sock(s).mark", "a mark"},
      {"$sock(s).wserr", "0"},
      {"$sock(l).status", "listening"},
      {"$sock(l).sport", std::to_string(sock_find_by_name("l")->local_port)},
      {"$sock(u).type", "udp"},
      {"$sock(u).sent", "3"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value, eval(c.text)) << c.text;
  EXPECT_NE("0", eval("$sock(l).sport"));
  run("/sockrename s t");
  EXPECT_EQ("t", eval("$sock(t)"));
  run("/sockclose *");
  EXPECT_EQ("0", eval("$sock(*,0)"));
  EXPECT_EQ("* No open sockets", run("/socklist"));
}

}  // namespace
