// The processor time the calling thread has used, for tests that bound the cost of an
// operation: unlike the wall clock, it does not grow when other processes load the machine.
#pragma once
#include <windows.h>

inline long long thread_cpu_ms() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  auto ticks = [](const FILETIME& t) {
    return (static_cast<long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return (ticks(kernel) + ticks(user)) / 10000;
}
