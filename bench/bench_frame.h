// What every in-process bench needs: the hooks the program sets first, a frame with an MDI
// client as the program has, the MDI child classes the bench's windows use, a message pump,
// and a clock of the thread's CPU time beside the wall time.
#pragma once
#include <windows.h>

#include <cstdio>
#include <initializer_list>

#include "app/hooks.h"
#include "core/app.h"
#include "core/window_rec.h"
#include "ui/child_window.h"
#include "ui/window.h"

inline LRESULT CALLBACK bench_frame_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefFrameProcA(window, mdi_client, message, wparam, lparam);
}

// The hooks of the floors below (as the start-up sets them first), the frame's class and the
// named MDI child classes.
inline void bench_classes_register(std::initializer_list<const char*> children,
                                   UINT child_style = CS_DBLCLKS | CS_OWNDC) {
  app_hooks_install();
  WNDCLASSA frame = {};
  frame.lpfnWndProc = bench_frame_proc;
  frame.hInstance = app_instance;
  frame.hCursor = LoadCursor(nullptr, IDC_ARROW);
  frame.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
  frame.lpszClassName = "VarnBenchFrame";
  RegisterClassA(&frame);
  for (const char* name : children) {
    WNDCLASSA child = {};
    child.style = child_style;
    child.lpfnWndProc = mdi_child_proc;
    child.hInstance = app_instance;
    child.hCursor = LoadCursor(nullptr, IDC_ARROW);
    child.lpszClassName = name;
    RegisterClassA(&child);
  }
}

// Makes main_window (not yet shown) and its mdi_client filling it; the client area in *area.
inline void bench_frame_create(const char* title, int width, int height, RECT* area) {
  main_window = CreateWindowExA(0, "VarnBenchFrame", title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                0, 0, width, height, nullptr, nullptr, app_instance, nullptr);
  CLIENTCREATESTRUCT client = {};
  client.idFirstChild = 800;
  GetClientRect(main_window, area);
  mdi_client = CreateWindowExA(0, "mdiclient", nullptr,
                               WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL,
                               0, 0, area->right, area->bottom, main_window, nullptr, app_instance,
                               &client);
}

// Opens the Status window; false, having said so, when it cannot be made.
inline bool bench_status_open() {
  status_window = window_create("Status", WINDOW_STATUS, 0, 0);
  if (status_window) return true;
  fprintf(stderr, "could not create the Status window\n");
  return false;
}

inline void bench_pump() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

inline double bench_wall_now() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The thread's CPU time and the wall time, in seconds.
struct bench_clock {
  double cpu;
  double wall;
};

inline bench_clock bench_clock_now() {
  FILETIME created, ended, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
  auto seconds = [](const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                               t.dwLowDateTime) / 1e7;
  };
  return {seconds(kernel) + seconds(user), bench_wall_now()};
}

inline bench_clock bench_clock_since(const bench_clock& start) {
  bench_clock now = bench_clock_now();
  return {now.cpu - start.cpu, now.wall - start.wall};
}
