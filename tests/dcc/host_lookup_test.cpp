// A DCC chat or send to a DCC Server given by host name: the name is asked of the DNS queue,
// and the answer's address is where the chat or send connects.
#include "irc/service_fixture.h"

#include <cstring>
#include <string>

#include "dcc/chat.h"
#include "dcc/dcc_common.h"
#include "irc/dns.h"

namespace {

class DccHostLookup : public ServiceFixture {
 protected:
  void TearDown() override {
    dns_cancel_all();
    dcc_chat_close_all();
    ServiceFixture::TearDown();
  }
  // The queued lookup answered with `result` ("" for a name that did not resolve), in
  // place of the system's answer, which is then dropped.
  static void answer(const char* result) {
    dns_request_rec* record = dns_queue;
    ASSERT_NE(record, nullptr);
    strcpy(record->result, result);
    dns_deliver_result(record);
    dns_request_free(record);
  }
};

TEST_F(DccHostLookup, AChatToAHostNameConnectsToTheAddressFound) {
  unsigned short port = 0;
  SOCKET peer = service_fixture::listen_any(&port);
  ASSERT_NE(peer, INVALID_SOCKET);
  std::string target = "peer.example:" + std::to_string(port);
  EXPECT_EQ(dcc_chat_open(target.c_str(), 0, nullptr, 0, nullptr), 1);
  ASSERT_NE(dns_queue, nullptr);
  EXPECT_EQ(dns_queue->kind, DNS_KIND_DCC_CHAT);
  EXPECT_STREQ(dns_queue->name, "peer.example");
  dcc_chat_rec* chat = dcc_chat_find("peer.example");
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(chat->socket, DCC_NO_SOCKET);
  answer("127.0.0.1");
  EXPECT_STREQ(chat->address, "127.0.0.1");
  SOCKET client = accept_pumping(peer);
  EXPECT_NE(client, INVALID_SOCKET);
  if (client != INVALID_SOCKET) closesocket(client);
  closesocket(peer);
}

TEST_F(DccHostLookup, ANameThatDoesNotResolveEndsTheChat) {
  EXPECT_EQ(dcc_chat_open("nothing.invalid:5959", 0, nullptr, 0, nullptr), 1);
  dcc_chat_rec* chat = dcc_chat_find("nothing.invalid");
  ASSERT_NE(chat, nullptr);
  answer("");
  EXPECT_EQ(chat->state, DCC_CHAT_CLOSED);
  EXPECT_TRUE(window_has(chat->window, "Unable to resolve Address!"));
  // A dotted text that is no address is refused at once, without a lookup.
  EXPECT_EQ(dcc_chat_open("1.2.3:5959", 0, nullptr, 0, nullptr), 0);
  EXPECT_EQ(dns_queue, nullptr);
}

}  // namespace
