// The host name of a DCC Server sender: asked of the DNS queue once per address, handed to
// every get from that address, taken from a get that already knows it, and a failed lookup
// reported as /dns reports one.
#include "irc/service_fixture.h"

#include <cstring>

#include "dcc/get.h"
#include "irc/dns.h"

namespace {

class DccGetLookup : public ServiceFixture {
 protected:
  void TearDown() override {
    dns_cancel_all();
    while (dcc_get_list) dcc_get_free(dcc_get_list, 0);
    ServiceFixture::TearDown();
  }
  static dcc_get_rec* get_from(const char* nick, const char* address) {
    dcc_get_rec* rec = dcc_get_new();
    strcpy(rec->nick, nick);
    strcpy(rec->address, address);
    strcpy(rec->host, address);
    return rec;
  }
};

TEST_F(DccGetLookup, OneLookupNamesEveryGetOfTheAddress) {
  dcc_get_rec* first = get_from("ann", "127.0.0.1");
  dcc_get_rec* second = get_from("ann", "127.0.0.1");
  dcc_get_rec* other = get_from("bob", "10.1.2.3");
  dcc_get_lookup_host(first);
  ASSERT_NE(dns_queue, nullptr);
  EXPECT_EQ(dns_queue->kind, DNS_KIND_DCC_GET);
  // The same address asked again shares the lookup already queued.
  EXPECT_EQ(dns_request(0, "ann", "127.0.0.1", 0, DNS_KIND_DCC_GET), 2);
  dcc_get_lookup_host(second);
  EXPECT_EQ(dns_queue->next, nullptr);
  ASSERT_TRUE(pump_until([] { return dns_queue == nullptr; }, 20000));
  EXPECT_STRNE(first->host, "127.0.0.1");
  EXPECT_NE(first->host[0], 0);
  EXPECT_STREQ(second->host, first->host);
  EXPECT_STREQ(other->host, "10.1.2.3");
  // A later get of the address takes the name without a lookup.
  dcc_get_rec* third = get_from("ann", "127.0.0.1");
  dcc_get_lookup_host(third);
  EXPECT_EQ(dns_queue, nullptr);
  EXPECT_STREQ(third->host, first->host);
  EXPECT_FALSE(window_has(status, "*** Resolved"));
}

TEST_F(DccGetLookup, HostFoundTouchesOnlyThatAddressAndNeedsAName) {
  dcc_get_rec* a = get_from("ann", "192.0.2.7");
  dcc_get_rec* b = get_from("bob", "192.0.2.70");
  dcc_get_host_found("192.0.2.7", "");
  EXPECT_STREQ(a->host, "192.0.2.7");
  dcc_get_host_found("192.0.2.7", "peer.example");
  EXPECT_STREQ(a->host, "peer.example");
  EXPECT_STREQ(b->host, "192.0.2.70");
}

TEST_F(DccGetLookup, AFailedLookupIsReportedAndLeavesTheAddress) {
  // A name that cannot resolve stands for an address without a name: the answer fails.
  dcc_get_rec* rec = get_from("ann", "varn-test-name.invalid");
  dcc_get_lookup_host(rec);
  ASSERT_NE(dns_queue, nullptr);
  ASSERT_TRUE(pump_until([] { return dns_queue == nullptr; }, 20000));
  EXPECT_TRUE(window_has(status, "*** Unable to resolve varn-test-name.invalid"));
  EXPECT_STREQ(rec->host, "varn-test-name.invalid");
}

}  // namespace
