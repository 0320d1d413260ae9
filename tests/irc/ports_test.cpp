// Local ports and binding: real sockets on 127.0.0.1.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/util.h"
#include "dcc/send.h"
#include "irc/ports.h"

namespace {

class Ports : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA data;
    // Winsock is started for each test and cleaned up in TearDown, after every kept socket is
    // closed.
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    saved_random = random_ports;
    saved_bind = bind_local_ip;
    std::memcpy(saved_address, local_ip_text, sizeof saved_address);
    saved_dcc_first = dcc_port_first;
    saved_dcc_last = dcc_port_last;
    random_ports = 0;
    bind_local_ip = 1;
    std::strcpy(local_ip_text, "127.0.0.1");
    dcc_port_first = 0;
    dcc_port_last = 0;
  }
  void TearDown() override {
    for (SOCKET s : held) closesocket(s);
    random_ports = saved_random;
    bind_local_ip = saved_bind;
    std::memcpy(local_ip_text, saved_address, sizeof saved_address);
    dcc_port_first = saved_dcc_first;
    dcc_port_last = saved_dcc_last;
    WSACleanup();
  }

  // Keeps a socket until the end of the test.
  SOCKET keep(UINT_PTR s) {
    // INVALID_SOCKET is passed back untouched and not stored, so callers can assert on the result.
    if (s != (UINT_PTR)INVALID_SOCKET) held.push_back((SOCKET)s);
    return (SOCKET)s;
  }
  // A listener of another program on 127.0.0.1:port (plain Winsock).
  SOCKET foreign_socket(int type, int port) {
    SOCKET s = socket(AF_INET, type, 0);
    EXPECT_NE(s, INVALID_SOCKET);
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons((unsigned short)port);
    EXPECT_EQ(bind(s, (sockaddr*)&sa, sizeof sa), 0);
    // Only stream sockets listen. A datagram socket holds its port just by being bound.
    if (type == SOCK_STREAM) {
      EXPECT_EQ(listen(s, 5), 0);
    }
    held.push_back(s);
    return s;
  }
  // The first port of `count` consecutive free ports. The search stays below the system's
  // range of ports for port 0 (32768 and up), which the tests running at the same time draw
  // from, so that a port found free is not taken before it is used.
  int free_range(int count) {
    // The start depends on the process id, for example 21000 + 34·100 = 24400 for pid 1234, so
    // separate processes look in different places. Each step moves past the range just tried plus
    // seven ports.
    for (int base = 21000 + static_cast<int>(GetCurrentProcessId() % 100) * 100; base < 32000;
         base += count + 7) {
      int ok = 1;
      // Stops at the first taken port, and the range counts only if all count ports are free.
      for (int p = base; p < base + count && ok; p++) ok = port_is_free(p);
      if (ok) return base;
    }
    ADD_FAILURE() << "no free port range";
    return 0;
  }

  int saved_random = 0, saved_bind = 0, saved_dcc_first = 0, saved_dcc_last = 0;
  char saved_address[TEXT_MAX];
  std::vector<SOCKET> held;
};

sockaddr_in bound_address(SOCKET s) {
  sockaddr_in sa = {};
  int size = sizeof sa;
  // On failure the zeroed address is returned after the failure is recorded.
  EXPECT_EQ(getsockname(s, (sockaddr*)&sa, &size), 0);
  return sa;
}

int socket_option(SOCKET s, int option) {
  int value = -1;
  int size = sizeof value;
  EXPECT_EQ(getsockopt(s, SOL_SOCKET, option, (char*)&value, &size), 0);
  return value;
}

struct kind_case {
  int kind;
  int type;        // SOCK_STREAM or SOCK_DGRAM
  int listening;
};

