// Window backgrounds: fitting, the six styles drawn, the stored values and keys, and a
// window's own picture against the default of its kind.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_fixture.h"
#include "ui/background.h"
#include "ui/colours.h"
#include "ui/picture_files.h"
#include "ui/popup_menu.h"

using namespace picture_files;

namespace {

const COLORREF RED = RGB(255, 0, 0), GREEN = RGB(0, 255, 0), BLUE = RGB(0, 0, 255);

// A 10x10 picture, red on the left and green on the right.
HBITMAP halves_bitmap() {
  surface picture(10, 10);
  RECT left = {0, 0, 5, 10}, right = {5, 0, 10, 10};
  HBRUSH red = CreateSolidBrush(RED), green = CreateSolidBrush(GREEN);
  FillRect(picture.dc, &left, red);
  FillRect(picture.dc, &right, green);
  DeleteObject(red);
  DeleteObject(green);
  HDC screen = GetDC(nullptr);
  HBITMAP copy = CreateCompatibleBitmap(screen, 10, 10);
  ReleaseDC(nullptr, screen);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, copy);
  BitBlt(dc, 0, 0, 10, 10, picture.dc, 0, 0, SRCCOPY);
  SelectObject(dc, old);
  DeleteDC(dc);
  return copy;
}

}  // namespace

TEST(BackgroundFit, AspectIsKeptWhileGrowingOrShrinking) {
  struct Case {
    int width, height, target_w, target_h, w, h;
  };
  const std::vector<Case> cases = {
      {200, 100, 100, 100, 100, 50},   // shrinks by the ratio
      {50, 50, 100, 80, 80, 80},       // grows until one side reaches the target
      {10, 20, 100, 100, 50, 100},
      {30, 0, 60, 60, 60, 30},         // no height: ratio 1
      {1, 100, 50, 50, 1, 50},         // the ratio is at least 0.1; too thin: cut
  };
  for (const Case& c : cases) {
    int w, h;
    background_fit_aspect(c.width, c.height, c.target_w, c.target_h, &w, &h);
    EXPECT_NEAR(w, c.w, 1) << c.width << "x" << c.height;
    EXPECT_NEAR(h, c.h, 1) << c.width << "x" << c.height;
  }
}

TEST(BackgroundStyles, EachStyleDrawsWhereItShould) {
  HBITMAP picture = halves_bitmap();
  struct Case {
    int style;
    int width, height;
    std::vector<std::pair<POINT, COLORREF>> pixels;
  };
  const std::vector<Case> cases = {
      {BACKGROUND_CENTER, 100, 50, {{{47, 25}, RED}, {{52, 25}, GREEN}, {{0, 0}, BLUE}}},
      {BACKGROUND_FILL, 100, 50, {{{0, 0}, RED}, {{30, 40}, RED}, {{99, 49}, GREEN}}},
      {BACKGROUND_NORMAL, 100, 50, {{{0, 0}, RED}, {{7, 9}, GREEN}, {{50, 25}, BLUE}}},
      {BACKGROUND_STRETCH, 100, 50, {{{30, 25}, RED}, {{70, 25}, GREEN}, {{10, 25}, BLUE}}},
      {BACKGROUND_TILE, 100, 50, {{{12, 3}, RED}, {{17, 43}, GREEN}, {{99, 49}, GREEN}}},
      // Photo: a box 120 high at the top right corner.
      {BACKGROUND_PHOTO, 300, 200, {{{190, 10}, RED}, {{290, 110}, GREEN}, {{10, 10}, BLUE},
                                    {{250, 150}, BLUE}}},
      // ... at the left edge when the window is narrower than the picture.
      {BACKGROUND_PHOTO, 100, 200, {{{10, 10}, RED}, {{99, 10}, GREEN}, {{10, 150}, BLUE}}},
  };
  for (const Case& c : cases) {
    surface area(c.width, c.height);
    background_draw_style(area.dc, c.width, c.height, picture, 10, 10, c.style, BLUE);
    for (const auto& [point, colour] : c.pixels)
      EXPECT_EQ(area.at(point.x, point.y), colour)
          << "style " << c.style << " at " << point.x << "," << point.y;
  }
  DeleteObject(picture);
}

