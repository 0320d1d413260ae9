// The Channels List's and the Links List's windows: the list box refill and the text view.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "../core/window_fixture.h"
#include "core/line_list.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "irc/chanlist.h"
#include "irc/links.h"
#include "irc/parser.h"
#include "irc/server.h"
#include "ui/colours.h"

namespace {

// The list file is named after the network when one is known, and may be switched off:
// other tests leave either behind, so each test here starts without them. The program
// folder, the list's criteria and its sort key are given back after every test, and a list
// folder a test made (`list_folder`) is removed, also when the test stopped half-way.
class ListWindowsTest : public MdiFixture {
 protected:
  char saved_network_[sizeof network_name];
  int saved_write_off_ = 0;
  char saved_folder_[MAX_PATH];
  chanlist_criteria saved_options_;
  int saved_sort_key_ = 0;
  std::string list_folder_;

  void SetUp() override {
    MdiFixture::SetUp();
    memcpy(saved_network_, network_name, sizeof saved_network_);
    network_name[0] = 0;
    saved_write_off_ = chanlist_status.write_off;
    chanlist_status.write_off = 0;
    str_copy(saved_folder_, program_folder, sizeof saved_folder_);
    saved_options_ = chanlist_options;
    saved_sort_key_ = chanlist_sort_key;
  }
  void TearDown() override {
    if (!list_folder_.empty()) {
      DeleteFileA((list_folder_ + "channels.txt").c_str());
      RemoveDirectoryA(list_folder_.c_str());
    }
    str_copy(program_folder, saved_folder_, sizeof program_folder);
    chanlist_options = saved_options_;
    chanlist_sort_key = saved_sort_key_;
    memcpy(network_name, saved_network_, sizeof saved_network_);
    chanlist_status.write_off = saved_write_off_;
    MdiFixture::TearDown();
  }
  // A program folder of the test's own under the temporary folder, where the list file goes.
  std::string list_folder(const std::string& name) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    list_folder_ = std::string(temp) + name + "_" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(list_folder_.c_str(), nullptr);
    str_copy(program_folder, list_folder_.c_str(), sizeof program_folder);
    return list_folder_;
  }
};

