// The proxy client serving DCC records, against a scripted SOCKS 5 proxy on loopback: the
// BIND request byte by byte, the offer made from the first reply (the proxy's own address
// when the reply names none), and the hand-over of the socket with the second reply, the
// peer's first bytes left unread for the record; and the failures that end a record before
// any request.
#include "service_fixture.h"

#include "dcc/chat.h"
#include "dcc/dcc_common.h"
#include "irc/proxy.h"

namespace {

using service_fixture::listen_any;

std::string B(const char* text, size_t n) { return std::string(text, n); }

class ProxyDccHandOver : public ServiceFixture {
 protected:
  firewall_settings_rec saved_settings_;
  int saved_enabled_ = 0, saved_method_ = 0;
  unsigned long saved_local_ = 0;
  SOCKET listener_ = INVALID_SOCKET;
  unsigned short port_ = 0;

  void SetUp() override {
    ServiceFixture::SetUp();
    saved_settings_ = firewall_settings;
    saved_enabled_ = firewall_enabled;
    saved_method_ = firewall_method;
    saved_local_ = local_address_number;
    local_address_number = 0x7F000001;
    listener_ = listen_any(&port_);
    firewall_enabled = 1;
    firewall_settings.dccs = 1;
    firewall_method = FIREWALL_SOCKS5;
    strcpy(firewall_settings.hostname, "127.0.0.1");
    firewall_settings.port = port_;
    firewall_settings.userid[0] = firewall_settings.password[0] = 0;
  }
  void TearDown() override {
    dcc_chat_close_all();
    firewall_free_all();
    closesocket(listener_);
    firewall_settings = saved_settings_;
    firewall_enabled = saved_enabled_;
    firewall_method = saved_method_;
    local_address_number = saved_local_;
    ServiceFixture::TearDown();
  }
};

TEST_F(ProxyDccHandOver, ChatOfferListensThroughTheProxy) {
  ASSERT_EQ(dcc_chat_open("carol", 0, nullptr, 1, nullptr), 1);
  dcc_chat_rec* chat = dcc_chat_find("carol");
  ASSERT_NE(chat, nullptr);
  ASSERT_NE(chat->token, 0ul);
  SOCKET proxy = accept_pumping(listener_);
  ASSERT_NE(proxy, INVALID_SOCKET);
  EXPECT_EQ(read_exact(proxy, 3), B("\x05\x01\x00", 3));
  send(proxy, "\x05\x00", 2, 0);
  // BIND, naming no peer.
  EXPECT_EQ(read_exact(proxy, 10), B("\x05\x02\x00\x01\x00\x00\x00\x00\x00\x00", 10));
  EXPECT_EQ(sent(), "");
  // Listening on 0.0.0.0 port 4660: the offer names the proxy's own address.
  send(proxy, "\x05\x00\x00\x01\x00\x00\x00\x00\x12\x34", 10, 0);
  std::string expected = "NOTICE carol :DCC Chat (127.0.0.1)\nPRIVMSG carol :\x01" +
                         std::string("DCC CHAT chat 2130706433 4660 ") +
                         std::to_string(chat->token) + "\x01\n";
  std::string offer;
  pump_until([&] {
    offer += sent(20);
    return offer.size() >= expected.size();
  });
  EXPECT_EQ(offer, expected);
  EXPECT_EQ(chat->state, DCC_CHAT_LISTENING);
  EXPECT_EQ(chat->port, 4660);
  // The peer arrives: the second reply and its first line in one piece.
  std::string arrival = B("\x05\x00\x00\x01\x7f\x00\x00\x02\x9c\x40", 10) + "hello\n";
  send(proxy, arrival.data(), static_cast<int>(arrival.size()), 0);
  EXPECT_TRUE(pump_until([&] { return chat->state == DCC_CHAT_CONNECTED; }));
  EXPECT_EQ(firewall_list, nullptr);
  EXPECT_STREQ(chat->address, "127.0.0.2");
  ASSERT_NE(chat->socket, DCC_NO_SOCKET);
  EXPECT_TRUE(window_has(chat->window, "DCC Chat connection established"));
  // Nothing of the peer's line was taken as part of the reply.
  char line[16] = {};
  pump_for(50);
  EXPECT_EQ(recv(static_cast<SOCKET>(chat->socket), line, sizeof line, 0), 6);
  EXPECT_STREQ(line, "hello\n");
  closesocket(proxy);
}

TEST_F(ProxyDccHandOver, FailuresBeforeAnyRequestEndTheChat) {
  struct {
    const char* name;
    int method;
    const char* host;
    const char* status_line;   // the proxy's report, "" for none
    const char* chat_line;
  } cases[] = {
      {"no proxy address", FIREWALL_SOCKS5, "", "", "Unable to find SOCKS address!"},
      {"SOCKS 4 cannot listen", FIREWALL_SOCKS4, "127.0.0.1", "*** Firewall: Must be using SOCKS5",
       "Unable to create socket!"},
      {"an HTTP proxy cannot listen", FIREWALL_HTTP, "127.0.0.1",
       "*** Firewall: Must be using SOCKS5", "Unable to create socket!"},
  };
  SetEnvironmentVariableA("SOCKS_HOST", nullptr);
  _putenv("SOCKS_HOST=");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dcc_chat_close_all();
    reset_windows();
    firewall_method = c.method;
    str_copy(firewall_settings.hostname, c.host, sizeof firewall_settings.hostname);
    EXPECT_EQ(dcc_chat_open("carol", 0, nullptr, 1, nullptr), 0);
    dcc_chat_rec* chat = dcc_chat_find("carol");
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->state, DCC_CHAT_CLOSED);
    EXPECT_TRUE(window_has(chat->window, "Contacting firewall..."));
    EXPECT_TRUE(window_has(chat->window, c.chat_line)) << last_line(chat->window);
    if (c.status_line[0]) {
      EXPECT_TRUE(window_has(status, c.status_line)) << last_line(status);
    }
    EXPECT_EQ(firewall_list, nullptr);
    EXPECT_EQ(sent(), "");
  }
}

}  // namespace
