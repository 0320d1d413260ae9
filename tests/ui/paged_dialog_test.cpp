// Paged dialogs: the run of a page's controls, changing page, the list of rows with
// collapsed categories, and the frame's scroll bar.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <vector>

#include "ui/paged_dialog.h"

namespace {

int set_has(int id, void* context) {
  return static_cast<std::set<int>*>(context)->count(id) ? 1 : 0;
}

TEST(PagedDialogRun, RunsEndAtTheFirstMissingIdAndNeverPassAHundred) {
  struct Case {
    int first;
    std::vector<int> ids;
    int expect;
  };
  std::vector<int> long_run;
  for (int id = 500; id < 700; id++) long_run.push_back(id);
  const std::vector<Case> cases = {
      {112, {112, 113, 114, 116}, 3},   // a gap ends the page
      {112, {113, 114}, 0},             // the first id itself missing: an empty page
      {200, {200}, 1},
      {200, {199, 200, 201, 202, 204}, 3},   // ids before the first are not the page's
      {500, long_run, PAGED_RUN_MAX},        // stops at first + 99
      {0, {0, 1, 2}, 0},                     // an absent page has no controls
  };
  for (const Case& c : cases) {
    std::set<int> ids(c.ids.begin(), c.ids.end());
    EXPECT_EQ(paged_dialog_run(c.first, set_has, &ids), c.expect) << c.first;
  }
}

int beeps = 0;
void count_beep() { beeps++; }

// A window standing for a dialog: list 104, frame 105 (100 pixels high) and two pages.
class PagedDialogWindow : public ::testing::Test {
 protected:
  HWND dialog = nullptr;
  options_page_rec table[4] = {};
  int current = 0;

