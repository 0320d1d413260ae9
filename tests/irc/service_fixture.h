// A connected client (the channel fixture) whose socket and lookup notifications go to a
// window of the test that hands them to the frame's message handler, so that the side
// services run as they do in the program; and a loopback peer the test drives.
#pragma once
#include "channel_fixture.h"

#include <chrono>
#include <functional>
#include <string>

#include "app/frame.h"
#include "irc/service_socket.h"

namespace service_fixture {

inline LRESULT CALLBACK notify_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The program's own socket and lookup messages go to the frame's procedure.
  if (message >= WM_USER + 10 && message <= WM_USER + 80)
    return frame_window_proc(window, message, wparam, lparam);
  return DefWindowProcA(window, message, wparam, lparam);
}

// A listening socket on a free loopback port.
inline SOCKET listen_any(unsigned short* port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  int length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  listen(s, 4);
  *port = ntohs(address.sin_port);
  return s;
}

}  // namespace service_fixture

class ServiceFixture : public ChannelFixture {
 protected:
  HWND notify_window_ = nullptr;

  void SetUp() override {
    ChannelFixture::SetUp();
    WNDCLASSA cls = {};
    cls.lpfnWndProc = service_fixture::notify_proc;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.lpszClassName = "VarnServiceTest";
    RegisterClassA(&cls);
    notify_window_ = CreateWindowExA(0, "VarnServiceTest", "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                     nullptr, cls.hInstance, nullptr);
    ASSERT_NE(notify_window_, nullptr);
    server_notify_window = notify_window_;
  }
  void TearDown() override {
    server_notify_window = nullptr;
    pump_for(50);
    if (notify_window_) DestroyWindow(notify_window_);
    ChannelFixture::TearDown();
  }
  // Dispatches window messages for `ms` milliseconds.
  static void pump_for(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      pump();
      Sleep(5);
    }
  }
  // Dispatches window messages until the test holds or `ms` pass; the test's last value.
  static bool pump_until(const std::function<bool()>& test, int ms = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      pump();
      if (test()) return true;
      Sleep(5);
    }
    pump();
    return test();
  }
  // Whether a line of the window holds the text.
  static bool window_has(HWND window, const std::string& text) {
    for (const std::string& line : lines_of(window))
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  // Reads from a non-blocking socket while pumping, until `count` bytes came (or the peer
  // closed, or the time ran out).
  static std::string read_exact(SOCKET s, size_t count, int ms = 5000) {
    std::string data;
    pump_until([&] {
      char chunk[2048];
      size_t want = count - data.size();
      int got = recv(s, chunk, static_cast<int>(want < sizeof chunk ? want : sizeof chunk), 0);
      if (got > 0) data.append(chunk, static_cast<size_t>(got));
      return data.size() >= count || got == 0;
    }, ms);
    return data;
  }
  // Accepts a client of the listener while pumping; INVALID_SOCKET when none came.
  static SOCKET accept_pumping(SOCKET listener, int ms = 5000) {
    SOCKET client = INVALID_SOCKET;
    pump_until([&] {
      fd_set set;
      FD_ZERO(&set);
      FD_SET(listener, &set);
      timeval none = {0, 0};
      if (select(0, &set, nullptr, nullptr, &none) > 0) client = accept(listener, nullptr, nullptr);
      return client != INVALID_SOCKET;
    }, ms);
    if (client != INVALID_SOCKET) {
      u_long on = 1;
      ioctlsocket(client, FIONBIO, &on);
    }
    return client;
  }
};
