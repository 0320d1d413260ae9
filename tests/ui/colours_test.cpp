// Colours and palette: the default palette and items, lookup by name, the cached indices,
// and the [colours] and [rgb] settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../commands/talk_fixture.h"
#include "core/settings.h"
#include "core/window_fixture.h"
#include "ui/colours.h"

namespace {

// Every test starts from the defaults and leaves them behind.
class ColoursTest : public IniFixture {
 protected:
  void SetUp() override {
    IniFixture::SetUp();
    // Defaults are restored both before and after each test, since the depth, palette and item
    // table are shared by every test.
    restore();
  }
  void TearDown() override {
    restore();
    IniFixture::TearDown();
  }
  static void restore() {
    colour_screen_depth = 32;
    for (int i = 0; i < PALETTE_COLOURS; i++) colour_palette[i] = palette_default_rgb(nullptr, i);
    colour_palette_size = PALETTE_COLOURS;
    colour_items_defaults();
    colour_globals_refresh();
  }
  static std::vector<int> indices() {
    std::vector<int> out;
    // Items are read up to the first slot with an empty name, which ends the table, or up to
    // COLOUR_ITEM_SLOTS.
    for (int i = 0; i < COLOUR_ITEM_SLOTS && colour_item_table[i].name[0]; i++)
      out.push_back(colour_item_table[i].index);
    return out;
  }
};

const std::vector<int> DEFAULT_INDICES = {0, 6, 4, 5, 2, 3, 3, 3, 3, 3, 3, 1, 5,
                                          7, 6, 1, 3, 2, 3, 5, 1, 0, 1, 0, 1, 15};
// The same 26 indices joined by commas, as stored under n0 in [colours].
constexpr const char* DEFAULT_TEXT = "0,6,4,5,2,3,3,3,3,3,3,1,5,7,6,1,3,2,3,5,1,0,1,0,1,15";

}  // namespace

TEST_F(ColoursTest, DefaultPaletteAndLowDepthSlot7) {
  const COLORREF expected[PALETTE_COLOURS] = {
      0x00FFFFFF, 0x00000000, 0x007F0000, 0x00009300, 0x000000FF, 0x0000007F,
      0x009C009C, 0x00007FFC, 0x0000FFFF, 0x0000FC00, 0x00939300, 0x00FFFF00,
      0x00FC0000, 0x00FF00FF, 0x007F7F7F, 0x00D2D2D2};
  for (int i = 0; i < PALETTE_COLOURS; i++) EXPECT_EQ(palette_default_rgb(nullptr, i), expected[i]) << i;
  // At a screen depth of 4, slot 7 gets a different default.
  colour_screen_depth = 4;
  EXPECT_EQ(palette_default_rgb(nullptr, 7), 0x00007F7Fu);
  colour_screen_depth = 32;
  palette_init();
  // After init, every slot past the sixteen colours repeats slot 0.
  for (int i = PALETTE_COLOURS; i < PALETTE_SLOTS; i++) EXPECT_EQ(colour_palette[i], colour_palette[0]);
  EXPECT_EQ(colour_palette_size, 16);
  EXPECT_GT(colour_screen_depth, 0);
  // Colour numbers are taken modulo the palette size.
  EXPECT_EQ(colour_rgb(20), colour_palette[4]);
  EXPECT_EQ(colour_rgb(15), colour_palette[15]);
  EXPECT_EQ(colour_rgb(-1), colour_palette[15]);
}

