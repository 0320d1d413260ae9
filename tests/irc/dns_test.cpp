// The DNS queue against the system resolver: names, addresses, a name that does not
// resolve, the queue's bound and a request removed before its answer.
#include "service_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/ids.h"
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

// Under Wine a cancel does not stop a running lookup: its answer is still written into the
// request's buffer and its message posted. Blocks of a request's size, taken right after the
// cancel (where a freed request's memory would be handed out again), stay as they were once
// that answer has come.
TEST_F(DnsQueue, ALookupCancelledWhileItRunsWritesIntoNothingFreed) {
  ASSERT_EQ(dns_request(0, "", "localhost", 0, DNS_KIND_COMMAND), 1);
  ASSERT_NE(dns_queue, nullptr);
  HANDLE running = dns_queue->handle;
  ASSERT_NE(running, nullptr);
  dns_cancel_all();
  std::vector<unsigned char*> blocks;
  for (int i = 0; i < 16; i++) {
    auto* block = static_cast<unsigned char*>(malloc(sizeof(dns_request_rec)));
    memset(block, 0x5a, sizeof(dns_request_rec));
    blocks.push_back(block);
  }
  // Waits for the cancelled lookup's own message, and hands it on as the program would.
  bool answered = false;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!answered && std::chrono::steady_clock::now() < end) {
    MSG message;
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      Sleep(5);
      continue;
    }
    if (message.message == WM_DNS_LOOKUP && reinterpret_cast<HANDLE>(message.wParam) == running)
      answered = true;
    DispatchMessageA(&message);
  }
  if (!answered) GTEST_SKIP() << "the cancel stopped the lookup: no answer came";
  for (unsigned char* block : blocks) {
    for (size_t i = 0; i < sizeof(dns_request_rec); i++) ASSERT_EQ(block[i], 0x5a) << i;
    free(block);
  }
  // The queue goes on as before.
  EXPECT_EQ(dns_request(0, "", "127.0.0.1", 0, DNS_KIND_COMMAND), 1);
  ASSERT_TRUE(pump_until([] { return dns_queue == nullptr; }, 20000));
  EXPECT_TRUE(window_has(status, "*** Resolved 127.0.0.1 to "));
}

// A requester that goes away while its own answer is delivered (a script socket closed by
// its event) cancels its requests, that one included: it is freed once, after the delivery.
// Blocks of a request's size taken inside the delivery are not handed out again after it.
std::vector<unsigned char*> taken_in_delivery;

void cancel_own_requests(const dns_request_rec* record) {
  dns_cancel_owner(DNS_KIND_DCC_GET, record->owner);
  for (int i = 0; i < 8; i++)
    taken_in_delivery.push_back(static_cast<unsigned char*>(malloc(sizeof(dns_request_rec))));
}

TEST_F(DnsQueue, ARequesterThatGoesAwayDuringItsAnswerFreesNothingTwice) {
  taken_in_delivery.clear();
  dns_handler_set(DNS_KIND_DCC_GET, cancel_own_requests);
  ASSERT_EQ(dns_request(42, "", "localhost", 0, DNS_KIND_DCC_GET), 1);
  ASSERT_TRUE(pump_until([] { return dns_queue == nullptr && !taken_in_delivery.empty(); },
                         20000));
  dns_handler_set(DNS_KIND_DCC_GET, nullptr);
  std::vector<unsigned char*> after;
  for (int i = 0; i < 8; i++)
    after.push_back(static_cast<unsigned char*>(malloc(sizeof(dns_request_rec))));
  for (unsigned char* block : after)
    EXPECT_EQ(std::count(taken_in_delivery.begin(), taken_in_delivery.end(), block), 0);
  for (unsigned char* block : after) free(block);
  for (unsigned char* block : taken_in_delivery) free(block);
  taken_in_delivery.clear();
}

}  // namespace
