// The DCC windows' menu, the server list menu and the Channels Folder entries' menu.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "../core/window_fixture.h"
#include "commands/list_menus.h"
#include "core/line_list.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "dcc/dcc_common.h"
#include "irc/server.h"
#include "irc/server_list.h"
#include "ui/list_windows.h"

namespace {

// Swapped in for window_server_connected, so the menu commands see no connected window.
int never_connected(int) { return 0; }

class ListMenusTest : public IniFixture {
 protected:
  std::string servers;
  char saved_servers[MAX_PATH];
  int (*saved_connected)(int) = nullptr;
  int saved_send = 0, saved_chat = 0, saved_ignore = 0;
  server_connection_rec saved_connection;

  // Points servers_file at a fresh file beside the test ini and saves the DCC options, the ignore
  // switch and the whole connection record; TearDown writes them back in reverse and deletes the
  // file.
  void SetUp() override {
    IniFixture::SetUp();
    servers = ini + ".servers.ini";
    DeleteFileA(servers.c_str());
    std::memcpy(saved_servers, servers_file, sizeof saved_servers);
    str_copy(servers_file, servers.c_str(), sizeof saved_servers);
    saved_connected = window_server_connected;
    window_server_connected = never_connected;
    saved_send = option_get(OPT_DCC_SEND_REQUEST);
    saved_chat = option_get(OPT_DCC_CHAT_REQUEST);
    saved_ignore = dcc_settings.ignore_on;
    std::memcpy(&saved_connection, &server_connection, sizeof saved_connection);
    // connect_join_channel is emptied at both ends, so a channel held by one test is never read by
    // the next.
    connect_join_channel[0] = 0;
  }
  void TearDown() override {
    option_set(OPT_DCC_SEND_REQUEST, saved_send);
    option_set(OPT_DCC_CHAT_REQUEST, saved_chat);
    dcc_settings.ignore_on = saved_ignore;
    std::memcpy(&server_connection, &saved_connection, sizeof saved_connection);
    connect_join_channel[0] = 0;
    window_server_connected = saved_connected;
    std::memcpy(servers_file, saved_servers, sizeof saved_servers);
    DeleteFileA(servers.c_str());
    IniFixture::TearDown();
  }
  // Writing and reading go through server_list_save and server_list_load, so the test sees the
  // file as the code itself writes it.
  void write_servers(const std::vector<std::string>& entries) {
    line_list* list = nullptr;
    for (const auto& e : entries) list = line_list_insert(list, e.c_str(), LINE_APPEND, 0);
    server_list_save(list, servers.c_str());
    line_list_free(list);
  }
  std::vector<std::string> read_servers() {
    std::vector<std::string> out;
    line_list* list = server_list_load(servers.c_str());
    for (line_list* node = list; node; node = node->next) out.push_back(node->text);
    line_list_free(list);
    return out;
  }
};

// Returns "" when no item sits at that position, since the buffer starts empty.
std::string item_text(HMENU menu, int position) {
  char text[256] = "";
  GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
  return text;
}

// The position of the checked item of a submenu, -1 when none is.
int checked_in(HMENU menu, int position) {
  // A null submenu ends the loop at once, giving -1.
  HMENU sub = GetSubMenu(menu, position);
  for (int i = 0; sub && i < GetMenuItemCount(sub); i++)
    if (GetMenuState(sub, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED) return i;
  return -1;
}

TEST_F(ListMenusTest, DccMenuShowsAndSetsTheRequestModesAndTheIgnore) {
  struct row {
    int id;
    int send, chat, ignore;
  };
  // Rows run in order, each changing one setting from the state the previous row left: from send
  // 0, chat 0, ignore on, SEND_ACCEPT gives 1,0,1, then SEND_IGNORE gives 2,0,1.
  const std::vector<row> rows = {
      {DCC_MENU_SEND_ACCEPT, 1, 0, 1}, {DCC_MENU_SEND_IGNORE, 2, 0, 1},
      {DCC_MENU_CHAT_ACCEPT, 2, 1, 1}, {DCC_MENU_CHAT_IGNORE, 2, 2, 1},
      {DCC_MENU_IGNORE_OFF, 2, 2, 0},  {DCC_MENU_SEND_ASK, 0, 2, 0},
      {DCC_MENU_CHAT_ASK, 0, 0, 0},    {DCC_MENU_IGNORE_ON, 0, 0, 1},
  };
  option_set(OPT_DCC_SEND_REQUEST, 0);
  option_set(OPT_DCC_CHAT_REQUEST, 0);
  dcc_settings.ignore_on = 1;
  for (const row& r : rows) {
    EXPECT_EQ(dcc_menu_choose(r.id), 1) << r.id;
    EXPECT_EQ(option_get(OPT_DCC_SEND_REQUEST), r.send) << r.id;
    EXPECT_EQ(option_get(OPT_DCC_CHAT_REQUEST), r.chat) << r.id;
    EXPECT_EQ(dcc_settings.ignore_on, r.ignore) << r.id;
    // The menu as shown next ticks the choices in force.
    HMENU menu = list_menus_build(POPUP_DCC);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_EQ(item_text(menu, 0), "&Send");
    EXPECT_EQ(item_text(menu, 3), "Ser&ver");
    // The checked item's index equals the option value; in the ignore submenu item 0 means on and
    // item 1 means off.
    EXPECT_EQ(checked_in(menu, 0), r.send) << r.id;
    EXPECT_EQ(checked_in(menu, 1), r.chat) << r.id;
    EXPECT_EQ(checked_in(menu, 2), r.ignore ? 0 : 1) << r.id;
    DestroyMenu(menu);
  }
  // The settings went to the file.
  EXPECT_FALSE(ini_get("dcc", "n0").empty());
  // Ids 1299 and 1310 are not DCC menu choices and return 0.
  EXPECT_EQ(dcc_menu_choose(1299), 0);
  EXPECT_EQ(dcc_menu_choose(1310), 0);
}

TEST_F(ListMenusTest, ServerMenuPutsTheChosenEntryFirstAndConnectsToIt) {
  const std::vector<std::string> entries = {
      "Alpha SERVER:irc.alpha.net:6667GROUP:A",
      "Beta & Co SERVER:irc.beta.net:7000GROUP:B",
      "Gamma SERVER:irc.gamma.net:6668GROUP:C",
  };
  write_servers(entries);
  HMENU menu = list_menus_build(POPUP_SERVER_LIST);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 3);
  // "&" is doubled so the menu shows it instead of taking it as an accelerator mark.
  EXPECT_EQ(item_text(menu, 1), "Beta && Co");
  // Ids are 1300 plus the position, so Beta at position 1 gets 1301.
  EXPECT_EQ(static_cast<int>(GetMenuItemID(menu, 1)), 1301);
  DestroyMenu(menu);

  // With no connection and no retry pending, the choice ends with retry_pending at 1.
  server_connection.connected = server_connection.connecting = 0;
  server_connection.retry_pending = 0;
  EXPECT_EQ(list_menus_command(nullptr, POPUP_SERVER_LIST, 1301), 1);
  // The chosen entry moves to the front; the others keep their order.
  EXPECT_EQ(read_servers(), (std::vector<std::string>{entries[1], entries[0], entries[2]}));
  EXPECT_STREQ(server_connection.server_host, "irc.beta.net");
  EXPECT_EQ(server_connection.server_port, 7000);
  EXPECT_EQ(server_connection.retry_pending, 1);

  // Case and trailing blanks do not matter; an unknown name changes nothing.
  EXPECT_EQ(server_menu_connect("gamma  "), 1);
  EXPECT_EQ(read_servers().front(), entries[2]);
  std::vector<std::string> before = read_servers();
  EXPECT_EQ(server_menu_connect("Delta"), 0);
  // 1303 is position 3 of a three-entry list, which does not exist, so the file stays as it was.
  EXPECT_EQ(list_menus_command(nullptr, POPUP_SERVER_LIST, 1303), 0);
  EXPECT_EQ(read_servers(), before);
}

TEST_F(ListMenusTest, FolderEntryKeptForAfterConnectingWithItsKey) {
  // The first field is the channel and the third its key; "open" has no "#" and no key.
  ini_set("chanfolder", "n0", "#keyed,\"a & b\",k$1%x,TestNet,1");
  ini_set("chanfolder", "n1", "open,,,All");
  HMENU menu = list_menus_build(POPUP_FOLDER_ENTRIES);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 2);
  EXPECT_EQ(item_text(menu, 0), "#keyed");
  EXPECT_EQ(item_text(menu, 1), "open");
  DestroyMenu(menu);

  // Not connected: the channel and its key, never evaluated, wait for the connection.
  EXPECT_EQ(list_menus_command(nullptr, POPUP_FOLDER_ENTRIES, 1300), 1);
  // The key is copied as written, with "$1" and "%" left as they are.
  EXPECT_STREQ(connect_join_channel, "#keyed k$1%x");
  EXPECT_EQ(chanfolder_menu_join(1), 1);
  // "#" is put in front of "open".
  EXPECT_STREQ(connect_join_channel, "#open");
  // Index 2 and id 1299 both fall outside the two entries and return 0.
  EXPECT_EQ(chanfolder_menu_join(2), 0);
  EXPECT_EQ(list_menus_command(nullptr, POPUP_FOLDER_ENTRIES, 1299), 0);
}

}  // namespace
