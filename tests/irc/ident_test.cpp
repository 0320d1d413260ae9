// The ident server over loopback: the reply to a question about the program's own
// connection, and no reply to anything else.
#include "service_fixture.h"

#include <vector>

#include "irc/ident.h"

namespace {

TEST(IdentRequest, OnlyTwoPortsSeparatedByACommaAreARequest) {
  // Blanks around either port and one CRLF at the end are allowed. A port of 0 or one above 65535,
  // a missing port, a non-number, or any text after the second port makes the text no request at
  // all.
  struct { const char* text; int ok, server, client; } cases[] = {
      {"6191, 23", 1, 6191, 23},
      {"6191,23\r\n", 1, 6191, 23},
      {" 6191 , 23 \r\n", 1, 6191, 23},
      {"6191,", 0, 0, 0},
      {"6191", 0, 0, 0},
      {"0, 23", 0, 0, 0},
      {"70000, 23", 0, 0, 0},
      {"6191, 23 : USERID", 0, 0, 0},
      {"6191, 23\r\nmore", 0, 0, 0},
      {"x, 23", 0, 0, 0},
  };
  for (const auto& c : cases) {
    int server = 0, client = 0;
    EXPECT_EQ(identd_parse_request(c.text, &server, &client), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(server, c.server) << c.text;
      EXPECT_EQ(client, c.client) << c.text;
    }
  }
}

class IdentServer : public ServiceFixture {
 protected:
  ident_settings_rec saved_;
  int local_port_ = 0, remote_port_ = 0;

  void SetUp() override {
    ServiceFixture::SetUp();
    saved_ = ident_settings;
    unsigned short port;
    // Opening a listener on any port and closing it again yields a port number that was free a
    // moment ago, which the ident server then uses.
    closesocket(service_fixture::listen_any(&port));
    ident_settings.port = port;
    strcpy(ident_settings.userid, "joe");
    strcpy(ident_settings.system, "UNIX");
    ident_settings.show_requests = 1;
    sockaddr_in address = {};
    int length = sizeof address;
    // These are the two ports of the program's own server connection. A request naming exactly
    // this pair is the only one the server answers.
    getsockname(server_connection.socket, reinterpret_cast<sockaddr*>(&address), &length);
    local_port_ = ntohs(address.sin_port);
    length = sizeof address;
    getpeername(server_connection.socket, reinterpret_cast<sockaddr*>(&address), &length);
    remote_port_ = ntohs(address.sin_port);
    // The listener must exist before any test connects.
    identd_listen();
    ASSERT_NE(ident_server.listen_socket, INVALID_SOCKET);
  }
  void TearDown() override {
    identd_close(0);
    ident_settings = saved_;
    ServiceFixture::TearDown();
  }
  // Connects, sends the request and returns what came back before the close.
  std::string ask(const std::string& request) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(ident_settings.port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    u_long on = 1;
    // Non-blocking, so connect returns at once. pump_until keeps the program's message loop
    // running until the socket becomes writable, meaning it is connected.
    ioctlsocket(s, FIONBIO, &on);
    connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to);
    pump_until([&] {
      fd_set set;
      FD_ZERO(&set);
      FD_SET(s, &set);
      timeval none = {0, 0};
      return select(0, nullptr, &set, nullptr, &none) > 0;
    });
    send(s, request.data(), static_cast<int>(request.size()), 0);
    std::string reply;
    bool closed = false;
    // Each pass takes whatever has arrived. recv returning 0 means the server closed the
    // connection.
    pump_until([&] {
      char chunk[256];
      int got = recv(s, chunk, sizeof chunk, 0);
      if (got > 0) reply.append(chunk, static_cast<size_t>(got));
      closed = got == 0;
      // The grace period: the countdown closes the client.
      if (!closed && !reply.empty()) identd_tick();
      return closed;
    });
    closesocket(s);
    EXPECT_TRUE(closed);
    return reply;
  }
};

TEST_F(IdentServer, AnswersTheQuestionAboutItsOwnConnection) {
  char request[64], expected[128];
  snprintf(request, sizeof request, "%d, %d\r\n", local_port_, remote_port_);
  snprintf(expected, sizeof expected, "%d, %d : USERID : UNIX : joe\r\n", local_port_,
           remote_port_);
  EXPECT_EQ(ask(request), expected);
  EXPECT_TRUE(window_has(status, "*** Identd request from 127.0.0.1"));
  // The status window shows the reply without its CRLF, hence the two bytes dropped from the end.
  EXPECT_TRUE(window_has(status, std::string("*** Identd replied: ") + std::string(expected, strlen(expected) - 2)));
  // The listener stays for the next requester.
  EXPECT_NE(ident_server.listen_socket, INVALID_SOCKET);
}

TEST_F(IdentServer, ClosesWithoutAReplyOnAnythingElse) {
  char other[64], long_one[64];
  // other names a local port different from the connection's own. long_one differs from the
  // answered request only by twenty blanks before the line end, and it also gets no reply.
  snprintf(other, sizeof other, "%d, %d\r\n", local_port_ == 1 ? 2 : 1, remote_port_);
  snprintf(long_one, sizeof long_one, "%d, %d%s\r\n", local_port_, remote_port_,
           "                    ");
  const std::string requests[] = {other, long_one, "6191,\r\n", "x"};
  for (const std::string& request : requests) EXPECT_EQ(ask(request), "") << request;
  EXPECT_NE(ident_server.listen_socket, INVALID_SOCKET);
}

TEST_F(IdentServer, IdleClientsHoldUpNobodyAndTimeOut) {
  // More idle clients than it serves at once: the ones waiting longest make room, and a
  // proper question is answered all the same.
  std::vector<SOCKET> idle;
  // These connections never send anything, and there are ten more of them than the server keeps at
  // once.
  for (int i = 0; i < IDENT_CLIENTS_MAX + 10; i++) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(ident_settings.port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    u_long on = 1;
    ioctlsocket(s, FIONBIO, &on);
    connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to);
    idle.push_back(s);
  }
  unsigned long accepted = ident_server.accepted;
  // Accepting every connection can take a while, so this wait gets a longer limit than the
  // default.
  ASSERT_TRUE(pump_until([&] { return ident_server.accepted - accepted >= idle.size(); }, 20000));
  // Only IDENT_CLIENTS_MAX are left open, because the longest-waiting ones are closed to make
  // room.
  EXPECT_EQ(identd_client_count(), IDENT_CLIENTS_MAX);
  char request[64], expected[128];
  snprintf(request, sizeof request, "%d, %d\r\n", local_port_, remote_port_);
  snprintf(expected, sizeof expected, "%d, %d : USERID : UNIX : joe\r\n", local_port_,
           remote_port_);
  EXPECT_EQ(ask(request), expected);
  // Each client has its own time-out: the idle ones are closed when theirs ends.
  for (int second = 0; second < 30 && identd_client_count(); second++) identd_tick();
  EXPECT_EQ(identd_client_count(), 0);
  for (SOCKET s : idle) {
    char byte;
    // recv returning 0 shows that the server closed this idle connection.
    EXPECT_TRUE(pump_until([&] { return recv(s, &byte, 1, 0) == 0; }));
    closesocket(s);
  }
  EXPECT_NE(ident_server.listen_socket, INVALID_SOCKET);
}

}  // namespace