std::string listbox_row(HWND box, int row) {
  char text[512] = "";
  if (SendMessageA(box, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0) < static_cast<LRESULT>(sizeof text))
    SendMessageA(box, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
  return text;
}

TEST_F(ListWindowsTest, ChannelsListRefillPutsEveryRowInOrder) {
  HWND window = window_create("Channels List", WINDOW_CHANNELS_LIST, 0, 0);
  ASSERT_NE(window, nullptr);
  window_rec* rec = window_find_by_hwnd(window);
  ASSERT_NE(rec, nullptr);
  ASSERT_NE(rec->listbox, nullptr);
  chanlist_lines.clear();
  const int rows = 20000;
  for (int i = 0; i < rows; i++)
    chanlist_lines.push_back(" #c" + std::to_string(i) + "\t" + std::to_string(i % 50) + "\ttopic");
  chanlist_listbox_refill(window, rec->listbox);
  ASSERT_EQ(SendMessageA(rec->listbox, LB_GETCOUNT, 0, 0), rows);
  for (int row : {0, 1, rows / 2, rows - 1})
    EXPECT_EQ(listbox_row(rec->listbox, row), chanlist_lines[static_cast<size_t>(row)]) << row;
  EXPECT_GT(SendMessageA(rec->listbox, LB_GETSEL, 0, 0), 0);
  // A second refill starts over; a clear empties the box and the cache.
  chanlist_lines.resize(3);
  chanlist_listbox_refill(window, rec->listbox);
  EXPECT_EQ(SendMessageA(rec->listbox, LB_GETCOUNT, 0, 0), 3);
  chanlist_window_clear();
  EXPECT_EQ(SendMessageA(rec->listbox, LB_GETCOUNT, 0, 0), 0);
  EXPECT_TRUE(chanlist_lines.empty());
}

TEST(ChanlistTitle, DueAfterFiftyRepliesOrAPause) {
  struct row {
    int since_title;
    DWORD elapsed_ms;
    int updated;
    int due;
  };
  const std::vector<row> rows = {
      {1, 0, 0, 0},      {49, 100, 0, 0},  {49, 101, 1, 1},  {1, 5000, 1, 1},
      // The 50th reply updates the first title of a listing at once...
      {50, 0, 0, 1},     {50, 24, 0, 1},
      // ...and later ones once 25 ms have passed since the last update.
      {50, 0, 1, 0},     {50, 24, 1, 0},   {50, 25, 1, 1},   {400, 10, 1, 0},
  };
  for (const row& r : rows)
    EXPECT_EQ(chanlist_title_due(r.since_title, r.elapsed_ms, r.updated), r.due)
        << r.since_title << " replies, " << r.elapsed_ms << " ms, updated " << r.updated;
}

TEST_F(ListWindowsTest, ChannelsListTitleCountsShownAndReceived) {
  chanlist_criteria saved = chanlist_options;
  chanlist_options = chanlist_criteria();
  chanlist_options.min_users = 1;
  chanlist_status.write_off = 1;
  irc_parse_server_line(":srv 321 me Channel :Users Name");
  HWND window = channels_list_window;
  ASSERT_NE(window, nullptr);
  auto title = [window]() {
    char text[256] = "";
    GetWindowTextA(window, text, sizeof text);
    return std::string(text);
  };
  for (int i = 1; i <= 60; i++) {
    irc_parse_server_line((":srv 322 me #c" + std::to_string(i) + " " + std::to_string(i % 3) +
                           " :topic").c_str());
    // Whenever it was last updated, the title counts the channels shown and received.
    int shown = 0, total = 0;
    char rest[64] = "";
    if (title() != "Channels List") {
      ASSERT_EQ(sscanf(title().c_str(), "%d/%d %63s", &shown, &total, rest), 3) << title();
      EXPECT_EQ(std::string(rest), "Channels");
      EXPECT_LE(total, i);
      EXPECT_EQ(shown, total - total / 3);
    }
  }
  irc_parse_server_line(":srv 323 me :End of /LIST");
  EXPECT_EQ(title().rfind("40/60 Channels on srv ", 0), 0u) << title();
  EXPECT_EQ(chanlist_lines.size(), 40u);
  chanlist_window_clear();
  chanlist_status.write_off = 0;
  chanlist_options = saved;
}

// At the list's end a window that is not the active one gets its switchbar button
// highlighted only with the switchbar's highlight option on (a minimised one always).
TEST_F(ListWindowsTest, ChannelsListEndHighlightsAsTheSwitchbarOptionSays) {
  chanlist_options = chanlist_criteria();
  chanlist_status.write_off = 1;
  int saved = option_get(OPT_SWITCHBAR_ALWAYS_HIGHLIGHT);
  for (int option : {0, 1}) {
    option_set(OPT_SWITCHBAR_ALWAYS_HIGHLIGHT, option);
    irc_parse_server_line(":srv 321 me Channel :Users Name");
    window_rec* rec = window_find_by_hwnd(channels_list_window);
    ASSERT_NE(rec, nullptr);
    HWND other = window_create("#elsewhere", WINDOW_CHANNEL, 0, 0);
    ASSERT_NE(other, nullptr);
    window_activate(other, active_window);
    ASSERT_NE(active_window, rec->hwnd);
    rec->activity = 0;
    irc_parse_server_line(":srv 322 me #c 3 :topic");
    irc_parse_server_line(":srv 323 me :End of /LIST");
    EXPECT_EQ(rec->activity, option ? 3 : 0) << option;
    chanlist_window_clear();
  }
  option_set(OPT_SWITCHBAR_ALWAYS_HIGHLIGHT, saved);
}

TEST_F(ListWindowsTest, ChannelsListFileHoldsTheSavedChannelsInOrder) {
  std::string folder = list_folder("varn_chanlist");
  chanlist_options = chanlist_criteria();
  chanlist_options.min_users = 1;
  chanlist_options.hide_enabled = 1;
  chanlist_options.hide_text = "*secret*";
  // Enough channels for the file to be written in more than one piece.
  // A topic may hold any byte, a Ctrl-Z (26) too: it does not end the file.
  std::vector<std::string> expected = {"#a 5 first\x1a topic", "#b 0"};
  irc_parse_server_line(":srv 321 me Channel :Users Name");
  irc_parse_server_line(":srv 322 me #a 5 :first\x1a topic");
  irc_parse_server_line(":srv 322 me #b 0");
  irc_parse_server_line(":srv 322 me x 3 :not a channel");
  irc_parse_server_line(":srv 322 me #secret 4 :hidden");
  for (int i = 0; i < 4000; i++) {
    std::string channel = "#c" + std::to_string(i), users = std::to_string(i % 7);
    irc_parse_server_line((":srv 322 me " + channel + " " + users + " :topic " + std::to_string(i)).c_str());
    expected.push_back(channel + " " + users + " topic " + std::to_string(i));
  }
  irc_parse_server_line(":srv 323 me :End of /LIST");
  FILE* in = fopen((folder + "channels.txt").c_str(), "rb");
  ASSERT_NE(in, nullptr);
  std::vector<std::string> lines;
  char text[512];
  while (fgets(text, sizeof text, in)) lines.push_back(std::string(text, strcspn(text, "\r\n")));
  fclose(in);
  ASSERT_EQ(lines.size(), expected.size() + 1);
  EXPECT_EQ(lines[0].rfind("srv ", 0), 0u) << lines[0];
  for (size_t i = 0; i < expected.size(); i++) ASSERT_EQ(lines[i + 1], expected[i]) << i;
  // Shown again from the file: the channels with users.
  chanlist_window_fill();
  EXPECT_EQ(chanlist_lines.size(), 1u + 4000u - 572u);
  chanlist_window_clear();
}

TEST_F(ListWindowsTest, ChannelsListSortedByEachKey) {
  HWND window = window_create("Channels List", WINDOW_CHANNELS_LIST, 0, 0);
  ASSERT_NE(window, nullptr);
  window_rec* rec = window_find_by_hwnd(window);
  ASSERT_NE(rec, nullptr);
  const std::vector<std::string> shown = {
      " #b\t5\tzebra", " #A\t10", " #c\t5\t\x02" "apple", " #a\t5\t  Mango", " #d\t10\tBanana"};
  struct row {
    int key;
    std::vector<std::string> order;
  };
  const std::vector<row> rows = {
      {0, {" #A\t10", " #a\t5\t  Mango", " #b\t5\tzebra", " #c\t5\t\x02" "apple", " #d\t10\tBanana"}},
      // The most users first; equal counts by name, whatever the case.
      {1, {" #A\t10", " #d\t10\tBanana", " #a\t5\t  Mango", " #b\t5\tzebra", " #c\t5\t\x02" "apple"}},
      // Topics without their codes and blanks, whatever the case; no topic last.
      {2, {" #c\t5\t\x02" "apple", " #d\t10\tBanana", " #a\t5\t  Mango", " #b\t5\tzebra", " #A\t10"}},
  };
  int saved_key = chanlist_sort_key;
  for (const row& r : rows) {
    chanlist_lines = shown;
    chanlist_listbox_refill(window, rec->listbox);
    chanlist_sort_key = r.key;
    chanlist_window_sort();
    EXPECT_EQ(chanlist_lines, r.order) << "key " << r.key;
    ASSERT_EQ(SendMessageA(rec->listbox, LB_GETCOUNT, 0, 0), static_cast<LRESULT>(r.order.size()));
    for (int i = 0; i < static_cast<int>(r.order.size()); i++)
      EXPECT_EQ(listbox_row(rec->listbox, i), r.order[static_cast<size_t>(i)]) << "key " << r.key;
  }
  chanlist_sort_key = saved_key;
  chanlist_window_clear();
}

// A sort asked for while the saved list is being shown (its messages let through between
// slices) shows the saved list sorted, not the rows from before.
LRESULT CALLBACK sort_asking_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_APP) {
    chanlist_sort_key = 1;
    chanlist_window_sort();
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

TEST_F(ListWindowsTest, ChannelsListSortAskedWhileShowingShowsTheSavedList) {
  std::string folder = list_folder("varn_chanlist_sort");
  chanlist_options = chanlist_criteria();
  chanlist_sort_key = 0;
  FILE* out = fopen((folder + "channels.txt").c_str(), "w");
  ASSERT_NE(out, nullptr);
  fputs("srv Mon Jan  1 00:00:00 2026\n#few 2 a\n#many 9 b\n#some 5\n", out);
  fclose(out);
  HWND window = window_create("Channels List", WINDOW_CHANNELS_LIST, 0, 0);
  ASSERT_NE(window, nullptr);
  window_rec* rec = window_find_by_hwnd(window);
  ASSERT_NE(rec, nullptr);
  chanlist_lines = {" #old1\t1", " #old2\t2"};
  chanlist_listbox_refill(window, rec->listbox);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = sort_asking_proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "VarnSortAsking";
  RegisterClassA(&wc);
  HWND asker = CreateWindowExA(0, "VarnSortAsking", "", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(asker, nullptr);
  PostMessageA(asker, WM_APP, 0, 0);
  chanlist_window_fill();
  const std::vector<std::string> expected = {" #many\t9\tb", " #some\t5", " #few\t2\ta"};
  EXPECT_EQ(chanlist_lines, expected);
  ASSERT_EQ(SendMessageA(rec->listbox, LB_GETCOUNT, 0, 0), 3);
  for (int i = 0; i < 3; i++) EXPECT_EQ(listbox_row(rec->listbox, i), expected[static_cast<size_t>(i)]);
  DestroyWindow(asker);
  chanlist_window_clear();
}

TEST_F(ListWindowsTest, LinksTreeShownAsTextOrInTheListBox) {
  links_reply_add("hub.net", "hub.net", "0 the hub");
  links_reply_add("leaf.net", "hub.net", "1 a leaf");
  links_reply_add("lost.net", "gone.net", "2");
  links_window_show();
  window_rec* rec = window_find_by_name("Links List");
  ASSERT_NE(rec, nullptr);
  const std::vector<std::string> rows = {"hub.net (0) the hub", "\tleaf.net (1) a leaf",
                                         "lost.net (2)"};
  ASSERT_EQ(SendMessageA(rec->listbox, LB_GETCOUNT, 0, 0), 3);
  for (int i = 0; i < 3; i++) EXPECT_EQ(listbox_row(rec->listbox, i), rows[static_cast<size_t>(i)]);
  // The window's own text holds the same lines with blanks for the TABs: it is not the
  // Status window's.
  std::vector<std::string> text;
  for (line_list* node = rec->lines; node; node = node->next) text.push_back(node->text);
  EXPECT_EQ(text, (std::vector<std::string>{"hub.net (0) the hub", " leaf.net (1) a leaf",
                                            "lost.net (2)"}));
  EXPECT_EQ(links_display_as_text(), 0);
  EXPECT_EQ(rec->text_rect.right - rec->text_rect.left, 0);

  // "Display as text" and back: the one shown, the other hidden and disabled.
  for (int as_text : {1, 0}) {
    EXPECT_EQ(links_popup_command(rec->hwnd, 1302), 1);
    EXPECT_EQ(links_display_as_text(), as_text);
    EXPECT_EQ(links_popup_command(nullptr, 0), as_text);
    LONG style = GetWindowLongA(rec->listbox, GWL_STYLE);
    EXPECT_EQ((style & WS_VISIBLE) != 0, !as_text) << as_text;
    EXPECT_EQ(IsWindowEnabled(rec->listbox) != 0, !as_text) << as_text;
    EXPECT_EQ(rec->text_rect.right > rec->text_rect.left, as_text != 0) << as_text;
  }
}

// Each line of the tree is drawn in the colour of its depth, which the line keeps as its data.
TEST_F(ListWindowsTest, LinksLinesAreDrawnInTheirDepthsColours) {
  links_reply_add("hub.net", "hub.net", "0 the hub");
  links_reply_add("leaf.net", "hub.net", "1 a leaf");
  links_reply_add("deep.net", "leaf.net", "2");
  links_window_show();
  window_rec* rec = window_find_by_name("Links List");
  ASSERT_NE(rec, nullptr);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 300, 20);
  HGDIOBJ old = SelectObject(dc, bitmap);
  std::vector<COLORREF> drawn;
  for (int row = 0; row < 3; row++) {
    DRAWITEMSTRUCT item = {};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = WINDOW_LISTBOX_ID;
    item.itemID = static_cast<UINT>(row);
    item.itemAction = ODA_DRAWENTIRE;
    item.hwndItem = rec->listbox;
    item.hDC = dc;
    item.rcItem = {0, 0, 300, 20};
    item.itemData = static_cast<ULONG_PTR>(SendMessageA(rec->listbox, LB_GETITEMDATA, static_cast<WPARAM>(row), 0));
    SetTextColor(dc, RGB(1, 2, 3));
    SendMessageA(rec->hwnd, WM_DRAWITEM, WINDOW_LISTBOX_ID, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(GetTextColor(dc), colour_rgb(static_cast<int>(item.itemData % 16))) << row;
    drawn.push_back(GetTextColor(dc));
  }
  // The depths have colours of their own.
  EXPECT_NE(drawn[0], drawn[1]);
  EXPECT_NE(drawn[1], drawn[2]);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

}  // namespace
