// The tray icon: its tip, the operations without a taskbar, and the icon's menu.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/window_fixture.h"
#include "irc/server.h"
#include "ui/tray.h"

// tray_tip_make puts a blank after the title. When the title is 55 characters or more, it is cut
// to 55 and given "...", which makes 58 characters and fits the 64-byte buffer. For example, 54
// 'a' plus the blank is 55 and stays whole.
TEST(TrayTip, TheTitleAndABlankCutAt55) {
  struct Case {
    std::string title, tip;
  };
  const std::string long_title(80, 'x');
  const std::vector<Case> cases = {
      {"Varn32", "Varn32 "},
      {"", " "},
      {std::string(54, 'a'), std::string(54, 'a') + " "},   // 55 with the blank: kept whole
      {std::string(55, 'a'), std::string(55, 'a') + "..."},
      {long_title, std::string(55, 'x') + "..."},
  };
  for (const Case& c : cases) {
    char tip[64];
    tray_tip_make(c.title.c_str(), tip, sizeof tip);
    EXPECT_EQ(std::string(tip), c.tip) << c.title.size();
    EXPECT_LT(strlen(tip), 64u);
  }
}

// tray_icon returns 1 for argument 0 only when a Shell_TrayWnd window exists. Without a taskbar,
// argument 0 and argument 1 both return 0 and no icon counts as added.
TEST(TrayIcon, DoesNothingWithoutATaskbar) {
  bool taskbar = FindWindowA("Shell_TrayWnd", nullptr) != nullptr;
  EXPECT_EQ(tray_icon(0), taskbar ? 1 : 0);
  if (!taskbar) {
    EXPECT_EQ(tray_icon(1), 0);
    EXPECT_EQ(tray_icon_added(), 0);
  }
}

namespace {

// The menu is read by position. An item with empty text, such as a separator, becomes "-".
std::vector<std::string> menu_texts(HMENU menu) {
  std::vector<std::string> texts;
  for (int i = 0; i < GetMenuItemCount(menu); i++) {
    char text[256] = "";
    GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    texts.push_back(text[0] ? text : "-");
  }
  return texts;
}

// server_connection is saved as a whole and restored, so the connecting and connected flags set by
// a test do not reach other tests.
class TrayMenuTest : public MdiFixture {
 protected:
  server_connection_rec saved = {};
  void SetUp() override {
    MdiFixture::SetUp();
    saved = server_connection;
  }
  void TearDown() override {
    server_connection = saved;
    MdiFixture::TearDown();
  }
};

}  // namespace

// The first item reads "&Connect..." only when both connecting and connected are 0. The last five
// items list the channel and the two queries in creation order, then a separator and Exit. The
// custom window never appears, and "&" in a name is doubled.
TEST_F(TrayMenuTest, ConnectionItemAndOneItemPerConversation) {
  ASSERT_NE(window_create("#chan", WINDOW_CHANNEL, 0, 0), nullptr);
  ASSERT_NE(window_create("Peer", WINDOW_QUERY, QUERY_PRIVATE, 0), nullptr);
  ASSERT_NE(window_create("R&D", WINDOW_QUERY, QUERY_PRIVATE, 0), nullptr);
  ASSERT_NE(window_create("@custom", WINDOW_CUSTOM, 0, 0), nullptr);

  struct row {
    int connecting, connected;
    const char* first;
  };
  const row rows[] = {{0, 0, "&Connect..."}, {1, 0, "Di&sconnect"}, {0, 1, "Di&sconnect"}};
  for (const row& r : rows) {
    server_connection.connecting = r.connecting;
    server_connection.connected = r.connected;
    HMENU menu = tray_menu_make();
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> texts = menu_texts(menu);
    // The texts are copied out before DestroyMenu because the caller owns the menu tray_menu_make
    // returns.
    DestroyMenu(menu);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], r.first);
    // The conversations between the last two separators, "&" shown as itself; no custom
    // window.
    const std::vector<std::string> tail(texts.end() - 5, texts.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"#chan", "Peer", "R&&D", "-", "E&xit"}));
  }
}
