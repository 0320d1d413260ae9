// The DNS queue against the system resolver: names, addresses, a name that does not
// resolve, the queue's bound and a request removed before its answer.
#include "service_fixture.h"

#include "irc/dns.h"

namespace {

class DnsQueue : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    // A lookup an earlier test started (the own host after a welcome) answers a frame that
    // is gone: the queue starts empty.
    dns_cancel_all();
  }
  void TearDown() override {
    dns_cancel_all();
    ServiceFixture::TearDown();
  }
};

TEST_F(DnsQueue, NamesAndAddressesResolveOneAfterAnother) {
  EXPECT_EQ(dns_request(0, "", "localhost", 1, DNS_KIND_COMMAND), 1);
  EXPECT_EQ(dns_request(0, "", "127.0.0.1", 0, DNS_KIND_COMMAND), 1);
  EXPECT_EQ(dns_request(0, "", "varn-test-name.invalid", 0, DNS_KIND_COMMAND), 1);
  EXPECT_EQ(dns_request(0, "", "someone@localhost", 0, DNS_KIND_COMMAND), 1);
  EXPECT_EQ(dns_request(0, "", "  ", 0, DNS_KIND_COMMAND), 0);
  EXPECT_EQ(dns_request(0, "", "user@", 0, DNS_KIND_COMMAND), 0);
  EXPECT_TRUE(window_has(status, "*** Looking up localhost"));
  ASSERT_TRUE(pump_until([] { return dns_queue == nullptr; }, 20000));
  std::vector<std::string> lines = lines_of(status);
  std::vector<std::string> reports;
  for (const std::string& l : lines)
    if (l.rfind("*** Resolved", 0) == 0 || l.rfind("*** Unable", 0) == 0) reports.push_back(l);
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(reports[0], "*** Resolved localhost to 127.0.0.1");
  EXPECT_EQ(reports[1].rfind("*** Resolved 127.0.0.1 to ", 0), 0u) << reports[1];
  EXPECT_GT(reports[1].size(), strlen("*** Resolved 127.0.0.1 to "));
  EXPECT_EQ(reports[2], "*** Unable to resolve varn-test-name.invalid");
  EXPECT_EQ(reports[3], "*** Resolved localhost to 127.0.0.1");
}

TEST_F(DnsQueue, TheQueueIsBoundedAndSameLookupsOfOneKindAreShared) {
  for (int i = 0; i < DNS_QUEUE_MAX; i++)
    EXPECT_EQ(dns_request(0, "", "localhost", 0, DNS_KIND_COMMAND), 1);
  EXPECT_EQ(dns_request(0, "", "localhost", 0, DNS_KIND_COMMAND), 0);
  dns_cancel_all();
  EXPECT_EQ(dns_request(0, "", "localhost", 0, DNS_KIND_LOCAL_HOST), 1);
  EXPECT_EQ(dns_request(0, "", "LOCALHOST", 0, DNS_KIND_LOCAL_HOST), 2);
  // A kind whose requester is not part of this program is refused.
  EXPECT_EQ(dns_request(0, "", "localhost", 0, 7), 0);
}

TEST_F(DnsQueue, AnAnswerForARemovedRequestIsDroppedQuietly) {
  EXPECT_EQ(dns_request(0, "", "localhost", 0, DNS_KIND_COMMAND), 1);
  EXPECT_EQ(dns_request(0, "", "127.0.0.1", 0, DNS_KIND_COMMAND), 1);
  dns_request_free(dns_queue);
  ASSERT_TRUE(pump_until([] { return dns_queue == nullptr; }, 20000));
  pump_for(200);
  EXPECT_FALSE(window_has(status, "localhost to"));
  EXPECT_TRUE(window_has(status, "*** Resolved 127.0.0.1 to "));
}

}  // namespace
