// A connected client with a Status window for the talking, channel and user-list commands:
// channel names begin with "#" or "&"; commands run as command lines in a named window, and
// identifiers are evaluated in the Status window.
#pragma once
#include "../irc/channel_fixture.h"
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "irc/server_features.h"
#include "script/command.h"
#include "script/identifier.h"

class TalkFixture : public ChannelFixture {
 protected:
  char saved_chantypes_[sizeof server_features.chantypes];

  void SetUp() override {
    ChannelFixture::SetUp();
    memcpy(saved_chantypes_, server_features.chantypes, sizeof saved_chantypes_);
    strcpy(server_features.chantypes, "#&");
  }
  void TearDown() override {
    memcpy(server_features.chantypes, saved_chantypes_, sizeof saved_chantypes_);
    ChannelFixture::TearDown();
  }
  static HWND window_named(const char* name) {
    window_rec* rec = window_find_by_name(name);
    return rec ? rec->hwnd : nullptr;
  }
  // Runs a command line in the window of that name (the Status window by default).
  static int run(const char* window, const std::string& line) {
    return command_run_line(window_named(window), line.c_str(), nullptr, COMMAND_MODE_COMMAND,
                            nullptr, nullptr);
  }
  static int run(const std::string& line) { return run(STATUS_WINDOW_NAME, line); }
  std::string eval(const std::string& text) {
    char buffer[TEXT_MAX];
    str_copy(buffer, text.c_str(), sizeof buffer);
    EXPECT_EQ(1, identifier_evaluate_text(status, buffer, sizeof buffer, nullptr, nullptr)) << text;
    return buffer;
  }
};
