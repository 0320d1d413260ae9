// The frame's route tables: a table has no compiler check for duplicate cases, so every id
// is checked to be unique and inside the range the frame hands to it.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>

#include "app/frame.h"
#include "app/routes.h"
#include "core/ids.h"

namespace {

TEST(Routes, MessagesAreUniqueAndInTheFrameRange) {
  std::set<UINT> seen;
  for (size_t i = 0; i < route_message_count; i++) {
    const route_message& row = route_messages[i];
    EXPECT_TRUE(seen.insert(row.message).second) << "WM_USER+" << row.message - WM_USER;
    EXPECT_GE(row.message, WM_FRAME_FIRST) << "WM_USER+" << row.message - WM_USER;
    EXPECT_LE(row.message, WM_FRAME_LAST) << "WM_USER+" << row.message - WM_USER;
    EXPECT_NE(row.entry, nullptr) << "WM_USER+" << row.message - WM_USER;
    EXPECT_EQ(route_message_find(row.message), &row);
  }
}

TEST(Routes, TimersAreUniqueAndInTheFrameRange) {
  std::set<UINT_PTR> seen;
  for (size_t i = 0; i < route_timer_count; i++) {
    const route_timer& row = route_timers[i];
    EXPECT_TRUE(seen.insert(row.id).second) << row.id;
    EXPECT_GE(row.id, TIMER_FRAME_FIRST) << row.id;
    EXPECT_LE(row.id, TIMER_FRAME_LAST) << row.id;
    EXPECT_NE(row.entry, nullptr) << row.id;
    EXPECT_EQ(route_timer_find(row.id), &row);
  }
}

// Command ids lie below the toolbar's ids (which the frame translates before the table is
// asked) and below the popup menu items.
TEST(Routes, CommandsAreUniqueAndNotToolbarIds) {
  std::set<int> seen;
  for (size_t i = 0; i < route_command_count; i++) {
    const route_command& row = route_commands[i];
    EXPECT_TRUE(seen.insert(row.id).second) << row.id;
    EXPECT_GE(row.id, CMD_FIRST) << row.id;
    EXPECT_LE(row.id, CMD_LAST) << row.id;
    EXPECT_EQ(frame_toolbar_command(row.id, nullptr), 0) << row.id;
    EXPECT_NE(row.entry, nullptr) << row.id;
    EXPECT_EQ(route_command_find(row.id), &row);
  }
}

// Every command the toolbar posts has a row, and ids without a row are not found.
TEST(Routes, ToolbarCommandsHaveRowsAndUnknownIdsNone) {
  for (int id = 200; id <= 236; id++) {
    int command = frame_toolbar_command(id, nullptr);
    if (command) {
      EXPECT_NE(route_command_find(command), nullptr) << id;
    }
  }
  EXPECT_EQ(route_message_find(WM_USER + 19), nullptr);
  EXPECT_EQ(route_message_find(WM_USER + 31), nullptr);
  EXPECT_EQ(route_timer_find(135), nullptr);
  EXPECT_EQ(route_timer_find(136), nullptr);
  EXPECT_EQ(route_command_find(110), nullptr);
}

}  // namespace
