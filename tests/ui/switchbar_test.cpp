// Switchbar: button labels, layout, cut labels, the sort order, activity colours, clicks,
// and its timers on its own window.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_fixture.h"
#include "core/window_text.h"
#include "ui/switchbar.h"
#include "ui/toolbar.h"

namespace {

// Returns a zeroed record with type and subtype narrowed to bytes and the name copied within its
// buffer.
window_rec record(int type, int subtype, const char* name) {
  window_rec rec = {};
  rec.type = static_cast<unsigned char>(type);
  rec.subtype = static_cast<unsigned char>(subtype);
  str_copy(rec.name, name, sizeof rec.name);
  return rec;
}

// Saves and restores the [options] fields the tests change.
struct option_guard {
  // Each field with the value it had before its change, in the order set.
  std::vector<std::pair<int, int>> saved;
  // Setting one field twice saves both earlier values. Restoring in reverse then ends on the first
  // one, so the field gets back the value it had before the guard touched it.
  void set(int field, int value) {
    saved.emplace_back(field, option_get(field));
    option_set(field, value);
  }
  ~option_guard() {
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) option_set(it->first, it->second);
  }
};

}  // namespace

// DCC windows get a button only when include_dccs is set and only for a get, while the URL and
// notify lists never get one. A chat label stops at the first blank, a custom window loses its
// "@", and a hidden window has no button even with DCCs included.
TEST(SwitchbarLabels, EachKindOfWindowAndTheWindowsWithoutButtons) {
  struct Case {
    int type, subtype;
    const char* name;
    int include_dccs;
    const char* label;   // NULL: no button
  };
  const std::vector<Case> cases = {
      {WINDOW_STATUS, 0, "Status Window", 0, "Status"},
      {WINDOW_CHANNEL, 0, "#varn", 0, "#varn"},
      {WINDOW_QUERY, QUERY_PRIVATE, "Peer", 0, "Peer"},
      {WINDOW_QUERY, QUERY_PRIVATE, "Message Window", 0, "Messages"},
      {WINDOW_QUERY, QUERY_CHAT, "=Peer chat", 0, "=Peer"},   // up to the first blank
      {WINDOW_QUERY, QUERY_FSERV, "=Peer", 0, "=Peer"},
      {WINDOW_DCC, DCC_SEND, "Send Peer file.txt", 0, nullptr},
      {WINDOW_DCC, DCC_GET, "Get Peer file.txt", 1, "Get Peer file.txt"},
      {WINDOW_CHANNELS_LIST, 0, "Channels List", 0, "Channels"},
      {WINDOW_FINGER, 0, "Finger Window", 0, "Finger"},
      {WINDOW_LINKS, 0, "Links List", 0, "Links"},
      {WINDOW_URL_LIST, 0, "URL List", 1, nullptr},
      {WINDOW_NOTIFY, 0, "Notify List", 1, nullptr},
      {WINDOW_CUSTOM, 0, "@mine", 0, "mine"},
  };
  for (const Case& c : cases) {
    window_rec rec = record(c.type, c.subtype, c.name);
    char label[WINDOW_NAME_SIZE];
    int has = switchbar_group_name(&rec, c.include_dccs, label, sizeof label);
    EXPECT_EQ(has, c.label != nullptr) << c.name;
    if (c.label) {
      EXPECT_STREQ(label, c.label) << c.name;
    }
  }
  window_rec hidden = record(WINDOW_CHANNEL, 0, "#hidden");
  hidden.switchbar_hidden = 1;
  char label[WINDOW_NAME_SIZE];
  EXPECT_EQ(switchbar_group_name(&hidden, 1, label, sizeof label), 0);
}

