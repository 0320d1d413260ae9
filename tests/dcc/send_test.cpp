// The amounts of the DCC send pump: the bytes a fast send writes at once and the rate limit.
#include <gtest/gtest.h>

#include "dcc/dcc_common.h"
#include "dcc/send.h"

TEST(DccSendChunk, WholePacketsThatFillTheWindow) {
  struct chunk_case {
    unsigned long packet, in_flight, window, capacity, expected;
  } cases[] = {
      {1000, 0, 10000, 81920, 10000},     // ten packets before the first acknowledgement
      {1000, 7000, 10000, 81920, 3000},   // three of ten acknowledged: three more
      {1000, 9999, 10000, 81920, 1000},   // one byte of room still takes a whole packet
      {1000, 10000, 10000, 81920, 0},     // full
      {1000, 12000, 10000, 81920, 0},
      {4096, 0, 40960, 81920, 40960},
      {8192, 0, 81920, 81920, 81920},
      {1000, 0, 15500, 81920, 16000},     // a wider window, in whole packets
      {8192, 0, 500000, 81920, 81920},    // the buffer bounds one write
      {512, 0, 500000, 81920, 81920},
      {1000, 0, 500000, 81920, 81000},
      {8192, 0, 81920, 4096, 8192},       // one packet at least
      {0, 0, 10000, 81920, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.packet << " " << c.in_flight << " " << c.window << " "
                                    << c.capacity);
    EXPECT_EQ(c.expected, dcc_send_chunk(c.packet, c.in_flight, c.window, c.capacity));
  }
}

namespace {

class DccSendPace : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = dcc_settings;
    dcc_settings.total_max_cps = 0;
    dcc_settings.max_cps = 0;
  }
  void TearDown() override {
    while (dcc_send_list) dcc_send_close(dcc_send_list, 0);
    dcc_settings = saved_;
  }
  // A send in state 2 with a packet size of 4096.
  dcc_send_rec* running(int paced) {
    dcc_send_rec* rec = dcc_send_new();
    rec->state = DCC_SEND_SENDING;
    rec->packet_size = 4096;
    rec->paced = paced;
    return rec;
  }
  dcc_settings_rec saved_;
};

}  // namespace

TEST_F(DccSendPace, FirstAmountBySettings) {
  struct pace_case {
    int paced, total, max_cps, sends;
    unsigned long expected;
  } cases[] = {
      {0, 8192, 0, 1, 4096},       // neither limit: the packet
      {1, 0, 0, 1, 4096},          // the total limit off
      {1, 8192, 0, 2, 4096},       // 8192 shared by two sends
      {1, 8192, 0, 3, 2730},
      {1, 8192, 0, 20, 512},       // a share below 512 gives 512
      {0, 0, 3000, 2, 3000},       // the limit of every send is not shared
      {0, 0, 100, 1, 512},
      {1, 8192, 3000, 2, 3000},    // the lower limit holds
      {1, 2000, 3000, 1, 2000},
      {1, 20000, 0, 1, 4096},      // never more than a packet
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.paced << " " << c.total << " " << c.max_cps << " "
                                    << c.sends);
    dcc_settings.total_max_cps = c.total;
    dcc_settings.max_cps = c.max_cps;
    dcc_send_rec* rec = running(c.paced);
    for (int i = 1; i < c.sends; i++) running(1);
    EXPECT_EQ(c.expected, dcc_send_pace(rec, 5000));
    while (dcc_send_list) dcc_send_close(dcc_send_list, 0);
  }
}

TEST_F(DccSendPace, PeriodsHoldTheRate) {
  dcc_settings.max_cps = 10000;
  dcc_send_rec* rec = running(0);
  EXPECT_EQ(4096u, dcc_send_pace(rec, 1000));   // the first period starts
  EXPECT_EQ(1000u, rec->period_tick);
  rec->period_bytes = 4096;
  EXPECT_EQ(0u, dcc_send_pace(rec, 1050));      // within 100 ms: wait
  EXPECT_EQ(0u, dcc_send_pace(rec, 1100));
  EXPECT_EQ(0u, dcc_send_pace(rec, 1300));      // 13653 a second: above the limit
  EXPECT_EQ(4096u, dcc_send_pace(rec, 1410));   // 9990: near it, a new period
  EXPECT_EQ(1410u, rec->period_tick);
  EXPECT_EQ(0u, rec->period_bytes);
  rec->period_bytes = 500;
  EXPECT_EQ(4096u, dcc_send_pace(rec, 1600));   // below: the period keeps running
  EXPECT_EQ(1410u, rec->period_tick);
  EXPECT_EQ(500u, rec->period_bytes);
}
