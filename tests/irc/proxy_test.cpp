// The proxy client against scripted proxies on loopback: every request byte by byte, every
// reply form (also in pieces, and followed at once by the server's first line), and the
// failure texts.
#include "service_fixture.h"

#include <vector>

#include "irc/proxy.h"

namespace {

using service_fixture::listen_any;

// One exchange of a scripted conversation. The loop reads exactly expect.size() bytes and compares
// them, so any extra byte the client sends lands in the next comparison and fails it. It then
// sends each reply piece separately. new_connection makes the loop close the current socket and
// accept a fresh one first, as happens when an HTTP proxy drops the connection after a 407.
struct proxy_step {
  std::string expect;               // the bytes the client must send
  std::vector<std::string> reply;   // the proxy's answer, piece by piece
  bool new_connection = false;      // the client connects again before this step
};

// A whole scripted conversation and the settings it runs under. A null failure selects the success
// checks: the server's first line must reach the status window, and registration must go out on
// the socket the proxy handed over.
struct proxy_case {
  const char* name;
  int method;
  const char* userid;
  const char* password;
  const char* host;
  std::vector<proxy_step> steps;
  bool close_after = false;   // the proxy closes after its last reply
  const char* failure;        // the Status line, or NULL: the socket goes to the server
};

// Bytes from a text that may hold NULs.
std::string B(const char* text, size_t n) { return std::string(text, n); }

// Appended to the last reply piece of each success case, in the same send. If the client read past
// the end of the proxy's reply, this line would be lost instead of being shown as the server's;
// the loop waits for its text.
const char IRC_LINE[] = ":irc.test 020 * :Please wait while we process your connection.\r\n";

// Puts server_connection into the connecting state with no socket. It then points the process-wide
// firewall globals at a loopback listener on a port chosen by listen_any. TearDown restores the
// saved globals so the next fixture sees them unchanged.
class ProxyClient : public ServiceFixture {
 protected:
  firewall_settings_rec saved_settings_;
  int saved_enabled_ = 0, saved_method_ = 0;
  SOCKET listener_ = INVALID_SOCKET;
  unsigned short port_ = 0;

