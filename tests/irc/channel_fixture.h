// A connected client with a Status window and channel windows: server lines go through the
// parser, lines the client sends arrive at the peer of a loopback socket pair.
#pragma once
#include "socket_pair.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "../core/window_fixture.h"
#include "core/app.h"
#include "core/ids.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "irc/channel.h"
#include "irc/dns.h"
#include "irc/ial.h"
#include "irc/parser.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "ui/window.h"

class ChannelFixture : public MdiFixture {
 protected:
  socket_pair pair;
  server_connection_rec saved_connection_;
  server_features_rec saved_features_;
  int saved_options_[OPTION_LINES][OPTION_FIELDS_MAX];
  char saved_separator_[TEXT_MAX];
  int saved_timestamp_ = 0;
  HWND status = nullptr;

  void SetUp() override {
    MdiFixture::SetUp();
    WSADATA data;
    WSAStartup(MAKEWORD(1, 1), &data);
    saved_connection_ = server_connection;
    saved_features_ = server_features;
    memcpy(saved_options_, option_values, sizeof saved_options_);
    // Every test starts with all options off, as in a fresh process, whatever the tests
    // before it left (a settings load gives the defaults, which show mode prefixes...).
    memset(option_values, 0, sizeof option_values);
    str_copy(saved_separator_, line_separator, sizeof saved_separator_);
    saved_timestamp_ = timestamp_global;
    timestamp_global = 0;
    line_separator[0] = 0;
    server_features_reset();
    memset(&server_connection, 0, sizeof server_connection);
    strcpy(server_connection.nick[0], "me");
    strcpy(server_connection.server_name, "irc.example.net");
    strcpy(server_connection.user_modes, "[+]");
    // The own address (learnt from the server) sets how long messages are split: every test
    // starts without one, whatever the test before it learnt.
    server_own_address_set("");
    ASSERT_TRUE(pair.open());
    server_connection.socket = pair.client;
    server_connection.connected = 1;
    server_connection.registered = 1;
    option_set(OPT_REMOTE_ENABLED, 0);
    status = window_create(STATUS_WINDOW_NAME, WINDOW_STATUS, 0, 0);
    ASSERT_NE(status, nullptr);
    status_window = status;
  }
  void TearDown() override {
    // A nick prompt starts the beep series: it ends with the test.
    if (main_window) KillTimer(main_window, TIMER_BEEP);
    beep_running = 0;
    beep_counter = 0;
    ial_clear(1);
    // Lookups the test started (the own host after a welcome) end with its connection.
    dns_cancel_all();
    if (server_connection.socket != INVALID_SOCKET) closesocket(server_connection.socket);
    line_list_free(server_connection.send_queue);
    pair.close_all();
    server_connection = saved_connection_;
    server_own_address_set("");
    server_features = saved_features_;
    memcpy(option_values, saved_options_, sizeof saved_options_);
    str_copy(line_separator, saved_separator_, sizeof line_separator);
    timestamp_global = saved_timestamp_;
    MdiFixture::TearDown();
  }

  // A joined channel window with its members ("@op", "+voice", "plain").
  window_rec* open_channel(const char* name, std::initializer_list<const char*> members) {
    HWND window = window_create(name, WINDOW_CHANNEL, CHANNEL_JOINED, 0);
    EXPECT_NE(window, nullptr);
    window_rec* rec = window ? window_find_by_hwnd(window) : nullptr;
    if (!rec) return nullptr;
    rec->joined = CHANNEL_STATE_JOINED;
    for (const char* member : members) EXPECT_NE(channel_nick_add(rec, member), nullptr);
    return rec;
  }
  static void line(const std::string& text) { irc_parse_server_line(text.c_str()); }
  // The symbols a member holds, in rank order ("" for none, "?" when not a member).
  static std::string symbols(window_rec* channel, const char* nick) {
    if (!channel_nick_find(channel, nick)) return "?";
    char out[64] = "";
    symbols_of_status(out, sizeof out, channel_nick_rank(channel, nick));
    return out;
  }
  static std::vector<std::string> lines_of(HWND window) {
    std::vector<std::string> out;
    window_rec* rec = window_find_by_hwnd(window);
    for (line_list* node = rec ? rec->lines : nullptr; node; node = node->next)
      out.push_back(node->text);
    return out;
  }
  static std::vector<std::string> lines_of(const char* name) {
    window_rec* rec = window_find_by_name(name);
    return lines_of(rec ? rec->hwnd : nullptr);
  }
  // Every window but the Status window goes; the Status window is emptied.
  void reset_windows() {
    for (;;) {
      window_rec* other = nullptr;
      for (window_rec* rec = window_list; rec; rec = rec->next)
        if (rec->hwnd != status) other = rec;
      if (!other) break;
      window_destroy(other->hwnd);
    }
    window_clear(status, 0, 0);
    active_window = nullptr;
  }
  static std::string last_line(HWND window) {
    window_rec* rec = window_find_by_hwnd(window);
    return rec && rec->lines ? rec->lines->prev->text : "";
  }
  static std::string last_line(const char* name) {
    window_rec* rec = window_find_by_name(name);
    return rec && rec->lines ? rec->lines->prev->text : "";
  }
  std::string sent(int ms = 100) { return pair.peer_read(ms); }
  // What the server received once it has `lines` lines (30 s at most), and whatever follows
  // within 50 ms of quiet. A line the socket did not take at once waits in the send queue,
  // which a window message drains: the messages are dispatched meanwhile.
  std::string sent_lines(size_t lines) {
    std::string out;
    DWORD start = GetTickCount();
    while (static_cast<size_t>(std::count(out.begin(), out.end(), '\n')) < lines &&
           GetTickCount() - start < 30000) {
      pump();
      out += pair.peer_read(50);
    }
    return out + pair.peer_read(50);
  }
};
