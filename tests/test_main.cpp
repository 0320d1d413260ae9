// The unit-test program's entry point. When the tests have run, the process ends at once
// with their result: the ordinary exit detaches every system library, and under Wine that
// can wait for ever on a thread a test left behind (a lookup, a device, a timer), long after
// every test has passed.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  fflush(stdout);
  fflush(stderr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
  return result;
}