  void SetUp() override {
    ServiceFixture::SetUp();
    saved_settings_ = firewall_settings;
    saved_enabled_ = firewall_enabled;
    saved_method_ = firewall_method;
    // Connecting, no socket yet: the proxy's socket becomes the server socket.
    closesocket(server_connection.socket);
    server_connection.socket = INVALID_SOCKET;
    server_connection.connecting = 1;
    server_connection.connected = 0;
    server_connection.registered = 0;
    server_connection.closed = 0;
    strcpy(server_connection.nick[0], "me");
    listener_ = listen_any(&port_);
    firewall_enabled = 1;
    strcpy(firewall_settings.hostname, "127.0.0.1");
    firewall_settings.port = port_;
  }
  void TearDown() override {
    firewall_free_all();
    closesocket(listener_);
    firewall_settings = saved_settings_;
    firewall_enabled = saved_enabled_;
    firewall_method = saved_method_;
    ServiceFixture::TearDown();
  }
  // str_copy is bounded by each field's size, so an empty string clears the field. This is how the
  // cases without credentials blank out whatever the previous case set.
  void credentials(const char* user, const char* password) {
    str_copy(firewall_settings.userid, user, sizeof firewall_settings.userid);
    str_copy(firewall_settings.password, password, sizeof firewall_settings.password);
  }
};

TEST_F(ProxyClient, RequestsRepliesAndFailuresByteByByte) {
  const std::string socks4_request = B("\x04\x01\x1a\x0b\x7f\x00\x00\x01uid\x00", 12);
  // SOCKS 5 CONNECT by name (address type 3): a length byte of 15, the 15-byte name and the 2-byte
  // port, 5 + 15 + 2 = 22 bytes.
  const std::string socks5_name_request =
      B("\x05\x01\x00\x03\x0firc.example.net\x1a\x0b", 22);
  const std::string http_request = "CONNECT irc.example.net:6667 HTTP/1.0\r\n\r\n";
  // The same request carrying a Basic Proxy-Authorization header. The client must send it only on
  // the new connection made after the 407 reply.
  const std::string http_auth_request =
      "CONNECT irc.example.net:6667 HTTP/1.0\r\n"
      "Proxy-Authorization: Basic dXNlcjpzZWNyZXQ=\r\n\r\n";
  // One step whose 8-byte reply has a zero first byte and the given status in the second byte. The
  // port and address fields are zero, so only the code decides the outcome.
  auto socks4 = [&](const char* code) {
    return std::vector<proxy_step>{{socks4_request, {B("\x00", 1) + code + B("\x00\x00\x00\x00\x00\x00", 6)}}};
  };
  // The no-authentication greeting is answered with method 0. The CONNECT by name is then answered
  // with the given reply code and a zero IPv4 bound address, 10 bytes in all.
  auto socks5_reply = [&](char code) {
    return std::vector<proxy_step>{{B("\x05\x01\x00", 3), {B("\x05\x00", 2)}},
                                   {socks5_name_request, {std::string("\x05", 1) + code + B("\x00\x01\x00\x00\x00\x00\x00\x00", 8)}}};
  };
  // The split points fall inside fields, for example 4 + 5 + 1 bytes cutting the port in two, so
  // the client must buffer partial replies. A reply naming a domain has 4 + 1 + 11 + 2 = 18 bytes.
  // An IPv6 reply has 4 + 16 + 2 = 22 bytes.
  const proxy_case cases[] = {
      {"socks4 granted, in pieces, IRC bytes at once", FIREWALL_SOCKS4, "uid", "", "127.0.0.1",
       {{socks4_request, {B("\x00", 1), B("\x5a\x1a\x0b", 3), B("\x7f\x00\x00\x01", 4) + IRC_LINE}}},
       false, nullptr},
      {"socks4 rejected", FIREWALL_SOCKS4, "uid", "", "127.0.0.1", socks4("\x5b"), false,
       "*** Firewall: Connection rejected/failed"},
      {"socks4 no identd", FIREWALL_SOCKS4, "uid", "", "127.0.0.1", socks4("\x5c"), false,
       "*** Firewall: No identd"},
      {"socks4 bad user id", FIREWALL_SOCKS4, "uid", "", "127.0.0.1", socks4("\x5d"), false,
       "*** Firewall: Invalid userId"},
      {"socks4 unknown reply", FIREWALL_SOCKS4, "uid", "", "127.0.0.1", socks4("\x20"), false,
       "*** Firewall: Unknown reply"},
      {"socks5 without authentication, in pieces", FIREWALL_SOCKS5, "", "", "irc.example.net",
       {{B("\x05\x01\x00", 3), {B("\x05", 1), B("\x00", 1)}},
        {socks5_name_request,
         {B("\x05\x00\x00\x01", 4), B("\x7f\x00\x00\x01\x1a", 5), B("\x0b", 1) + IRC_LINE}}},
       false, nullptr},
      {"socks5 with user and password, a name in the reply", FIREWALL_SOCKS5, "user", "secret",
       "irc.example.net",
       {{B("\x05\x02\x00\x02", 4), {B("\x05\x02", 2)}},
        {B("\x01\x04user\x06secret", 13), {B("\x01\x00", 2)}},
        {socks5_name_request, {B("\x05\x00\x00\x03\x0b" "example.net\x1a\x0b", 18) + IRC_LINE}}},
       false, nullptr},
      {"socks5 dotted target, IPv6 reply", FIREWALL_SOCKS5, "", "", "127.0.0.1",
       {{B("\x05\x01\x00", 3), {B("\x05\x00", 2)}},
        {B("\x05\x01\x00\x01\x7f\x00\x00\x01\x1a\x0b", 10),
         {B("\x05\x00\x00\x04", 4) + std::string(16, '\0') + B("\x1a\x0b", 2) + IRC_LINE}}},
       false, nullptr},
      {"socks5 unknown method", FIREWALL_SOCKS5, "", "", "irc.example.net",
       {{B("\x05\x01\x00", 3), {B("\x05\xff", 2)}}}, false, "*** Firewall: Unknown method"},
      {"socks5 password refused", FIREWALL_SOCKS5, "user", "secret", "irc.example.net",
       {{B("\x05\x02\x00\x02", 4), {B("\x05\x02", 2)}},
        {B("\x01\x04user\x06secret", 13), {B("\x01\x01", 2)}}},
       false, "*** Firewall: Connection rejected/failed"},
      {"socks5 network unreachable", FIREWALL_SOCKS5, "", "", "irc.example.net", socks5_reply(3),
       false, "*** Firewall: Network unreachable"},
      {"socks5 address unreachable", FIREWALL_SOCKS5, "", "", "irc.example.net", socks5_reply(4),
       false, "*** Firewall: Address unreachable"},
      {"socks5 connection refused", FIREWALL_SOCKS5, "", "", "irc.example.net", socks5_reply(5),
       false, "*** Firewall: Connection refused"},
      {"socks5 not allowed", FIREWALL_SOCKS5, "", "", "irc.example.net", socks5_reply(2), false,
       "*** Firewall: Connection rejected/failed"},
      {"socks5 unknown reply", FIREWALL_SOCKS5, "", "", "irc.example.net", socks5_reply(9), false,
       "*** Firewall: Unknown reply"},
      {"http, the reply in pieces", FIREWALL_HTTP, "", "", "irc.example.net",
       {{http_request,
         {"HTTP/1.0 200 Connection", " established\r\nProxy-agent: test\r\n", "\r", "\n" + std::string(IRC_LINE)}}},
       false, nullptr},
      {"http asks for credentials and closes", FIREWALL_HTTP, "user", "secret", "irc.example.net",
       {{http_request,
         {"HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"t\"\r\n"
          "Content-Length: 5\r\n\r\nnope."}},
        {http_auth_request, {"HTTP/1.0 200 Connection established\r\n\r\n" + std::string(IRC_LINE)}, true}},
       false, nullptr},
      {"http 401 without credentials", FIREWALL_HTTP, "", "", "irc.example.net",
       {{http_request, {"HTTP/1.0 401 Unauthorized\r\n\r\n"}}}, false,
       "*** Firewall: Error while talking to firewall"},
      {"http refused", FIREWALL_HTTP, "", "", "irc.example.net",
       {{http_request, {"HTTP/1.0 403 Forbidden\r\n\r\n"}}}, false,
       "*** Firewall: Connection rejected/failed"},
      {"closed without a reply", FIREWALL_SOCKS5, "", "", "irc.example.net",
       {{B("\x05\x01\x00", 3), {B("\x05", 1)}}}, true, "*** Firewall: Closed connection"},
  };
  // Each case first puts the connection back to connecting with no socket. A success case hands
  // the proxy socket over, and a failure may mark the connection closed.
  for (const proxy_case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_windows();
    server_connection.socket = INVALID_SOCKET;
    server_connection.connecting = 1;
    server_connection.connected = 0;
    server_connection.closed = 0;
    firewall_method = c.method;
    credentials(c.userid, c.password);
    // Port 6667 here is the one encoded as 0x1a0b in the expected SOCKS requests and written out
    // in the HTTP ones.
    firewall_connect(c.host, 6667, 0);
    SOCKET peer = accept_pumping(listener_);
    ASSERT_NE(peer, INVALID_SOCKET);
    for (const proxy_step& step : c.steps) {
      if (step.new_connection) {
        closesocket(peer);
        peer = accept_pumping(listener_);
        ASSERT_NE(peer, INVALID_SOCKET);
      }
      EXPECT_EQ(read_exact(peer, step.expect.size()), step.expect);
      for (const std::string& piece : step.reply) {
        send(peer, piece.data(), static_cast<int>(piece.size()), 0);
        // The pause lets the client's event loop handle each piece before the next one arrives, so
        // split replies really are seen in parts.
        pump_for(60);
      }
    }
    if (c.close_after) {
      // Closes only the sending side: the client sees end of stream, while this end can still be
      // read and closed later.
      shutdown(peer, SD_SEND);
      pump_for(100);
    }
    if (c.failure) {
      EXPECT_TRUE(pump_until([&] { return window_has(status, c.failure); })) << last_line(status);
      // A failed record must leave no pending proxy record and no server socket.
      EXPECT_EQ(firewall_list, nullptr);
      EXPECT_EQ(server_connection.socket, INVALID_SOCKET);
    } else {
      // The server's first line, sent with the reply, is read as the server's.
      EXPECT_TRUE(pump_until([&] { return window_has(status, "Please wait while we process"); }))
          << last_line(status);
      // Registration goes out on the handed-over socket using nick[0], set to "me" in SetUp. Ten
      // bytes are enough to check the first seven.
      std::string registration = read_exact(peer, 10);
      EXPECT_EQ(registration.substr(0, 7), "NICK me");
      EXPECT_EQ(firewall_list, nullptr);
      EXPECT_NE(server_connection.socket, INVALID_SOCKET);
      // Closed and cleared here so the next case starts from INVALID_SOCKET like the first.
      closesocket(server_connection.socket);
      server_connection.socket = INVALID_SOCKET;
    }
    closesocket(peer);
  }
}

// SOCKS 4 with a host name fails before any connection. With an empty hostname, SOCKS_HOST is
// removed from both the process environment and the C runtime's copy, so neither can supply a
// proxy host.
TEST_F(ProxyClient, FailuresBeforeAnyRequest) {
  // SOCKS 4 needs an address; no proxy host at all is reported as such.
  firewall_method = FIREWALL_SOCKS4;
  firewall_connect("irc.example.net", 6667, 0);
  EXPECT_EQ(last_line(status), "*** Firewall: Must use IP address with SOCKS4");
  reset_windows();
  // Puts the connection back to the state of the first call, so the second call runs under the
  // same conditions.
  server_connection.closed = 0;
  server_connection.connecting = 1;
  firewall_settings.hostname[0] = 0;
  SetEnvironmentVariableA("SOCKS_HOST", nullptr);
  _putenv("SOCKS_HOST=");
  firewall_connect("127.0.0.1", 6667, 0);
  EXPECT_EQ(last_line(status), "*** Firewall: Unable to find firewall address");
  EXPECT_EQ(firewall_list, nullptr);
}

// The pending record survives FIREWALL_SECONDS - 1 ticks and is removed on the next one, so the
// limit is counted in calls to firewall_tick.
TEST_F(ProxyClient, NoReplyTimesOutAfterThreeMinutes) {
  firewall_method = FIREWALL_SOCKS5;
  firewall_connect("irc.example.net", 6667, 0);
  SOCKET peer = accept_pumping(listener_);
  ASSERT_NE(peer, INVALID_SOCKET);
  EXPECT_EQ(read_exact(peer, 3), B("\x05\x01\x00", 3));
  for (int i = 0; i < FIREWALL_SECONDS - 1; i++) firewall_tick();
  EXPECT_NE(firewall_list, nullptr);
  firewall_tick();
  EXPECT_EQ(firewall_list, nullptr);
  EXPECT_EQ(last_line(status), "*** Firewall: Connection timed out");
  closesocket(peer);
}

// The round trip covers short, long and punctuated passwords, and each must differ from its plain
// text once scrambled.
TEST_F(ProxyClient, StoredPasswordIsScrambledAndAPlainOneMigrates) {
  const char* passwords[] = {"secret", "a", "p@ss word~!", "0123456789abcdef"};
  for (const char* password : passwords) {
    char text[100];
    str_copy(text, password, sizeof text);
    password_scramble(text);
    EXPECT_STRNE(text, password);
    password_unscramble(text);
    EXPECT_STREQ(text, password);
  }
  char saved_ini[MAX_PATH];
  str_copy(saved_ini, ini_path, sizeof saved_ini);
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  // The process id in the name keeps parallel runs from sharing a file. The file is deleted first
  // so no earlier key interferes.
  std::string file = std::string(temp) + "varn_proxy_" + std::to_string(GetCurrentProcessId()) + ".ini";
  DeleteFileA(file.c_str());
  str_copy(ini_path, file.c_str(), sizeof ini_path);
  WritePrivateProfileStringA("socks", "enabled", "yes", ini_path);
  WritePrivateProfileStringA("socks", "method", "proxy", ini_path);
  WritePrivateProfileStringA("socks", "port", "0", ini_path);
  WritePrivateProfileStringA("socks", "password", "hunter2", ini_path);
  // A plain "password" key is loaded as is, "proxy" maps to FIREWALL_HTTP and port 0 becomes 1080.
  // The plain key is then removed and a scrambled "pass" key is written.
  firewall_load_settings();
  EXPECT_STREQ(firewall_settings.password, "hunter2");
  EXPECT_EQ(firewall_method, FIREWALL_HTTP);
  EXPECT_EQ(firewall_settings.port, 1080);
  char value[100];
  GetPrivateProfileStringA("socks", "password", "", value, sizeof value, ini_path);
  EXPECT_STREQ(value, "");
  GetPrivateProfileStringA("socks", "pass", "", value, sizeof value, ini_path);
  EXPECT_STRNE(value, "hunter2");
  EXPECT_STRNE(value, "");
  // With the plain key gone, a second load must recover the password from the scrambled "pass" key
  // alone.
  firewall_settings.password[0] = 0;
  firewall_load_settings();
  EXPECT_STREQ(firewall_settings.password, "hunter2");
  DeleteFileA(file.c_str());
  str_copy(ini_path, saved_ini, sizeof ini_path);
}

}  // namespace
