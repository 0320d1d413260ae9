// Fonts: the stored values, the keys of every kind of window and of a window's own font, and
// what /font stores and gives the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../commands/talk_fixture.h"
#include "core/window_fixture.h"
#include "ui/fonts.h"

TEST(FontSettings, StoredValues) {
  struct Case {
    const char* stored;
    const char* face;
    int size, weight, charset;
    const char* written;
  };
  const std::vector<Case> cases = {
      {"Courier New,710,0", "Courier New", 10, 700, 0, "Courier New,710,0"},
      {"Arial", "Arial", 12, 400, 1, "Arial,412,1"},
      {"", "FixedSys", 12, 400, 1, "FixedSys,412,1"},
      {"FixedSys,12", "FixedSys", 12, 0, 1, "FixedSys,12,1"},
      {"Tahoma,-5,2", "Tahoma", 12, 400, 2, "Tahoma,412,2"},
      {"Tahoma,x,0", "Tahoma", 12, 400, 0, "Tahoma,412,0"},
      {",9", "FixedSys", 9, 0, 1, "FixedSys,9,1"},
      {"Ms Sans Serif,8", "Ms Sans Serif", 8, 0, 1, "Ms Sans Serif,8,1"},
  };
  for (const Case& c : cases) {
    font_setting font;
    font_setting_parse(c.stored, &font);
    EXPECT_STREQ(font.face, c.face) << c.stored;
    EXPECT_EQ(font.size, c.size) << c.stored;
    EXPECT_EQ(font.weight, c.weight) << c.stored;
    EXPECT_EQ(font.charset, c.charset) << c.stored;
    char text[200];
    font_setting_text(&font, text, sizeof text);
    EXPECT_STREQ(text, c.written) << c.stored;
  }
}

TEST(FontSettings, KeysOfEveryKind) {
  struct Case {
    const char* name;
    int type, subtype;
    const char* kind_key;
    const char* own_key;
  };
  const std::vector<Case> cases = {
      {"Status Window", WINDOW_STATUS, 0, "fstatus", ""},
      {"#varn", WINDOW_CHANNEL, 0, "fchannel", "f#varn"},
      {"Message Window", WINDOW_QUERY, QUERY_PRIVATE, "fmessage", ""},
      {"bob", WINDOW_QUERY, QUERY_PRIVATE, "fquery", "fbob"},
      {"=bob", WINDOW_QUERY, QUERY_CHAT, "fquery", "f_bob"},
      {"Send bob x", WINDOW_DCC, DCC_SEND, "fdccs", ""},
      {"Get bob x", WINDOW_DCC, DCC_GET, "fdccg", ""},
      {"Channels List", WINDOW_CHANNELS_LIST, 0, "flist", ""},
      {"Finger Window", WINDOW_FINGER, 0, "ffinger", ""},
      {"URL List", WINDOW_URL_LIST, 0, "fwwwlist", ""},
      {"Notify List", WINDOW_NOTIFY, 0, "fnotify", ""},
      {"Links List", WINDOW_LINKS, 0, "flinks", ""},
      {"@pad", WINDOW_CUSTOM, 0, "fstatus", ""},
      {"#a[b]\x01", WINDOW_CHANNEL, 0, "fchannel", "f#a[b]_"},
  };
  for (const Case& c : cases) {
    window_rec rec = {};
    str_copy(rec.name, c.name, sizeof rec.name);
    rec.type = static_cast<unsigned char>(c.type);
    rec.subtype = static_cast<unsigned char>(c.subtype);
    EXPECT_STREQ(font_kind_key(&rec), c.kind_key) << c.name;
    char own[300];
    font_own_key(&rec, own, sizeof own);
    EXPECT_STREQ(own, c.own_key) << c.name;
  }
}

namespace {

class FontKeysTest : public IniFixture {};

}  // namespace

TEST_F(FontKeysTest, AWindowsOwnKeyOutranksItsKind) {
  window_rec channel = {};
  str_copy(channel.name, "#varn", sizeof channel.name);
  channel.type = WINDOW_CHANNEL;
  window_rec dcc = {};
  dcc.type = WINDOW_DCC;
  dcc.subtype = DCC_GET;
  char value[100];
  font_value_for(&channel, value, sizeof value);
  EXPECT_STREQ(value, "FixedSys,12");
  font_value_for(&dcc, value, sizeof value);
  EXPECT_STREQ(value, "Ms Sans Serif,8");
  ini_set("fonts", "fchannel", "Arial,410,0");
  font_value_for(&channel, value, sizeof value);
  EXPECT_STREQ(value, "Arial,410,0");
  ini_set("fonts", "f#varn", "Tahoma,714,0");
  ini_set("fonts", "fchannel", "Courier New,409,0");
  font_value_for(&channel, value, sizeof value);
  EXPECT_STREQ(value, "Tahoma,714,0");
}

namespace {

class FontCommandTest : public TalkFixture {};

}  // namespace

