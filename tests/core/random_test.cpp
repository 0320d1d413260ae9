// The universal random number generator.
#include <gtest/gtest.h>

#include <vector>

#include "core/util.h"

TEST(UtilRandom, KnownSequenceAfterTwentyThousandDraws) {
  // The generator's published check: seeds 1802 and 9373, 20000 draws, then the next six
  // values times 4096 * 4096.
  random_seed(1802, 9373);
  for (int i = 0; i < 20000; i++) random_uniform();
  const std::vector<double> expected = {6533892.0, 14220222.0, 7275067.0,
                                        6172232.0, 8354498.0,  10633180.0};
  for (double value : expected) EXPECT_EQ(random_uniform() * 4096.0 * 4096.0, value);
}

TEST(UtilRandom, SeedsRepeatAndDiffer) {
  random_seed(1, 2);
  std::vector<double> first;
  for (int i = 0; i < 5; i++) first.push_back(random_uniform());
  random_seed(1, 2);
  for (double value : first) EXPECT_EQ(random_uniform(), value);
  random_seed(2, 2);
  EXPECT_NE(random_uniform(), first[0]);
  // Out-of-range seeds are taken modulo their ranges.
  random_seed(1 + 31329, 2 + 30082);
  EXPECT_EQ(random_uniform(), first[0]);
}

TEST(UtilRandom, NextIsInRange) {
  random_seed_from_time();
  long double low = 1e12L, high = 0;
  for (int i = 0; i < 5000; i++) {
    long double value = random_next();
    ASSERT_GE(value, 0.0L);
    ASSERT_LT(value, 1e12L);
    if (value < low) low = value;
    if (value > high) high = value;
  }
  // Spread over the range, not stuck.
  EXPECT_LT(low, 1e10L);
  EXPECT_GT(high, 99e10L);
}