// The fourth geometry field sets the step between stacked buttons: vertical rows are 24 apart.
// Horizontal widths split the bar: 1000 / 30 gives 33, capped at 82 for few buttons and kept at 16
// or more even when 100 buttons then overrun the bar. Multi-line puts 30 buttons in 2 rows, so
// each is about 1000 / 15 wide.
TEST(SwitchbarLayout, ButtonWidthsRowsAndVerticalBars) {
  struct Case {
    const char* name;
    int position, fill, multiline, count, bar_width;
    int rows, first_width;
  };
  const std::vector<Case> cases = {
      {"three buttons stay at most 82", SWITCHBAR_BOTTOM, 0, 0, 3, 1000, 1, 82},
      {"thirty buttons share the bar", SWITCHBAR_BOTTOM, 0, 0, 30, 1000, 1, 33},
      {"fill lets them grow", SWITCHBAR_TOP, 1, 0, 3, 1000, 1, 332},
      {"no narrower than 16", SWITCHBAR_BOTTOM, 0, 0, 100, 1000, 1, 16},
      {"multi-line breaks rows", SWITCHBAR_BOTTOM, 0, 1, 30, 1000, 2, 66},
      {"multi-line with room keeps one row", SWITCHBAR_BOTTOM, 0, 1, 5, 1000, 1, 82},
      {"vertical bars stack", SWITCHBAR_LEFT, 0, 0, 4, 120, 1, 116},
  };
  for (const Case& c : cases) {
    switchbar_geometry g = {c.position, c.fill, c.multiline, 24};
    RECT client = {0, 0, c.bar_width, 300};
    std::vector<RECT> rects(static_cast<size_t>(c.count));
    int rows = 0;
    switchbar_layout_compute(&client, &g, c.count, rects.data(), &rows);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rows, c.rows);
    // One is added for horizontal bars only, since their expected widths count one pixel more than
    // right minus left.
    int width = rects[0].right - rects[0].left + (c.position == SWITCHBAR_LEFT ? 0 : 1);
    EXPECT_EQ(width, c.first_width);
    for (const RECT& r : rects) {
      int w = r.right - r.left;
      // The maximum width holds only when buttons are not stretched to fill and the bar is
      // horizontal.
      if (!c.fill && c.position != SWITCHBAR_LEFT) {
        EXPECT_LE(w, SWITCHBAR_BUTTON_MAX);
      }
      EXPECT_GE(r.left, 0);
    }
    if (c.position == SWITCHBAR_LEFT) {
      EXPECT_EQ(rects[1].top - rects[0].top, 24);
      EXPECT_EQ(rects[1].left, rects[0].left);
    }
    if (c.rows > 1) {
      EXPECT_GT(rects.back().top, rects.front().top);
    }
  }
}

// The same memory DC, with its default font, measures both the full label and the cut one. A label
// given its full width is unchanged; at half width it becomes a prefix of the name plus "..." that
// still fits in half.
TEST(SwitchbarLayout, LabelsThatDoNotFitEndInDots) {
  HDC dc = CreateCompatibleDC(nullptr);
  SIZE full;
  GetTextExtentPoint32A(dc, "#averylongchannelname", 21, &full);
  char out[100];
  switchbar_label_fit(dc, "#averylongchannelname", full.cx, out, sizeof out);
  EXPECT_STREQ(out, "#averylongchannelname");
  switchbar_label_fit(dc, "#averylongchannelname", full.cx / 2, out, sizeof out);
  std::string cut = out;
  ASSERT_GE(cut.size(), 4u);
  EXPECT_EQ(cut.substr(cut.size() - 3), "...");
  EXPECT_EQ(std::string("#averylongchannelname").rfind(cut.substr(0, cut.size() - 3), 0), 0u);
  SIZE shown;
  GetTextExtentPoint32A(dc, out, static_cast<int>(cut.size()), &shown);
  EXPECT_LE(shown.cx, full.cx / 2);
  DeleteDC(dc);
}

// The records are chained through next inside the vector and put in place of the global list. The
// list is restored before any EXPECT, so a failure never leaves it pointing at locals. The order
// is status, then channels without regard to case, private queries, chats and custom windows, each
// by name.
TEST(SwitchbarOrder, StatusFirstThenKindsThenNames) {
  std::vector<window_rec> recs = {
      record(WINDOW_CUSTOM, 0, "@b"),         record(WINDOW_QUERY, QUERY_CHAT, "=amy"),
      record(WINDOW_CHANNEL, 0, "#Zed"),      record(WINDOW_QUERY, QUERY_PRIVATE, "bob"),
      record(WINDOW_STATUS, 0, "Status Window"), record(WINDOW_CHANNEL, 0, "#alpha"),
      record(WINDOW_QUERY, QUERY_PRIVATE, "Al"), record(WINDOW_CUSTOM, 0, "@a"),
  };
  window_rec* saved = window_list;
  for (size_t i = 0; i + 1 < recs.size(); i++) recs[i].next = &recs[i + 1];
  window_list = &recs[0];
  window_list_merge_sort();
  std::vector<std::string> order;
  for (window_rec* rec = window_list; rec; rec = rec->next) order.push_back(rec->name);
  window_list = saved;
  EXPECT_EQ(order, (std::vector<std::string>{"Status Window", "#alpha", "#Zed", "Al", "bob",
                                             "=amy", "@a", "@b"}));
}

// A setting from 1 to 16 gives that colour minus one (6 gives 5, 16 gives 15). A setting outside
// that range, or no activity, gives -1.
TEST(SwitchbarColours, ActivityLevelsTakeTheirColourSettings) {
  option_guard options;
  options.set(OPT_SWITCHBAR_EVENT_COLOUR, 6);
  options.set(OPT_SWITCHBAR_MESSAGE_COLOUR, 16);
  options.set(OPT_SWITCHBAR_HIGHLIGHT_COLOUR, 17);   // outside 1 to 16: the normal colour
  struct Case {
    int activity, colour;
  };
  const std::vector<Case> cases = {{ACTIVITY_NONE, -1}, {ACTIVITY_EVENT, 5},
                                   {ACTIVITY_MESSAGE, 15}, {ACTIVITY_HIGHLIGHT, -1}};
  for (const Case& c : cases) {
    window_rec rec = record(WINDOW_CHANNEL, 0, "#c");
    rec.activity = static_cast<unsigned char>(c.activity);
    EXPECT_EQ(switchbar_activity_colour(&rec), c.colour) << c.activity;
  }
}

