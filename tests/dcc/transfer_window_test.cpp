// Transfer windows: every control and the painted progress keep apart, at the size a new
// window takes and at the least the window can be made.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/window.h"
#include "core/window_fixture.h"
#include "dcc/transfer_window.h"
#include "ui/window.h"

namespace {

struct placed {
  std::string what;
  RECT rect;
};

class TransferWindowTest : public MdiFixture {
 protected:
  // The shown controls of the window and its progress area, in client coordinates.
  static std::vector<placed> parts(HWND window) {
    std::vector<placed> out;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (!(GetWindowLongPtrA(child, GWL_STYLE) & WS_VISIBLE)) continue;
      RECT r;
      GetWindowRect(child, &r);
      MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
      char text[64] = "";
      GetWindowTextA(child, text, sizeof text);
      out.push_back({std::to_string(GetDlgCtrlID(child)) + " '" + text + "'", r});
    }
    RECT progress;
    if (dcc_window_progress_rect(window, &progress)) out.push_back({"progress", progress});
    return out;
  }
  // No two parts overlap, and each lies inside the client area.
  static void expect_apart(HWND window, const std::string& when) {
    RECT client;
    GetClientRect(window, &client);
    std::vector<placed> all = parts(window);
    ASSERT_GE(all.size(), 12u) << when;
    for (size_t i = 0; i < all.size(); i++) {
      RECT inside;
      IntersectRect(&inside, &all[i].rect, &client);
      EXPECT_TRUE(EqualRect(&inside, &all[i].rect))
          << when << ": " << all[i].what << " leaves the client area";
      for (size_t j = i + 1; j < all.size(); j++) {
        RECT overlap;
        EXPECT_FALSE(IntersectRect(&overlap, &all[i].rect, &all[j].rect))
            << when << ": " << all[i].what << " overlaps " << all[j].what;
      }
    }
  }
};

}  // namespace

TEST_F(TransferWindowTest, ControlsAndProgressKeepApartAtTheDefaultAndTheLeastSize) {
  struct Case {
    int kind;
    const char* name;
  };
  for (const Case& c : {Case{DCC_SEND, "Send bob notes.txt"}, Case{DCC_GET, "Get bob notes.txt"}}) {
    HWND window = window_create(c.name, WINDOW_DCC, c.kind, 0);
    ASSERT_NE(window, nullptr) << c.name;
    RECT progress;
    ASSERT_TRUE(dcc_window_progress_rect(window, &progress));
    EXPECT_FALSE(IsRectEmpty(&progress));
    expect_apart(window, std::string(c.name) + " at its default size");
    // Finished: every button is shown (the most the window ever holds).
    for (int id = 119; id <= 121; id++) ShowWindow(GetDlgItem(window, id), SW_SHOW);
    SendMessageA(window, WM_SIZE, SIZE_RESTORED, 0);
    expect_apart(window, std::string(c.name) + " with three buttons");
    // The least size: a resize to almost nothing stops where the controls still fit.
    MoveWindow(window, 0, 0, 40, 40, TRUE);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_GT(client.bottom, 40);
    expect_apart(window, std::string(c.name) + " at the least size");
    window_destroy(window);
  }
}
