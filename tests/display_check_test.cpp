// Under Wine a process's first window starts the desktop, and Wine gives it ten seconds: on a
// loaded machine it can take longer, and then no window of that process ever opens. The
// shard runner asks for this check (VARN_TESTS_DISPLAY_CHECK): a process that cannot make a
// window ends before its first test with exit code 3, and the runner starts it again once the
// desktop is up, instead of failing every window test of the shard.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

class DisplayCheck : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* wanted = getenv("VARN_TESTS_DISPLAY_CHECK");
    if (!wanted || !*wanted) return;
    HWND probe = CreateWindowExA(0, "STATIC", "display check", WS_OVERLAPPED, 0, 0, 10, 10,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (probe) {
      DestroyWindow(probe);
      return;
    }
    std::printf("[ DISPLAY  ] no window could be made (error %lu): the display driver did not load\n",
                static_cast<unsigned long>(GetLastError()));
    std::fflush(stdout);
    _exit(3);
  }
};

const ::testing::Environment* const display_check =
    ::testing::AddGlobalTestEnvironment(new DisplayCheck);

}  // namespace