  HWND child(const char* cls, int id, int x, int y, int w, int h, DWORD style = 0) {
    return CreateWindowExA(0, cls, "", WS_CHILD | style, x, y, w, h, dialog,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  void row(int i, const char* label, int first, int state, int indent) {
    lstrcpyA(table[i].label, label);
    table[i].first_id = first;
    table[i].state = state;
    table[i].indent = indent;
  }

  void SetUp() override {
    dialog = CreateWindowExA(0, "STATIC", "paged", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    child("LISTBOX", PAGED_LIST_ID, 0, 0, 90, 200,
          LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_WANTKEYBOARDINPUT);
    child("STATIC", PAGED_FRAME_ID, 100, 0, 200, 100, SS_OWNERDRAW | WS_CLIPSIBLINGS);
    // Page "Short": 200, 201, a gap, then 203 which is not its control.
    child("BUTTON", 200, 110, 20, 80, 14);
    child("EDIT", 201, 110, 40, 80, 14);
    child("BUTTON", 203, 110, 60, 80, 14);
    // Page "Tall": reaches far below the frame.
    child("BUTTON", 300, 110, 20, 80, 14);
    child("BUTTON", 301, 110, 260, 80, 14);
    row(0, "Group", 200, PAGE_EXPANDED, 0);
    row(1, "Tall", 300, PAGE_UNDER, 1);
    row(2, "Absent", 0, PAGE_UNDER, 1);
    row(3, "Other", 203, 0, 0);
    beeps = 0;
    paged_dialog_beep = count_beep;
    ASSERT_EQ(paged_dialog_init(dialog, table, 4, &current), 1);
    paged_dialog_list_fill(dialog);
  }
  void TearDown() override {
    paged_dialog_free(dialog);
    DestroyWindow(dialog);
  }
  HWND list() { return GetDlgItem(dialog, PAGED_LIST_ID); }
  int visible(int id) { return (GetWindowLongA(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) ? 1 : 0; }
  int rows() { return static_cast<int>(SendMessageA(list(), LB_GETCOUNT, 0, 0)); }
  void choose(int row_number) {
    SendMessageA(list(), LB_SETCURSEL, row_number, 0);
    paged_dialog_show_page(dialog, 1, table, &current);
  }
};

TEST_F(PagedDialogWindow, InitHidesEveryPageAndListsOnlyPresentPages) {
  for (int id : {200, 201, 203, 300, 301}) EXPECT_EQ(visible(id), 0) << id;
  EXPECT_EQ(rows(), 3);   // the absent page keeps its row in the table only
  EXPECT_EQ(paged_dialog_row_index(dialog, 0), 0);
  EXPECT_EQ(paged_dialog_row_index(dialog, 1), 1);
  EXPECT_EQ(paged_dialog_row_index(dialog, 2), 3);
  EXPECT_EQ(SendMessageA(list(), LB_GETCURSEL, 0, 0), 0);
}

TEST_F(PagedDialogWindow, APageShowsOnlyTheControlsBeforeItsGap) {
  choose(0);
  EXPECT_EQ(current, 0);
  EXPECT_EQ(visible(200), 1);
  EXPECT_EQ(visible(201), 1);
  EXPECT_EQ(visible(203), 0);
  choose(2);
  EXPECT_EQ(current, 3);
  EXPECT_EQ(visible(200), 0);
  EXPECT_EQ(visible(201), 0);
  EXPECT_EQ(visible(203), 1);
}

TEST_F(PagedDialogWindow, NoSelectionBeepsAndKeepsThePage) {
  choose(0);
  SendMessageA(list(), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  paged_dialog_show_page(dialog, 1, table, &current);
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(current, 0);
  EXPECT_EQ(visible(200), 1);
}

TEST_F(PagedDialogWindow, ATallPageShowsTheScrollBarAndAShortOneHidesIt) {
  choose(1);
  EXPECT_EQ(paged_dialog_scroll_shown(dialog), 1);
  int top_before = 0;
  RECT r;
  GetWindowRect(GetDlgItem(dialog, 300), &r);
  top_before = r.top;
  paged_dialog_scroll(dialog, SB_LINEDOWN);
  GetWindowRect(GetDlgItem(dialog, 300), &r);
  EXPECT_LT(r.top, top_before);
  choose(0);
  EXPECT_EQ(paged_dialog_scroll_shown(dialog), 0);
}

TEST_F(PagedDialogWindow, CollapsingHidesTheRowsUnderACategoryAndKeysToggleIt) {
  choose(0);
  EXPECT_EQ(paged_dialog_key(dialog, VK_LEFT), -2);
  EXPECT_EQ(table[0].state, PAGE_COLLAPSED);
  EXPECT_EQ(rows(), 2);
  EXPECT_EQ(paged_dialog_key(dialog, VK_DOWN), -1);   // moving is the list's own
  EXPECT_EQ(paged_dialog_key(dialog, VK_RIGHT), -2);
  EXPECT_EQ(table[0].state, PAGE_EXPANDED);
  EXPECT_EQ(rows(), 3);
}

TEST_F(PagedDialogWindow, SetPageOpensTheCollapsedCategoryAndShowsThePage) {
  paged_dialog_toggle(dialog, 0);
  ASSERT_EQ(rows(), 2);
  // The window stands for the dialog: its WM_COMMAND is not heard, so show the page here.
  paged_dialog_set_page(list(), 1);
  EXPECT_EQ(table[0].state, PAGE_EXPANDED);
  paged_dialog_show_page(dialog, 1, table, &current);
  EXPECT_EQ(current, 1);
  EXPECT_EQ(visible(300), 1);
}

TEST_F(PagedDialogWindow, SetPageOnACollapsedCategoryOpensItOnItsOwnRow) {
  paged_dialog_toggle(dialog, 0);
  ASSERT_EQ(rows(), 2);
  paged_dialog_set_page(list(), 0);
  EXPECT_EQ(table[0].state, PAGE_EXPANDED);
  EXPECT_EQ(rows(), 3);
  EXPECT_EQ(SendMessageA(list(), LB_GETCURSEL, 0, 0), 0);
  // A page of its own is selected as it is.
  paged_dialog_set_page(list(), 3);
  EXPECT_EQ(SendMessageA(list(), LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(table[0].state, PAGE_EXPANDED);
}

TEST_F(PagedDialogWindow, FocusCheckBringsTheListBackToTheShownPage) {
  ShowWindow(dialog, SW_SHOWNOACTIVATE);
  ShowWindow(list(), SW_SHOWNA);
  choose(1);
  // In step: nothing to do.
  EXPECT_EQ(paged_dialog_focus_check(dialog), 0);
  // The selection left the shown page: the row, the caret and the focus come back to it.
  SendMessageA(list(), LB_SETCURSEL, 2, 0);
  SetFocus(nullptr);
  EXPECT_EQ(paged_dialog_focus_check(dialog), 1);
  EXPECT_EQ(SendMessageA(list(), LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendMessageA(list(), LB_GETCARETINDEX, 0, 0), 1);
  EXPECT_EQ(GetFocus(), list());
  EXPECT_EQ(current, 1);
}

}  // namespace
