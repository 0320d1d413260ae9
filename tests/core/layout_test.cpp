// Window positions: [windows] values, keys, the first rectangle of a window, and the
// layout of the controls inside a child window.
#include <gtest/gtest.h>

#include <string>

#include "core/layout.h"
#include "core/settings.h"
#include "core/window_rec.h"
#include "ui/window.h"
#include "window_fixture.h"

namespace {

// Compares all seven fields; label names the case in a failure message, so a loop over cases shows
// which text failed.
void expect_placement(const window_placement& p, int left, int width, int top, int height, int state,
                      int mdi, int ontop, const char* label) {
  EXPECT_EQ(p.left, left) << label;
  EXPECT_EQ(p.width, width) << label;
  EXPECT_EQ(p.top, top) << label;
  EXPECT_EQ(p.height, height) << label;
  EXPECT_EQ(p.state, state) << label;
  EXPECT_EQ(p.mdi_child, mdi) << label;
  EXPECT_EQ(p.ontop, ontop) << label;
}

}  // namespace

// Field order in the text is left, width, top, height, state, mdi_child, ontop. Unparsed fields
// keep the defaults, which are all zero except mdi_child = 1. A null text reads like an empty one.
// A non-number such as "x" reads as 0 while the fields after it are still read.
TEST(WindowPlacementTest, ParsesSevenNumbers) {
  struct Case {
    const char* text;
    int v[7];
  } cases[] = {
      {"10,300,20,200,0,1,0", {10, 300, 20, 200, 0, 1, 0}},
      {"-1,640,-1,480,2,0,1", {-1, 640, -1, 480, 2, 0, 1}},
      {"", {0, 0, 0, 0, 0, 1, 0}},
      {"5,6", {5, 6, 0, 0, 0, 1, 0}},            // missing numbers keep the defaults
      {" 7, 8 ,9,10,1,1,1", {7, 8, 9, 10, 1, 1, 1}},
      {"x,100,y,50,0,1,0", {0, 100, 0, 50, 0, 1, 0}},
      {nullptr, {0, 0, 0, 0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    window_placement p;
    window_placement_parse(c.text, &p);
    expect_placement(p, c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5], c.v[6],
                     c.text ? c.text : "(null)");
  }
}

TEST(WindowPlacementTest, FormatReadsBack) {
  // The format writes the fields in the same order as the parse reads them, so parsing
  // "-1,512,33,384,2,0,1" gives back every value, negatives included.
  window_placement p = {-1, 512, 33, 384, 2, 0, 1};
  char text[100];
  window_placement_format(&p, text, sizeof text);
  EXPECT_STREQ(text, "-1,512,33,384,2,0,1");
  window_placement q;
  window_placement_parse(text, &q);
  expect_placement(q, -1, 512, 33, 384, 2, 0, 1, text);
}

// The clamp caps left at area.right - 10 and top at area.bottom - 10, and leaves -1 alone.
// Example: left 5000 in the area 1920..3840 becomes 3840 - 10 = 3830, and top 2000 becomes 1040 -
// 10 = 1030.
TEST(WindowPlacementTest, ClampKeepsTenPixelsInside) {
  struct Case {
    RECT area;
    int left, top, want_left, want_top;
  } cases[] = {
      {{0, 0, 800, 600}, 5000, 20, 790, 20},     // beyond the right edge
      {{0, 0, 800, 600}, 20, 900, 20, 590},      // below the bottom
      {{0, 0, 800, 600}, 790, 590, 790, 590},    // exactly at the limit
      {{0, 0, 800, 600}, -1, -1, -1, -1},        // system default stays
      {{1920, 0, 3840, 1040}, 5000, 2000, 3830, 1030},   // second monitor's work area
  };
  for (const Case& c : cases) {
    window_placement p = {c.left, 100, c.top, 100, 0, 1, 0};
    window_placement_clamp(&p, &c.area);
    EXPECT_EQ(p.left, c.want_left);
    EXPECT_EQ(p.top, c.want_top);
  }
}

// The output RECT carries width and height in right and bottom, not edges. A -1 position gives
// CW_USEDEFAULT for x and y but keeps the saved size. Left 5000 is clamped to 790. A zero width
// makes all four values CW_USEDEFAULT.
TEST(WindowPlacementTest, InitialRectangle) {
  RECT area = {0, 0, 800, 600};
  struct Case {
    const char* stored;
    int x, y, cx, cy;
  } cases[] = {
      {WINDOW_PLACEMENT_DEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT},
      {"30,400,40,300,0,1,0", 30, 40, 400, 300},
      {"-1,400,-1,300,0,1,0", CW_USEDEFAULT, CW_USEDEFAULT, 400, 300},   // saved size only
      {"5000,400,40,300,0,1,0", 790, 40, 400, 300},
      {"30,0,40,300,0,1,0", CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT},
  };
  for (const Case& c : cases) {
    window_placement p;
    window_placement_parse(c.stored, &p);
    RECT g;
    window_initial_rect_from(&p, &area, &g);
    EXPECT_EQ(g.left, c.x) << c.stored;
    EXPECT_EQ(g.top, c.y) << c.stored;
    EXPECT_EQ(g.right, c.cx) << c.stored;
    EXPECT_EQ(g.bottom, c.cy) << c.stored;
  }
}

// ---------------------------------------------------------------- keys

using WindowKeyTest = RecordFixture;

// A channel or query uses its own name as the key only when placement_saved is set; otherwise it
// uses its kind's key. "[" and "=" in a name become "_". The names "main", "Status", "scripts" and
// "WDCHANNEL" (matched regardless of case) fall back to the kind's key, but "mainly" does not.
// Only channels and queries have a default key, and every query subtype shares "wdquery".
TEST_F(WindowKeyTest, KeysByKind) {
  struct Case {
    int type, subtype;
    const char* name;
    int saved;
    const char* key;
    const char* default_key;
  } cases[] = {
      {WINDOW_STATUS, 0, "Status Window", 0, "status", nullptr},
      {WINDOW_CHANNEL, 0, "#chan", 0, "wchannel", "wdchannel"},
      {WINDOW_CHANNEL, 0, "#chan", 1, "#chan", "wdchannel"},
      {WINDOW_CHANNEL, 0, "[#x=y", 1, "_#x_y", "wdchannel"},
      {WINDOW_QUERY, QUERY_PRIVATE, "Nick", 0, "wquery", "wdquery"},
      {WINDOW_QUERY, QUERY_PRIVATE, "Nick", 1, "Nick", "wdquery"},
      {WINDOW_QUERY, QUERY_PRIVATE, "Message Window", 1, "wmessage", nullptr},
      // Nicks that make the keys of the frame, of kinds and of dialogs have no key of their own.
      {WINDOW_QUERY, QUERY_PRIVATE, "main", 1, "wquery", "wdquery"},
      {WINDOW_QUERY, QUERY_PRIVATE, "Status", 1, "wquery", "wdquery"},
      {WINDOW_QUERY, QUERY_PRIVATE, "scripts", 1, "wquery", "wdquery"},
      {WINDOW_QUERY, QUERY_PRIVATE, "WDCHANNEL", 1, "wquery", "wdquery"},
      {WINDOW_QUERY, QUERY_PRIVATE, "mainly", 1, "mainly", "wdquery"},
      {WINDOW_QUERY, QUERY_CHAT, "Nick", 0, "wchat", "wdquery"},
      {WINDOW_QUERY, QUERY_FSERV, "Nick", 0, "wserv", "wdquery"},
      {WINDOW_DCC, DCC_SEND, "Send", 0, "wdccs", nullptr},
      {WINDOW_DCC, DCC_GET, "Get", 0, "wdccg", nullptr},
      {WINDOW_CHANNELS_LIST, 0, "Channels List", 0, "wlist", nullptr},
      {WINDOW_FINGER, 0, "Finger", 0, "wfinger", nullptr},
      {WINDOW_URL_LIST, 0, "URL List", 0, "wwwwlist", nullptr},
      {WINDOW_NOTIFY, 0, "Notify List", 0, "wnotify", nullptr},
      {WINDOW_LINKS, 0, "Links List", 0, "wlinks", nullptr},
      {WINDOW_CUSTOM, 0, "@pic", 0, "@pic", nullptr},
  };
  // One record is reused for every case; each case sets its type, subtype, flag and name before
  // reading the keys.
  window_rec* rec = window_rec_new(0);
  for (const Case& c : cases) {
    rec->type = static_cast<unsigned char>(c.type);
    rec->subtype = static_cast<unsigned char>(c.subtype);
    rec->placement_saved = c.saved;
    window_name_set(rec, c.name);
    EXPECT_STREQ(window_pos_key(rec), c.key) << c.name;
    const char* d = window_pos_default_key(rec);
    if (c.default_key) {
      EXPECT_STREQ(d, c.default_key) << c.name;
    } else {
      EXPECT_EQ(d, nullptr) << c.name;
    }
  }
  window_rec_free(rec);
}

// Read order is the window's own key, then its kind's default key, then its kind key. Only finding
// the own key sets placement_saved to 1.
TEST_F(WindowKeyTest, NewWindowReadsOwnThenDefaultThenKind) {
  window_rec* rec = window_rec_new(0);
  rec->type = WINDOW_CHANNEL;
  window_name_set(rec, "#mine");
  EXPECT_STREQ(window_pos_read_key(rec), "wchannel");
  EXPECT_EQ(rec->placement_saved, 0);
  ini_set("windows", "wdchannel", "1,2,3,4,0,1,0");
  EXPECT_STREQ(window_pos_read_key(rec), "wdchannel");
  ini_set("windows", "#mine", "1,2,3,4,0,1,0");
  EXPECT_STREQ(window_pos_read_key(rec), "#mine");
  EXPECT_EQ(rec->placement_saved, 1);
  rec->type = WINDOW_QUERY;
  rec->subtype = QUERY_CHAT;
  // "#mine" is still stored, yet a chat query reads "wchat", and "wdquery" once that default
  // exists.
  rec->placement_saved = 0;
  EXPECT_STREQ(window_pos_read_key(rec), "wchat");
  ini_set("windows", "wdquery", "1,2,3,4,0,1,0");
  EXPECT_STREQ(window_pos_read_key(rec), "wdquery");
  window_rec_free(rec);
}

// A missing key returns 0 and fills the same defaults as an empty text; a stored key returns 1.
TEST_F(WindowKeyTest, MissingKeyReadsAsTheDefault) {
  window_placement p;
  EXPECT_EQ(window_placement_read("nothing", &p), 0);
  expect_placement(p, 0, 0, 0, 0, 0, 1, 0, "missing");
  ini_set("windows", "wquery", "11,222,33,144,2,1,0");
  EXPECT_EQ(window_placement_read("wquery", &p), 1);
  expect_placement(p, 11, 222, 33, 144, 2, 1, 0, "stored");
}

// ---------------------------------------------------------------- layout

TEST(WindowLayoutTest, TextAreaEditboxScrollBarAndNickList) {
  window_rec rec = {};
  rec.type = WINDOW_CHANNEL;
  rec.editbox = reinterpret_cast<HWND>(1);
  rec.scrollbar = reinterpret_cast<HWND>(2);
  rec.listbox = reinterpret_cast<HWND>(3);
  rec.line_height = 16;
  rec.editbox_margin = 3;
  rec.nicklist_width = 120;
  rec.nicklist_shown = 1;
  // The third argument is the scrollbar width, 16 here. The editbox height is editbox_lines *
  // line_height + 2 * editbox_margin: 1*16 + 6 = 22, so the text ends at 400 - 22 = 378; with two
  // lines it is 38, ending at 362. With the nick list on the right, the list takes 480..600, the
  // scrollbar 464..480 and the text 0..464.
  RECT client = {0, 0, 600, 400};
  struct Case {
    int side;
    int editbox_lines;
    RECT text, scrollbar, editbox, listbox;
    int shown;
  } cases[] = {
      {NICKLIST_RIGHT, 1, {0, 0, 464, 378}, {464, 0, 480, 378}, {0, 378, 600, 400}, {480, 0, 600, 378}, 1},
      {NICKLIST_LEFT, 1, {120, 0, 584, 378}, {584, 0, 600, 378}, {0, 378, 600, 400}, {0, 0, 120, 378}, 1},
      {NICKLIST_OFF, 1, {0, 0, 584, 378}, {584, 0, 600, 378}, {0, 378, 600, 400}, {0, 0, 0, 0}, 0},
      {NICKLIST_RIGHT, 2, {0, 0, 464, 362}, {464, 0, 480, 362}, {0, 362, 600, 400}, {480, 0, 600, 362}, 1},
  };
  for (const Case& c : cases) {
    rec.nicklist_side = static_cast<unsigned char>(c.side);
    rec.editbox_lines = c.editbox_lines;
    window_layout_rects r;
    window_layout_compute(&rec, &client, 16, &r);
    auto same = [](const RECT& a, const RECT& b) {
      return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    EXPECT_TRUE(same(r.text, c.text)) << c.side << " text " << r.text.left << "," << r.text.right << "," << r.text.bottom;
    EXPECT_TRUE(same(r.scrollbar, c.scrollbar)) << c.side;
    EXPECT_TRUE(same(r.editbox, c.editbox)) << c.side;
    EXPECT_EQ(r.listbox_shown, c.shown);
    if (c.shown) {
      EXPECT_TRUE(same(r.listbox, c.listbox)) << c.side;
    }
  }
  // The loop left editbox_lines at 2, so the height is 2*16 + 2*3 = 38.
  EXPECT_EQ(window_editbox_height(&rec), 2 * 16 + 6);
}

// List windows have no editbox or scrollbar here, and the list fills the whole 300x200 client area
// whatever the type.
TEST(WindowLayoutTest, ListWindowsGiveTheListTheWholeArea) {
  window_rec rec = {};
  rec.listbox = reinterpret_cast<HWND>(3);
  RECT client = {0, 0, 300, 200};
  for (int type : {WINDOW_CHANNELS_LIST, WINDOW_FINGER, WINDOW_URL_LIST, WINDOW_NOTIFY, WINDOW_LINKS}) {
    rec.type = static_cast<unsigned char>(type);
    window_layout_rects r;
    window_layout_compute(&rec, &client, 16, &r);
    EXPECT_EQ(r.listbox_shown, 1);
    EXPECT_EQ(r.listbox.right, 300);
    EXPECT_EQ(r.listbox.bottom, 200);
  }
}

// A 5x10 client area is smaller than both the 22-pixel editbox and the 120-pixel nick list; the
// computed rectangles must still not invert or reach negative coordinates.
TEST(WindowLayoutTest, TinyWindowGivesNoNegativeSizes) {
  window_rec rec = {};
  rec.type = WINDOW_CHANNEL;
  rec.editbox = reinterpret_cast<HWND>(1);
  rec.scrollbar = reinterpret_cast<HWND>(2);
  rec.listbox = reinterpret_cast<HWND>(3);
  rec.line_height = 16;
  rec.nicklist_width = 120;
  rec.nicklist_shown = 1;
  RECT client = {0, 0, 10, 5};
  window_layout_rects r;
  window_layout_compute(&rec, &client, 16, &r);
  EXPECT_GE(r.text.right, r.text.left);
  EXPECT_GE(r.text.bottom, r.text.top);
  EXPECT_GE(r.editbox.top, 0);
  EXPECT_GE(r.scrollbar.left, 0);
}

// ---------------------------------------------------------------- saving and reading

using WindowPosTest = MdiFixture;

// Saved text order is left, width, top, height, so MoveWindow(40, 30, 420, 260) is stored as
// "40,420,30,260". Saving the size only writes -1 positions. Reading that back restores the
// 420x260 size but keeps the current position 100,90, which the next save to "wdchannel" then
// records.
TEST_F(WindowPosTest, RememberSaveAndReadBack) {
  HWND chan = window_create("#pos", WINDOW_CHANNEL, 0, 0);
  ASSERT_NE(chan, nullptr);
  MoveWindow(chan, 40, 30, 420, 260, TRUE);
  SendMessageA(chan, WM_SYSCOMMAND, 157, 0);   // Re&member
  EXPECT_EQ(ini_get("windows", "#pos"), "40,420,30,260,0,1,0");
  EXPECT_EQ(window_find_by_hwnd(chan)->placement_saved, 1);

  window_pos_save(chan, 0, 2);   // size only
  EXPECT_EQ(ini_get("windows", "#pos"), "-1,420,-1,260,0,1,0");
  MoveWindow(chan, 100, 90, 200, 150, TRUE);
  window_pos_read(chan, "#pos");
  RECT r;
  GetWindowRect(chan, &r);
  EXPECT_EQ(r.right - r.left, 420);
  EXPECT_EQ(r.bottom - r.top, 260);

  window_pos_save(chan, 0, 1);   // as the default of channels
  EXPECT_EQ(ini_get("windows", "wdchannel"), "100,420,90,260,0,1,0");
  SendMessageA(chan, WM_SYSCOMMAND, 150, 0);   // &Forget
  EXPECT_EQ(ini_get("windows", "#pos"), "");
  EXPECT_EQ(window_find_by_hwnd(chan)->placement_saved, 0);
  SendMessageA(chan, WM_SYSCOMMAND, 191, 0);   // Fo&rget default
  EXPECT_EQ(ini_get("windows", "wdchannel"), "");
}

// A stored state of 2 opens the window maximised.
TEST_F(WindowPosTest, StoredStateTwoOpensMaximised) {
  ini_set("windows", "wquery", "20,300,20,200,2,1,0");
  HWND query = window_create("Someone", WINDOW_QUERY, QUERY_PRIVATE, 0);
  ASSERT_NE(query, nullptr);
  EXPECT_TRUE(IsZoomed(query));
}

// The stored left edge of 5000 is pulled in to 10 pixels inside the MDI client area while the
// 200-pixel width is kept. MapWindowPoints turns the screen rectangle into client coordinates for
// the comparison.
TEST_F(WindowPosTest, StoredPositionBeyondTheEdgeIsPulledIn) {
  ini_set("windows", "wfinger", "5000,200,20,150,0,1,0");
  HWND finger = window_create("Finger Window", WINDOW_FINGER, 0, 0);
  ASSERT_NE(finger, nullptr);
  RECT client, r;
  GetClientRect(mdi_client, &client);
  GetWindowRect(finger, &r);
  MapWindowPoints(nullptr, mdi_client, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, client.right - 10);
  EXPECT_EQ(r.right - r.left, 200);
}

// A window with no key of its own and no stored kind key writes nothing when it closes. Once
// "wchannel" exists, a window that read its placement from it writes its final placement back to
// that key.
TEST_F(WindowPosTest, ClosingSavesOnlyARememberedPlacement) {
  HWND a = window_create("#unsaved", WINDOW_CHANNEL, 0, 0);
  SendMessageA(a, WM_CLOSE, 0, 0);
  EXPECT_EQ(ini_get("windows", "wchannel"), "");
  ini_set("windows", "wchannel", "1,300,1,200,0,1,0");
  HWND b = window_create("#kind", WINDOW_CHANNEL, 0, 0);
  MoveWindow(b, 12, 14, 310, 210, TRUE);
  SendMessageA(b, WM_CLOSE, 0, 0);
  EXPECT_EQ(ini_get("windows", "wchannel"), "12,310,14,210,0,1,0");
}

// The per-monitor area needs all three: at least two monitors, the monitor functions present and
// the option on. Any one missing gives 0.
TEST(MonitorAreasTest, EachMonitorsOwnAreaOnlyWithDualMonitorSupport) {
  const struct {
    int monitors, functions, option, per_monitor;
  } cases[] = {
      {2, 1, 1, 1}, {3, 1, 1, 1},
      {2, 1, 0, 0},   // support off: the primary desktop's area
      {1, 1, 1, 0}, {0, 1, 1, 0}, {2, 0, 1, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(monitor_areas_per_monitor(c.monitors, c.functions, c.option), c.per_monitor)
        << c.monitors << " " << c.functions << " " << c.option;
}

// For channels and private or chat queries while the option is on, the editbox drops
// ES_AUTOHSCROLL so it wraps, gets two lines, sets bit 0 of editbox_options, and is exactly
// window_editbox_height tall. File-server queries and the status window stay single-line.
TEST_F(WindowPosTest, ChatWindowsGetATwoLineWrappingEditboxWhileTheOptionIsOn) {
  const struct {
    const char* name;
    int type, subtype, option, multi;
  } cases[] = {
      {"#multi", WINDOW_CHANNEL, 0, 1, 1},
      {"Someone", WINDOW_QUERY, QUERY_PRIVATE, 1, 1},
      {"=Partner", WINDOW_QUERY, QUERY_CHAT, 1, 1},
      {"Serve Partner", WINDOW_QUERY, QUERY_FSERV, 1, 0},   // a file server is no chat
      {"Status Window", WINDOW_STATUS, 0, 1, 0},
      {"#single", WINDOW_CHANNEL, 0, 0, 0},
      {"Other", WINDOW_QUERY, QUERY_PRIVATE, 0, 0},
  };
  // The option is global, so it is saved here and restored after the loop for the tests that
  // follow.
  int saved = option_get(OPT_MULTILINE_EDITBOX);
  for (const auto& c : cases) {
    option_set(OPT_MULTILINE_EDITBOX, c.option);
    HWND window = window_create(c.name, c.type, c.subtype, 0);
    ASSERT_NE(window, nullptr) << c.name;
    window_rec* rec = window_find_by_hwnd(window);
    ASSERT_NE(rec->editbox, nullptr) << c.name;
    LONG style = GetWindowLongA(rec->editbox, GWL_STYLE);
    EXPECT_EQ((style & ES_AUTOHSCROLL) == 0, c.multi != 0) << c.name;
    EXPECT_EQ(rec->editbox_lines == 2, c.multi != 0) << c.name;
    EXPECT_EQ(rec->editbox_options & 1, c.multi) << c.name;
    RECT box;
    GetWindowRect(rec->editbox, &box);
    EXPECT_EQ(box.bottom - box.top, window_editbox_height(rec)) << c.name;
  }
  option_set(OPT_MULTILINE_EDITBOX, saved);
}
