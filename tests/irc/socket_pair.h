// A connected pair of loopback sockets for tests of the server connection.
#pragma once
#include <winsock2.h>

#include <string>

// A connected pair of loopback sockets: `client` plays the program's server socket (non-
// blocking), `peer` the IRC server.
struct socket_pair {
  SOCKET client = INVALID_SOCKET;
  SOCKET peer = INVALID_SOCKET;
  bool open(int small_buffers = 0) {
    SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
    int length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    listen(listener, 1);
    client = socket(AF_INET, SOCK_STREAM, 0);
    if (small_buffers) {
      int size = small_buffers;
      setsockopt(client, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<char*>(&size), sizeof size);
    }
    if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
    peer = accept(listener, nullptr, nullptr);
    closesocket(listener);
    if (small_buffers) {
      int size = small_buffers;
      setsockopt(peer, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&size), sizeof size);
    }
    u_long on = 1;
    ioctlsocket(client, FIONBIO, &on);
    return peer != INVALID_SOCKET;
  }
  void close_all() {
    if (peer != INVALID_SOCKET) closesocket(peer);
    peer = INVALID_SOCKET;
  }
  // Waits until the client side has data (or the peer's close) to read.
  void wait_readable() {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(client, &set);
    timeval wait = {2, 0};
    select(0, &set, nullptr, nullptr, &wait);
    Sleep(20);
  }
  // Everything the peer has received within `ms` of quiet.
  std::string peer_read(int ms = 200) {
    std::string out;
    for (;;) {
      fd_set set;
      FD_ZERO(&set);
      FD_SET(peer, &set);
      timeval wait = {0, ms * 1000};
      if (select(0, &set, nullptr, nullptr, &wait) <= 0) break;
      char chunk[4096];
      int got = recv(peer, chunk, sizeof chunk, 0);
      if (got <= 0) break;
      out.append(chunk, static_cast<size_t>(got));
    }
    return out;
  }
  void peer_send(const std::string& text) {
    send(peer, text.data(), static_cast<int>(text.size()), 0);
  }
};