TEST_F(FontCommandTest, FontsStoredAndShown) {
  open_channel("#c", {"bob"});
  open_channel("#d", {"bob"});
  EXPECT_EQ(run("/font -s 10 Courier New"), 1);
  EXPECT_EQ(ini_get("fonts", "fstatus"), "Courier New,410,1");
  EXPECT_EQ(eval("$window(Status Window).font $window(Status Window).fontsize"), "Courier New 10");
  EXPECT_EQ(run("/font -b #c 14 \"Times New Roman\""), 1);
  EXPECT_EQ(ini_get("fonts", "f#c"), "Times New Roman,714,1");
  EXPECT_EQ(ini_get("fonts", "fchannel"), "");
  EXPECT_EQ(eval("$window(#c).font $window(#c).fontbold $window(#d).font"),
            "Times New Roman $true FixedSys");
  // The default of the kind: #d follows it, #c keeps its own font.
  EXPECT_EQ(run("/font -d #d 9 Arial"), 1);
  EXPECT_EQ(ini_get("fonts", "fchannel"), "Arial,409,1");
  EXPECT_EQ(ini_get("fonts", "f#d"), "");
  EXPECT_EQ(eval("$window(#c).font $window(#d).font $window(#d).fontsize"), "Times New Roman Arial 9");
  window_rec* c = window_find_by_name("#c");
  ASSERT_NE(c, nullptr);
  EXPECT_GT(c->line_height, 0);
  struct Case {
    const char* line;
    const char* error;
  };
  const std::vector<Case> errors = {
      {"/font #c 0 Arial", "* /font: invalid parameters"},
      {"/font #c 100", "* /font: invalid parameters"},
      {"/font #c big", "* /font: invalid parameters"},
      {"/font #nowhere 10", "* /font: invalid window"},
      {"/font -l 10", "* /font: invalid window"},
  };
  for (const Case& e : errors) {
    window_clear(status, 0, 0);
    run(e.line);
    EXPECT_EQ(last_line(status), e.error) << e.line;
  }
}

// The default face stays a fixed font even where no font of that name is installed.
TEST(FontCreate, TheDefaultFaceIsFixedPitch) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  int height = 0;
  HFONT font = font_create(dc, "FixedSys", 12, FW_NORMAL, DEFAULT_CHARSET, &height);
  ASSERT_NE(font, nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE narrow = {}, wide = {};
  GetTextExtentPoint32A(dc, "iiii", 4, &narrow);
  GetTextExtentPoint32A(dc, "mmmm", 4, &wide);
  EXPECT_EQ(narrow.cx, wide.cx);
  EXPECT_GT(height, 0);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
}

namespace {

// What the font chooser showed when it opened: the face and size boxes, read by a second
// thread while the chooser runs, which then cancels it.
struct chooser_view {
  char face[LF_FACESIZE * 2];
  char size[16];
  int seen;
};

DWORD WINAPI chooser_watch(void* parameter) {
  chooser_view* view = static_cast<chooser_view*>(parameter);
  // The chooser appears as soon as the test thread gets to it; the bound is only there so
  // that a chooser that never comes fails the test instead of hanging it.
  for (int tries = 0; tries < 3000; tries++) {
    HWND dialog = FindWindowA(nullptr, "Varn Font");
    if (dialog && IsWindowVisible(dialog)) {
      GetDlgItemTextA(dialog, 1136, view->face, sizeof view->face);
      GetDlgItemTextA(dialog, 1138, view->size, sizeof view->size);
      view->seen = 1;
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      return 0;
    }
    Sleep(20);
  }
  return 1;
}

// The face a window is really drawn in.
std::string face_in_use(const window_rec* rec) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, rec->font);
  char face[LF_FACESIZE] = "";
  GetTextFaceA(dc, sizeof face, face);
  SelectObject(dc, old);
  DeleteDC(dc);
  return face;
}

chooser_view chooser_opened_for(window_rec* rec) {
  chooser_view view = {};
  HANDLE watcher = CreateThread(nullptr, 0, chooser_watch, &view, 0, nullptr);
  EXPECT_NE(watcher, nullptr);
  EXPECT_EQ(font_choose(main_window, rec), 0);
  WaitForSingleObject(watcher, INFINITE);
  CloseHandle(watcher);
  return view;
}

}  // namespace

TEST_F(FontCommandTest, TheChooserOpensOnTheFontTheWindowIsDrawnIn) {
  window_rec* channel = open_channel("#c", {"bob"});
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(run("/font #c 10 Courier New"), 1);
  struct Case {
    window_rec* rec;
    const char* size;
  };
  // The Status window keeps the stored "FixedSys", which need not exist by that name: the
  // chooser shows the face that was made in its place.
  for (const Case& c : {Case{window_find_by_hwnd(status), "12"}, Case{channel, "10"}}) {
    ASSERT_NE(c.rec, nullptr);
    ASSERT_NE(c.rec->font, nullptr) << c.rec->name;
    std::string expected = face_in_use(c.rec);
    ASSERT_FALSE(expected.empty());
    chooser_view view = chooser_opened_for(c.rec);
    ASSERT_TRUE(view.seen) << c.rec->name;
    EXPECT_STREQ(view.face, expected.c_str()) << c.rec->name;
    EXPECT_STREQ(view.size, c.size) << c.rec->name;
  }
}

// The chooser hooks are in the program's export table by their plain names.
TEST(FontChooserHooks, AreExportedByName) {
  HMODULE program = GetModuleHandleA(nullptr);
  EXPECT_NE(GetProcAddress(program, "FontHook"), nullptr);
  EXPECT_NE(GetProcAddress(program, "ColorHook"), nullptr);
}