TEST(BackgroundValues, PathAndStyleAreSplitAtTheLastComma) {
  char saved[MAX_PATH];
  str_copy(saved, program_folder, sizeof saved);
  str_copy(program_folder, "C:\\varn\\", sizeof program_folder);
  struct Case {
    const char* value;
    int max_style;
    const char* path;
    int style;
  };
  const std::vector<Case> cases = {
      {"sky.bmp,3", BACKGROUND_PHOTO, "C:\\varn\\sky.bmp", 3},
      {"D:\\pics\\sea.png,5", BACKGROUND_PHOTO, "D:\\pics\\sea.png", 5},
      {"sky.bmp,7", BACKGROUND_PHOTO, "C:\\varn\\sky.bmp", 0},   // out of range
      {"sky.bmp,5", BACKGROUND_TILE, "C:\\varn\\sky.bmp", 0},    // the main area has no Photo
      {"a,b.bmp", BACKGROUND_PHOTO, "C:\\varn\\a,b.bmp", 0},     // a comma in the name
      {"a,b.bmp,4", BACKGROUND_PHOTO, "C:\\varn\\a,b.bmp", 4},
      {"sky.bmp", BACKGROUND_PHOTO, "C:\\varn\\sky.bmp", 0},
      {"", BACKGROUND_PHOTO, "", 0},
  };
  for (const Case& c : cases) {
    char path[MAX_PATH];
    int style = -1;
    background_value_parse(c.value, c.max_style, path, sizeof path, &style);
    EXPECT_STREQ(path, c.path) << c.value;
    EXPECT_EQ(style, c.style) << c.value;
  }
  char value[TEXT_MAX];
  background_value_make("C:\\VARN\\pics\\sky.bmp", 2, value, sizeof value);
  EXPECT_STREQ(value, "pics\\sky.bmp,2");
  background_value_make("D:\\sea.png", 4, value, sizeof value);
  EXPECT_STREQ(value, "D:\\sea.png,4");
  str_copy(program_folder, saved, sizeof program_folder);
}

TEST(BackgroundValues, KeysOfTheWindowKinds) {
  struct Case {
    int type, subtype;
    const char* name;
    const char* own;
    const char* kind;
  };
  const std::vector<Case> cases = {
      {WINDOW_STATUS, 0, "Status Window", "status", nullptr},
      {WINDOW_CHANNEL, 0, "#sky", "#sky", "wchannel"},
      {WINDOW_QUERY, QUERY_PRIVATE, "nick", "nick", "wquery"},
      {WINDOW_QUERY, QUERY_PRIVATE, "Message Window", "wmessage", nullptr},
      {WINDOW_QUERY, QUERY_CHAT, "=nick", "_nick", "wchat"},   // "=" cannot stand in a key
      {WINDOW_QUERY, QUERY_FSERV, "fserv nick", "nick", "wserv"},   // after the first blank
      {WINDOW_FINGER, 0, "Finger Window", "wfinger", nullptr},
      {WINDOW_CUSTOM, 0, "@pic", "@pic", nullptr},
      {WINDOW_CHANNEL, 0, "[a]=b", "_a]_b", "wchannel"},   // made safe as a key
      {WINDOW_NOTIFY, 0, "Notify", "", nullptr},
      // A nick that makes a shared key has no key of its own.
      {WINDOW_QUERY, QUERY_PRIVATE, "Status", "", "wquery"},
      {WINDOW_QUERY, QUERY_PRIVATE, "wchannel", "", "wquery"},
      {WINDOW_QUERY, QUERY_CHAT, "Chat toolbar", "", "wchat"},
      {WINDOW_CUSTOM, 0, "@mdi", "", nullptr},
  };
  for (const Case& c : cases) {
    window_rec rec = {};
    rec.type = static_cast<unsigned char>(c.type);
    rec.subtype = static_cast<unsigned char>(c.subtype);
    str_copy(rec.name, c.name, sizeof rec.name);
    char key[WINDOW_NAME_SIZE];
    background_own_key(&rec, key, sizeof key);
    EXPECT_STREQ(key, c.own) << c.name;
    const char* kind = background_default_key(&rec);
    if (c.kind) {
      EXPECT_STREQ(kind, c.kind) << c.name;
    } else {
      EXPECT_EQ(kind, nullptr) << c.name;
    }
  }
}

namespace {

class BackgroundWindowTest : public MdiFixture {
 protected:
  std::string red, green;
  void SetUp() override {
    MdiFixture::SetUp();
    red = temp_file("red.bmp", bmp_halves(8, 8, RED, RED));
    green = temp_file("green.bmp", bmp_halves(8, 8, GREEN, GREEN));
  }
  void TearDown() override {
    DeleteFileA(red.c_str());
    DeleteFileA(green.c_str());
    MdiFixture::TearDown();
  }
  window_rec* make(const char* name) {
    HWND window = window_create(name, WINDOW_CHANNEL, 0, 0);
    EXPECT_NE(window, nullptr);
    return window_find_by_hwnd(window);
  }
  // The colour the middle of the window's text area background shows.
  static COLORREF shown(window_rec* rec) {
    surface area(20, 20);
    if (!background_text_area_draw(rec, area.dc, 20, 20)) return CLR_INVALID;
    return area.at(10, 10);
  }
};

}  // namespace