TEST_F(ColoursTest, ItemsByNameAndCachedIndices) {
  EXPECT_EQ(colour_items_defaults(), 26);
  EXPECT_EQ(indices(), DEFAULT_INDICES);
  // Slot 26 has an empty name, which ends the table.
  EXPECT_EQ(colour_item_table[26].name[0], 0);
  struct Case {
    const char* name;
    int index, position;
  };
  const std::vector<Case> cases = {
      {"Background", 0, 0},  {"info TEXT", 2, 4},     {"Whois text", 1, 20},
      {"Grayed text", 15, 25}, {"Notify text", 7, 13}, {"Info", -1, -1},
      {"", -1, -1},          {"No such item", -1, -1},
  };
  // Names match ignoring case, but only whole names: "Info" finds nothing, and neither does an
  // empty name.
  for (const Case& c : cases) {
    EXPECT_EQ(colour_item_index(c.name), c.index) << c.name;
    EXPECT_EQ(colour_item_position(c.name), c.position) << c.name;
  }
  EXPECT_EQ(colour_item_index(nullptr), -1);
  // Changing indices in the table has no effect on the cached globals until colour_globals_refresh
  // is called.
  colour_item_table[COLOUR_ITEM_INFO].index = 9;
  colour_item_table[COLOUR_ITEM_CTCP].index = 11;
  colour_item_table[COLOUR_ITEM_NORMAL].index = 12;
  colour_globals_refresh();
  EXPECT_EQ(colour_info, 9);
  EXPECT_EQ(colour_misc_a, 11);
  EXPECT_EQ(colour_misc_b, 12);
  EXPECT_EQ(colour_grayed, 15);
  EXPECT_EQ(colour_editbox_text, 1);
}

TEST_F(ColoursTest, LoadTable) {
  struct Case {
    const char* stored;
    std::vector<int> expected;
    const char* label;
  };
  std::vector<int> old_layout = DEFAULT_INDICES;
  // 24 values: "Whois text" is missing; the last four land on the editbox and listbox items.
  for (int i = 0; i < 20; i++) old_layout[i] = i % 16;
  old_layout[20] = 1;
  old_layout[21] = 4;
  old_layout[22] = 5;
  old_layout[23] = 6;
  old_layout[24] = 7;
  // For "5,16,17,-1", 16 is kept while 17 and -1 read as 0; the rest keep their defaults.
  std::vector<int> out_of_range = DEFAULT_INDICES;
  out_of_range[0] = 5;
  out_of_range[1] = 16;
  out_of_range[2] = 0;
  out_of_range[3] = 0;
  std::vector<int> partial = DEFAULT_INDICES;
  partial[0] = 9;
  partial[1] = 8;
  std::vector<int> long_value(26, 2);
  const std::vector<Case> cases = {
      {"", DEFAULT_INDICES, "missing"},
      {"0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,0,1,2,3,4,5,6,7", old_layout, "older layout"},
      {"5,16,17,-1", out_of_range, "outside 0-16 reads as 0"},
      {"9,8", partial, "fewer values keep the defaults"},
      {"2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2", long_value,
       "more than 26 values"},
      {"x,8", [] { std::vector<int> v = DEFAULT_INDICES; v[0] = 0; v[1] = 8; return v; }(),
       "not a number reads as 0"},
  };
  for (const Case& c : cases) {
    // The empty case, the "missing" one, passes nullptr instead of a value for n0.
    ini_set("colours", "n0", c.stored[0] ? c.stored : nullptr);
    colours_load();
    EXPECT_EQ(indices(), c.expected) << c.label;
  }
  // The cached values follow the loaded table.
  EXPECT_EQ(colour_background, colour_item_table[COLOUR_ITEM_BACKGROUND].index);
  EXPECT_NE(colour_brush_editbox, nullptr);
  EXPECT_NE(colour_brush_listbox, nullptr);
  EXPECT_NE(colour_brush_face, nullptr);
}

TEST_F(ColoursTest, SaveAfterAnEmptyLoadWritesTheDefaultsAndNoPalette) {
  ini_set("rgb", "n3", "255");
  colours_load();
  // Loading [colours] also loads [rgb], so slot 3 takes the stored 255.
  EXPECT_EQ(colour_palette[3], 255u);
  colour_palette[3] = palette_default_rgb(nullptr, 3);
  colours_save();
  palette_save();
  // Saving after a load of an empty [colours] writes the full default list. A palette slot back at
  // its default writes no key.
  EXPECT_EQ(ini_get("colours", "n0"), DEFAULT_TEXT);
  EXPECT_EQ(ini_get("rgb", "n3"), "");
}