namespace {

// The option guard is a member, so its destructor restores the options after TearDown has
// destroyed the switchbar. The bar is placed 780 by 28 at y 500 without a repaint.
class SwitchbarTest : public MdiFixture {
 protected:
  option_guard options;
  void SetUp() override {
    MdiFixture::SetUp();
    options.set(OPT_SHOW_SWITCHBAR, 1);
    options.set(OPT_SWITCHBAR_POSITION, SWITCHBAR_BOTTOM);
    options.set(OPT_SWITCHBAR_SORT, 0);
    options.set(OPT_TOOLBAR_TIPS, 1);
    switchbar_create();
    ASSERT_NE(switchbar_window(), nullptr);
    MoveWindow(switchbar_window(), 0, 500, 780, 28, FALSE);
  }
  void TearDown() override {
    info_tip_hide();
    if (switchbar_window()) DestroyWindow(switchbar_window());
    MdiFixture::TearDown();
  }
  static HWND make(const char* name) { return window_create(name, WINDOW_CHANNEL, 0, 0); }
  // Midpoint of the button in the switchbar's client coordinates: a rect from 0 to 82 gives x 41.
  static POINT centre(HWND window) {
    window_rec* rec = window_find_by_hwnd(window);
    return {(rec->switchbar_rect.left + rec->switchbar_rect.right) / 2,
            (rec->switchbar_rect.top + rec->switchbar_rect.bottom) / 2};
  }
  // Shift is shown as held by setting the key's high bit 0x80 for the click only, then cleared so
  // later input does not see it. The pump runs any close or activation the click posted.
  static void click(POINT p, bool shift) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    switchbar_click(WM_LBUTTONDOWN, p);
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    pump();
  }
};

}  // namespace

TEST_F(SwitchbarTest, ShiftClickClosesOnlyTheActiveWindow) {
  HWND one = make("#one");
  HWND two = make("#two");
  ASSERT_TRUE(one && two);
  switchbar_layout();
  ASSERT_TRUE(window_find_by_hwnd(one)->switchbar_button);
  ASSERT_TRUE(window_find_by_hwnd(two)->switchbar_button);
  EXPECT_EQ(switchbar_window_at(centre(one)), one);
  // Set directly so the first click lands on a button that is not the active window's.
  active_window = two;

  // Shift on another window's button only brings it forward.
  click(centre(one), true);
  EXPECT_TRUE(IsWindow(one));
  EXPECT_EQ(active_window, one);
  // Shift on the active window's button closes it.
  click(centre(one), true);
  EXPECT_FALSE(IsWindow(one));
  EXPECT_TRUE(IsWindow(two));
}

// A mouse move starts the tip timer on the switchbar's own window; a successful KillTimer shows it
// was there. The tip is then shown by sending the timer message directly, and its lifetime and
// leave timers must be on the tip window while the hover timer stays on the switchbar.
TEST_F(SwitchbarTest, HoverAndTipTimersRunOnTheirOwnWindows) {
  HWND one = make("#hover");
  ASSERT_NE(one, nullptr);
  switchbar_layout();
  POINT p = centre(one);
  POINT screen = p;
  ClientToScreen(switchbar_window(), &screen);
  // The real pointer is placed over the button so code reading the cursor position agrees with the
  // sent mouse moves.
  SetCursorPos(screen.x, screen.y);
  SendMessageA(switchbar_window(), WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
  EXPECT_TRUE(KillTimer(switchbar_window(), TIMER_SWITCHBAR_TIP));
  SendMessageA(switchbar_window(), WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y + 1));
  SendMessageA(switchbar_window(), WM_TIMER, TIMER_SWITCHBAR_TIP, 0);
  ASSERT_NE(info_tip_window(), nullptr);
  EXPECT_STREQ(info_tip_text(), "#hover");
  EXPECT_TRUE(KillTimer(info_tip_window(), TIMER_TIP_LIFETIME));
  EXPECT_TRUE(KillTimer(info_tip_window(), TIMER_TIP_LEAVE));
  EXPECT_TRUE(KillTimer(switchbar_window(), TIMER_SWITCHBAR_HOVER));
  // The frame's timers of the same numbers (reconnect, connect, popup menus, title flash)
  // are left alone.
  for (UINT id : {124u, 125u, 126u, 127u}) EXPECT_FALSE(KillTimer(main_window, id)) << id;
}
