// The universal random number generator of Marsaglia and Zaman: a lagged Fibonacci table of
// 97 entries combined with an arithmetic sequence, on 24-bit fractions.
#include <ctime>

#include "core/util.h"

namespace {

// Slot 0 is never used: i97 and j97 run from 97 down to 1.
double table[98];  // entries 1 to 97
double c_value, cd_value, cm_value;
int i97, j97;
bool seeded;

}  // namespace

// ij is brought into 0 to 31328 and kl into 0 to 30081 before they are split. For ij = 0 and kl =
// 0 the start is i = 2, j = 2, k = 1, l = 0. Each of the 97 table entries is a 24-bit fraction
// below 1. Each bit is set when a multiplicative sequence modulo 179, times a linear sequence
// modulo 169, lands in the upper half of 64.
void random_seed(int ij, int kl) {
  ij %= 31329;
  if (ij < 0) ij += 31329;
  kl %= 30082;
  if (kl < 0) kl += 30082;
  int i = (ij / 177) % 177 + 2;
  int j = ij % 177 + 2;
  int k = (kl / 169) % 178 + 1;
  int l = kl % 169;
  for (int ii = 1; ii <= 97; ii++) {
    double s = 0.0;
    double t = 0.5;
    for (int jj = 1; jj <= 24; jj++) {
      int m = (((i * j) % 179) * k) % 179;
      i = j;
      j = k;
      k = m;
      l = (53 * l + 1) % 169;
      if ((l * m) % 64 >= 32) s += t;
      t *= 0.5;
    }
    table[ii] = s;
  }
  // These three values are 24-bit fractions of 2^24.
  c_value = 362436.0 / 16777216.0;
  cd_value = 7654321.0 / 16777216.0;
  cm_value = 16777213.0 / 16777216.0;
  i97 = 97;
  j97 = 33;
  seeded = true;
}

// The seed comes from the local time of day and the day and year. When localtime fails, it comes
// from the raw time instead.
void random_seed_from_time() {
  time_t now = time_now();
  struct tm* local = localtime(&now);
  if (!local) {
    random_seed(static_cast<int>(now % 31329), static_cast<int>((now / 31329) % 30082));
    return;
  }
  int ij = (local->tm_hour * 3600 + local->tm_min * 60 + local->tm_sec) % 31329;
  int kl = (local->tm_yday * 83 + local->tm_year * 7 + local->tm_sec) % 30082;
  random_seed(ij, kl);
}

// Seeds from the clock on first use. It subtracts the entry 33 slots behind modulo 1 and stores
// the result back. It then subtracts the arithmetic sequence modulo 1, so the result is in [0, 1).
double random_uniform() {
  if (!seeded) random_seed_from_time();
  double uni = table[i97] - table[j97];
  if (uni < 0.0) uni += 1.0;
  table[i97] = uni;
  if (--i97 == 0) i97 = 97;
  if (--j97 == 0) j97 = 97;
  c_value -= cd_value;
  if (c_value < 0.0) c_value += cm_value;
  uni -= c_value;
  if (uni < 0.0) uni += 1.0;
  return uni;
}

// Scales the [0, 1) value to [0, 1e12).
long double random_next() {
  return static_cast<long double>(random_uniform()) * 1e12L;
}