TEST_F(ColoursTest, PaletteRoundTripKeepsOnlyChangedSlots) {
  colour_palette[2] = 0x00123456;
  colour_palette[15] = 0x00000001;
  // Only slots that differ from their defaults are written, as decimal numbers.
  palette_save();
  EXPECT_EQ(ini_get("rgb", "n2"), std::to_string(0x00123456));
  EXPECT_EQ(ini_get("rgb", "n15"), "1");
  EXPECT_EQ(ini_get("rgb", "n0"), "");
  ini_set("rgb", "n4", "blue");   // not a number: black
  restore();
  palette_load(nullptr);
  EXPECT_EQ(colour_palette[2], 0x00123456u);
  EXPECT_EQ(colour_palette[15], 0x00000001u);
  // "blue" reads as 0, and a slot with no key keeps its default.
  EXPECT_EQ(colour_palette[4], 0u);
  EXPECT_EQ(colour_palette[5], palette_default_rgb(nullptr, 5));
  // Saving again first deletes the section: a slot back at its default disappears.
  colour_palette[2] = palette_default_rgb(nullptr, 2);
  palette_save();
  EXPECT_EQ(ini_get("rgb", "n2"), "");
  // Slot 4 now holds black, which differs from its default, so it is written as "0".
  EXPECT_EQ(ini_get("rgb", "n4"), "0");
}

namespace {

class ColourCommandTest : public TalkFixture {
 protected:
  // /colour changes the shared item table, so it is reset after each test.
  void TearDown() override {
    colour_items_defaults();
    colour_globals_refresh();
    TalkFixture::TearDown();
  }
};

}  // namespace

TEST_F(ColourCommandTest, ItemsByNameToAnIndexOrTheNearestColour) {
  struct Case {
    const char* line;
    const char* item;
    int index;
  };
  // /colour and /color both work. The value can be a colour index, a single colour value or r,g,b;
  // the last two are matched to the nearest palette colour.
  const std::vector<Case> cases = {
      {"/colour Normal text 4", "Normal text", 4},
      {"/color listbox 12", "Listbox", 12},
      {"/colour Editbox 255", "Editbox", 4},             // a colour value: red
      {"/colour Info text 0,0,127", "Info text", 2},      // r,g,b: navy
      {"/colour Whois text 250,250,250", "Whois text", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.line), 1) << c.line;
    EXPECT_EQ(colour_item_index(c.item), c.index) << c.line;
  }
  // The "Normal text" item is the one cached in colour_misc_b.
  EXPECT_EQ(colour_misc_b, 4);   // the cached "Normal text"
  EXPECT_EQ(colour_listbox, 12);
  std::vector<int> stored = DEFAULT_INDICES;
  stored[COLOUR_ITEM_NORMAL] = 4;
  stored[COLOUR_ITEM_LISTBOX] = 12;
  stored[COLOUR_ITEM_EDITBOX] = 4;
  stored[COLOUR_ITEM_INFO] = 2;
  stored[COLOUR_ITEM_WHOIS] = 0;
  std::string text;
  for (int v : stored) text += (text.empty() ? "" : ",") + std::to_string(v);
  // Each successful command writes the whole table back to n0.
  EXPECT_EQ(ini_get("colours", "n0"), text);
  const std::vector<std::pair<const char*, const char*>> errors = {
      {"/colour Normal 4", "* /colour: invalid parameters"},
      {"/colour Normal text 300,0,0", "* /colour: invalid parameters"},
      {"/colour Normal text red", "* /colour: invalid parameters"},
      {"/colour 4", "* /colour: insufficient parameters"},
  };
  for (const auto& e : errors) {
    // The status window is cleared before each error so its last line is that error.
    window_clear(status, 0, 0);
    run(e.first);
    EXPECT_EQ(last_line(status), e.second) << e.first;
  }
  // None of the failed commands changed "Normal text".
  EXPECT_EQ(colour_item_index("Normal text"), 4);
}