TEST_F(BackgroundWindowTest, OwnPictureDefaultOfTheKindAndNone) {
  window_rec* sky = make("#sky");
  ASSERT_NE(sky, nullptr);
  EXPECT_EQ(shown(sky), CLR_INVALID);

  // A picture of its own, stored under its name with its style.
  ASSERT_EQ(background_window_apply(sky, red.c_str(), BACKGROUND_FILL, 0), 1);
  EXPECT_EQ(ini_get("background", "#sky"), red + ",1");
  EXPECT_EQ(sky->background_kind, BACKGROUND_FROM_OWN);
  EXPECT_EQ(shown(sky), RED);
  // A style alone changes the style.
  background_set_style(sky->hwnd, BACKGROUND_TILE);
  EXPECT_EQ(ini_get("background", "#sky"), red + ",4");
  // A file that cannot be loaded keeps the picture there is.
  EXPECT_EQ(background_window_apply(sky, (red + ".missing.bmp").c_str(), -1, 0), 0);
  EXPECT_EQ(shown(sky), RED);

  // The default of the kind: stored under "wchannel"; a new channel window takes it.
  ini_set("background", "wchannel", (green + ",7").c_str());
  window_rec* sea = make("#sea");
  ASSERT_NE(sea, nullptr);
  EXPECT_EQ(sea->background_kind, BACKGROUND_FROM_DEFAULT);
  EXPECT_EQ(sea->background_style, BACKGROUND_CENTER);   // a stored 7 reads as 0
  EXPECT_EQ(shown(sea), GREEN);

  // "None" removes the window's own key and its picture: the default of the kind takes its
  // place, and the other windows keep it. "None" again takes the default away from it.
  background_clear(sky->hwnd);
  EXPECT_EQ(ini_get("background", "#sky"), "");
  EXPECT_EQ(shown(sky), GREEN);
  EXPECT_EQ(shown(sea), GREEN);
  background_clear(sky->hwnd);
  EXPECT_EQ(shown(sky), CLR_INVALID);
  EXPECT_EQ(shown(sea), GREEN);
  EXPECT_EQ(ini_get("background", "wchannel"), green + ",7");

  // "Default": the window's picture becomes the kind's default; windows showing the default
  // take it, a window with its own picture keeps it.
  window_rec* own = make("#own");
  ASSERT_NE(own, nullptr);
  ASSERT_EQ(background_window_apply(own, green.c_str(), BACKGROUND_FILL, 0), 1);
  ASSERT_EQ(background_window_apply(sky, red.c_str(), BACKGROUND_STRETCH, 1), 1);
  EXPECT_EQ(ini_get("background", "wchannel"), red + ",3");
  EXPECT_EQ(ini_get("background", "#sky"), "");
  EXPECT_EQ(shown(sea), RED);
  EXPECT_EQ(shown(own), GREEN);

  // Removing the default leaves the windows that showed it plain.
  background_default_remove(sky);
  EXPECT_EQ(ini_get("background", "wchannel"), "");
  EXPECT_EQ(shown(sea), CLR_INVALID);
  EXPECT_EQ(shown(own), GREEN);
}

TEST_F(BackgroundWindowTest, MainAreaTakesStylesUpToTile) {
  ASSERT_EQ(background_main_is_set(), 0);
  EXPECT_EQ(background_main_apply(red.c_str(), BACKGROUND_TILE), 1);
  EXPECT_EQ(background_main_is_set(), 1);
  EXPECT_EQ(ini_get("background", "@mdi"), red + ",4");
  EXPECT_EQ(background_main_apply(green.c_str(), BACKGROUND_PHOTO), 1);
  EXPECT_EQ(ini_get("background", "@mdi"), green + ",4");   // no Photo for the main area
  background_main_clear();
  EXPECT_EQ(background_main_is_set(), 0);
  EXPECT_EQ(ini_get("background", "@mdi"), "");
  ini_set("background", "@mdi", (red + ",2").c_str());
  background_load_main();
  EXPECT_EQ(background_main_is_set(), 1);
  background_main_free();
  EXPECT_EQ(background_main_is_set(), 0);
}

// The main-area popup: its items, the style in use ticked, and what a choice does.
TEST_F(BackgroundWindowTest, MainAreaMenuChoosesThePictureStyle) {
  auto labels_and_checks = [] {
    HMENU menu = popup_menu_main_area_build();
    std::string out;
    for (int i = 0; i < GetMenuItemCount(menu); i++) {
      char text[64] = "";
      GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
      out += (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED) ? "*" : "";
      out += text[0] ? text : "-";
      out += "|";
    }
    DestroyMenu(menu);
    return out;
  };
  EXPECT_EQ(labels_and_checks(),
            "&Select...|&None|-|&Center|&Fill|N&ormal|St&retch|&Tile|-|Options...|");
  ASSERT_EQ(background_main_apply(red.c_str(), BACKGROUND_NORMAL), 1);
  EXPECT_EQ(labels_and_checks(),
            "&Select...|&None|-|&Center|&Fill|*N&ormal|St&retch|&Tile|-|Options...|");
  popup_menu_main_area_choose(MAIN_AREA_STYLE_FIRST + BACKGROUND_TILE);
  EXPECT_EQ(ini_get("background", "@mdi"), red + ",4");
  // Photo is not offered for the main area: a stray item changes nothing.
  popup_menu_main_area_choose(MAIN_AREA_STYLE_FIRST + BACKGROUND_PHOTO);
  EXPECT_EQ(ini_get("background", "@mdi"), red + ",4");
  popup_menu_main_area_choose(MAIN_AREA_NONE);
  EXPECT_EQ(background_main_is_set(), 0);
  EXPECT_EQ(ini_get("background", "@mdi"), "");
}
