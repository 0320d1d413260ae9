// Transfer windows: every control and the painted progress keep apart at the size a new
// window takes, and the window takes the size it is given (a tile of the frame), its buttons
// inside it while they fit under the progress; the painted progress texts.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/window_rec.h"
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
  // No two parts overlap, and (unless `cut` is set, for a window smaller than its content)
  // each lies inside the client area.
  static void expect_apart(HWND window, const std::string& when, bool cut = false) {
    RECT client;
    GetClientRect(window, &client);
    std::vector<placed> all = parts(window);
    ASSERT_GE(all.size(), cut ? 10u : 12u) << when;
    for (size_t i = 0; i < all.size(); i++) {
      RECT inside;
      IntersectRect(&inside, &all[i].rect, &client);
      EXPECT_TRUE(cut || EqualRect(&inside, &all[i].rect))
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

TEST_F(TransferWindowTest, ControlsKeepApartAndTheWindowTakesItsTile) {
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
    struct tile {
      int width, height;
      bool fits;   // the fields, the progress and the buttons fit
    };
    // A tile of twelve windows in the frame, one of thirty, one of sixty.
    for (const tile& t : {tile{320, 300, true}, tile{256, 190, false}, tile{160, 100, false}}) {
      std::string when = std::string(c.name) + " in a tile of " + std::to_string(t.width) + "x" +
                         std::to_string(t.height);
      MoveWindow(window, 0, 0, t.width, t.height, TRUE);
      RECT rect;
      GetWindowRect(window, &rect);
      EXPECT_EQ(rect.right - rect.left, t.width) << when;
      EXPECT_EQ(rect.bottom - rect.top, t.height) << when;
      expect_apart(window, when, !t.fits);
    }
    window_destroy(window);
  }
}

// What the progress shows: while running, the sampled rate and the time left; once finished,
// the size, the time it took and the rate of the whole transfer.
TEST(TransferProgressTexts, RunningAndFinished) {
  struct text_case {
    dcc_progress_state state;
    const char* done;
    const char* left;
    const char* rate;
  } cases[] = {
      {{1, 1, 0, 0, 1048576, 4194304, 0, 524288, 2}, "Sent: 1.00MB (25%)", "Time left: 6secs",
       "Rate: 512.00KB/Sec"},
      {{0, 1, 0, 0, 0, 4194304, 0, 0, 1}, "Rcvd: 0B (0%)", "Time left: n/a", "Rate: n/a"},
      // A finished send of 20 MB in 2 seconds: 10 MB a second, whatever was sampled.
      {{1, 0, 1, 1, 20971520, 20971520, 10485760, 1085, 2}, "Sent: 20.00MB in 2secs",
       "Time left: n/a", "Rate: 10.00MB/Sec"},
      {{0, 0, 1, 1, 6731857, 6731857, 6731857, 0, 1}, "Rcvd: 6.42MB in 1sec", "Time left: n/a",
       "Rate: 6.42MB/Sec"},
      // A get of unknown size shows the bytes without a percentage while it runs ...
      {{0, 1, 0, 0, 120000, 0, 0, 30000, 4}, "Rcvd: 117.19KB", "Time left: n/a",
       "Rate: 29.30KB/Sec"},
      // ... and, complete once the sender closed, what came as its size.
      {{0, 0, 1, 1, 120000, 0, 9230, 0, 13}, "Rcvd: 117.19KB in 13secs", "Time left: n/a",
       "Rate: 9.01KB/Sec"},
      // An incomplete one has no rate of its own.
      {{0, 0, 1, 0, 1024, 4096, 0, 900, 3}, "Rcvd: 1.00KB (25%)", "Time left: n/a",
       "Rate: n/a"},
  };
  for (const auto& c : cases) {
    char done[200], left[200], rate[200];
    dcc_window_progress_texts(&c.state, done, left, rate, sizeof done);
    EXPECT_STREQ(done, c.done);
    EXPECT_STREQ(left, c.left) << c.done;
    EXPECT_STREQ(rate, c.rate) << c.done;
  }
}