TEST_F(Ports, EachKindInRangeBoundToLocalAddress) {
  std::vector<kind_case> cases = {
      {PORT_KIND_LISTEN, SOCK_STREAM, 1},
      {PORT_KIND_UDP, SOCK_DGRAM, 0},
      {PORT_KIND_CONNECT, SOCK_STREAM, 0},
  };
  int base = free_range(4);
  for (const kind_case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Starts at 1 so the test can see that a successful open writes the chosen port.
    unsigned short port = 1;
    SOCKET s = keep(socket_open_port(base, base + 3, &port, c.kind, PORT_MODE_STRICT));
    ASSERT_NE(s, INVALID_SOCKET);
    EXPECT_GE(port, base);
    EXPECT_LE(port, base + 3);
    sockaddr_in sa = bound_address(s);
    EXPECT_EQ(ntohs(sa.sin_port), port);
    // Bound to loopback because bind_local_ip is on and local_ip_text is 127.0.0.1.
    EXPECT_EQ(sa.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(socket_option(s, SO_TYPE), c.type);
    if (c.type == SOCK_STREAM) {
      EXPECT_EQ(socket_option(s, SO_ACCEPTCONN) != 0, c.listening != 0);
    }
  }
}

TEST_F(Ports, SecondOpenTakesTheNextFreePortThenTheRangeIsFull) {
  int base = free_range(2);
  // third starts at 7 so that the 0 expected after a failure proves the call wrote it.
  unsigned short first = 0, second = 0, third = 7;
  ASSERT_NE(keep(socket_open_port(base, base + 1, &first, PORT_KIND_LISTEN, PORT_MODE_STRICT)),
            INVALID_SOCKET);
  ASSERT_NE(keep(socket_open_port(base, base + 1, &second, PORT_KIND_LISTEN, PORT_MODE_STRICT)),
            INVALID_SOCKET);
  EXPECT_NE(first, second);
  // Both ports are different and add up to base + base+1, so they are base and base+1 in some
  // order.
  EXPECT_EQ(first + second, 2 * base + 1);
  // Every port taken: strict mode fails and reports no port.
  EXPECT_EQ(socket_open_port(base, base + 1, &third, PORT_KIND_LISTEN, PORT_MODE_STRICT),
            (UINT_PTR)INVALID_SOCKET);
  EXPECT_EQ(third, 0);
}

TEST_F(Ports, PortHeldByAnotherProgramIsSkipped) {
  int base = free_range(2);
  foreign_socket(SOCK_STREAM, base);
  for (int i = 0; i < 4; i++) {
    unsigned short port = 0;
    SOCKET s = socket_open_port(base, base + 1, &port, PORT_KIND_LISTEN, PORT_MODE_STRICT);
    ASSERT_NE(s, INVALID_SOCKET);
    EXPECT_EQ(port, base + 1);
    // Each socket is closed at once, so every round starts with the same state and must pick
    // base+1.
    closesocket(s);
  }
}

TEST_F(Ports, PortHeldByATransferIsSkipped) {
  // A send waiting for its peer holds its port, as the program's records are asked at start-up.
  int base = free_range(2);
  dcc_send_rec waiting = {};
  waiting.port = base;
  waiting.state = DCC_SEND_WAITING;
  dcc_send_rec* saved_list = dcc_send_list;
  // The record lives on the stack and is put at the list head here, then unlinked below.
  dcc_send_list = &waiting;
  // The search starts at a random port of the range: each start must end on the free one.
  for (int i = 0; i < 8; i++) {
    unsigned short port = 0;
    SOCKET s = socket_open_port(base, base + 1, &port, PORT_KIND_LISTEN, PORT_MODE_STRICT);
    // EXPECT rather than ASSERT: an ASSERT would return before dcc_send_list is restored, leaving
    // it pointing at a dead stack record.
    EXPECT_NE(s, INVALID_SOCKET);
    EXPECT_EQ(port, base + 1);
    if (s != INVALID_SOCKET) closesocket(s);
  }
  dcc_send_list = saved_list;
}

TEST_F(Ports, FullRangeFallsBackToSystemPortInRangeMode) {
  int base = free_range(1);
  foreign_socket(SOCK_STREAM, base);
  unsigned short port = 0;
  EXPECT_EQ(socket_open_port(base, base, &port, PORT_KIND_LISTEN, PORT_MODE_STRICT),
            (UINT_PTR)INVALID_SOCKET);
  // With the only port in the range taken, strict mode fails, but range mode falls back to a port
  // the system picks.
  SOCKET s = keep(socket_open_port(base, base, &port, PORT_KIND_LISTEN, PORT_MODE_RANGE));
  ASSERT_NE(s, INVALID_SOCKET);
  EXPECT_NE(port, 0);
  EXPECT_NE(port, base);
  EXPECT_EQ(ntohs(bound_address(s).sin_port), port);
  EXPECT_NE(socket_option(s, SO_ACCEPTCONN), 0);
}

TEST_F(Ports, SystemChoiceWithoutRandomPorts) {
  // Mode 0 with random ports off ignores the range: the system picks the port.
  unsigned short port = 0;
  SOCKET s = keep(socket_open_port(5, 5, &port, PORT_KIND_LISTEN, PORT_MODE_ANY));
  ASSERT_NE(s, INVALID_SOCKET);
  EXPECT_NE(port, 0);
  EXPECT_NE(port, 5);
  sockaddr_in sa = bound_address(s);
  EXPECT_EQ(ntohs(sa.sin_port), port);
  EXPECT_EQ(sa.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
}

TEST_F(Ports, OutgoingSocketLeftUnboundWithoutAddressOrPortWanted) {
  bind_local_ip = 0;
  // A null port pointer is accepted for the connect kind.
  SOCKET s = keep(socket_open_port(0, 0, nullptr, PORT_KIND_CONNECT, PORT_MODE_ANY));
  ASSERT_NE(s, INVALID_SOCKET);
  sockaddr_in sa = {};
  int size = sizeof sa;
  // Unbound: no local name yet.
  EXPECT_TRUE(getsockname(s, (sockaddr*)&sa, &size) != 0 || sa.sin_port == 0);
  // With the local address set it is bound to it.
  bind_local_ip = 1;
  SOCKET t = keep(socket_open_port(0, 0, nullptr, PORT_KIND_CONNECT, PORT_MODE_ANY));
  ASSERT_NE(t, INVALID_SOCKET);
  EXPECT_EQ(bound_address(t).sin_addr.s_addr, htonl(INADDR_LOOPBACK));
}

TEST_F(Ports, RandomPortsAvoidTheDccRange) {
  random_ports = 1;
  // Random ports must avoid the whole DCC range, here 1024 to 40000, so every pick lies in
  // 40001..65000.
  dcc_port_first = 1024;
  dcc_port_last = 40000;
  for (int i = 0; i < 20; i++) {
    unsigned short port = 0;
    SOCKET s = socket_open_port(1, 2, &port, PORT_KIND_LISTEN, PORT_MODE_ANY);
    ASSERT_NE(s, INVALID_SOCKET);
    EXPECT_GT(port, 40000);
    EXPECT_LE(port, 65000);
    EXPECT_EQ(ntohs(bound_address(s).sin_port), port);
    closesocket(s);
  }
}

TEST_F(Ports, BadBindAddressFallsBackToAnyAddress) {
  for (const char* address : {"not an address", "999.1.1.1", "localhost"}) {
    SCOPED_TRACE(address);
    std::strcpy(local_ip_text, address);
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    // A nonzero result still means success: the socket is bound to the any address on a system
    // port. Even "localhost" is not accepted as a bind address here.
    EXPECT_NE(socket_bind_local((UINT_PTR)s, 0), 0);
    sockaddr_in sa = bound_address(s);
    EXPECT_EQ(sa.sin_addr.s_addr, htonl(INADDR_ANY));
    EXPECT_NE(sa.sin_port, 0);
    closesocket(s);
  }
}

TEST_F(Ports, BindLocalFailsOnATakenPort) {
  int base = free_range(1);
  foreign_socket(SOCK_DGRAM, base);
  SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_NE(s, INVALID_SOCKET);
  // 0 reports that binding to a taken port failed.
  EXPECT_EQ(socket_bind_local((UINT_PTR)s, base), 0);
  closesocket(s);
}

TEST_F(Ports, InvalidKindLeavesOutPortAlone) {
  for (int kind : {-1, 3}) {
    unsigned short port = 9;
    // The invalid kinds -1 and 3 fail before anything is written to the port.
    EXPECT_EQ(socket_open_port(1, 2, &port, kind, PORT_MODE_STRICT), (UINT_PTR)INVALID_SOCKET);
    EXPECT_EQ(port, 9);
  }
}

struct free_case {
  int tcp_held;
  int udp_held;
  int expected;
};

TEST_F(Ports, PortIsFree) {
  // A port counts as free only when neither a TCP nor a UDP socket holds it.
  std::vector<free_case> cases = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  for (const free_case& c : cases) {
    SCOPED_TRACE(c.tcp_held * 2 + c.udp_held);
    // A new port for each case, since sockets from earlier cases stay held until TearDown.
    int port = free_range(1);
    if (c.tcp_held) foreign_socket(SOCK_STREAM, port);
    if (c.udp_held) foreign_socket(SOCK_DGRAM, port);
    EXPECT_EQ(port_is_free(port), c.expected);
  }
}

TEST_F(Ports, PortsOutsideTheValidRangeAreNeverFree) {
  // A port past 65535 must not wrap to a low port that happens to be free.
  for (int port : {65536, 70000, -1}) {
    SCOPED_TRACE(port);
    EXPECT_EQ(port_is_free(port), 0);
  }
}

}  // namespace
