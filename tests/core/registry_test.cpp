// Window transparency and the registry helpers.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "core/app.h"
#include "core/registry.h"
#include "window_fixture.h"

// The expected values fit 255 minus percent of 255, truncated, with a floor of 63. For example, 74
// gives 255 - 188.7 = 66.3, stored as 66. Both 75 and 100 give 63. A type that is not enabled, or
// a percent outside 0 to 100, gives 255, fully opaque.
TEST(LayersTest, AlphaFromPercent) {
  struct Case {
    int percent, enabled, alpha;
  } cases[] = {
      {0, 1, 255},   {100, 1, 63},  // 63.75 truncated, never invisible
      {50, 1, 127},  {10, 1, 229},  {75, 1, 63},   // 63.75 floor reached
      {74, 1, 66},   {40, 0, 255},  // type not enabled
      {150, 1, 255}, {-5, 1, 255},  // out of range counts as 0
  };
  for (const Case& c : cases) EXPECT_EQ(layers_alpha(c.percent, c.enabled), c.alpha) << c.percent;
}

using LayersSettingsTest = IniFixture;

// The percent is read from the "varn" key of [layers]. Values above 100, negative values and
// non-numbers all load as 0. The empty case passes nullptr to ini_set rather than "".
TEST_F(LayersSettingsTest, LoadReadsPercentFlagsAndOthers) {
  struct Case {
    const char* percent;
    int want;
  } cases[] = {{"40", 40}, {"100", 100}, {"150", 0}, {"-3", 0}, {"abc", 0}, {"", 0}};
  for (const Case& c : cases) {
    ini_set("layers", "varn", c.percent[0] ? c.percent : nullptr);
    layers_load();
    EXPECT_EQ(layers_percent, c.want) << c.percent;
  }
  // "enable" is a comma list read in order into LAYERS_TYPES flags, and "others" is a single flag.
  ini_set("layers", "enable", "1,0,1,0,0,0,0,0,0,1");
  ini_set("layers", "others", "1");
  layers_load();
  int want[LAYERS_TYPES] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 1};
  for (int i = 0; i < LAYERS_TYPES; i++) EXPECT_EQ(layers_enable[i], want[i]) << i;
  EXPECT_EQ(layers_others, 1);
}

// layers_save writes the percent and one enable flag per type, with alternating 0 and 1 here so
// any shift in order would show. Reloading after clearing layers_percent gives 35 back.
TEST_F(LayersSettingsTest, SaveWritesTheThreeKeys) {
  layers_percent = 35;
  for (int i = 0; i < LAYERS_TYPES; i++) layers_enable[i] = i % 2;
  layers_others = 0;
  layers_save();
  EXPECT_EQ(ini_get("layers", "varn"), "35");
  EXPECT_EQ(ini_get("layers", "enable"), "0,1,0,1,0,1,0,1,0,1");
  EXPECT_EQ(ini_get("layers", "others"), "0");
  layers_percent = 0;
  layers_load();
  EXPECT_EQ(layers_percent, 35);
}

namespace {

int calls;
int last_alpha;
// Counts calls and keeps the alpha it was given. It reports success only when flags is 2, the
// value of LWA_ALPHA.
BOOL WINAPI fake_layered(HWND, COLORREF, BYTE alpha, DWORD flags) {
  calls++;
  last_alpha = alpha;
  return flags == 2;
}

// Each test overwrites the globals layers_function and layers_function_loaded, so the fixture
// saves them before the test and restores them after it. The window is a 50 by 50 popup of the
// "static" class.
class AlphaTest : public ::testing::Test {
 protected:
  HWND window = nullptr;
  set_layered_attributes_fn saved_function = nullptr;
  int saved_loaded = 0;
  void SetUp() override {
    saved_function = layers_function;
    saved_loaded = layers_function_loaded;
    window = CreateWindowExA(0, "static", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    calls = 0;
  }
  void TearDown() override {
    DestroyWindow(window);
    layers_function = saved_function;
    layers_function_loaded = saved_loaded;
  }
  // Tests the WS_EX_LAYERED bit, 0x00080000, in the window's extended style.
  bool layered() { return (GetWindowLongA(window, GWL_EXSTYLE) & 0x00080000) != 0; }
};

}  // namespace

// With the function marked as looked up but null, window_set_alpha returns 0 and the window never
// gains the layered style.
TEST_F(AlphaTest, WithoutTheSystemFunctionNothingChanges) {
  layers_function_loaded = 1;
  layers_function = nullptr;
  EXPECT_EQ(window_set_alpha(window, 100), 0);
  EXPECT_FALSE(layered());
}

// An alpha of 63 makes the window layered and calls the function once with 63. Going back to 255
// clears the layered style without a second call.
TEST_F(AlphaTest, TranslucentThenOpaque) {
  layers_function_loaded = 1;
  layers_function = fake_layered;
  EXPECT_EQ(window_set_alpha(window, 63), 1);
  EXPECT_TRUE(layered());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(last_alpha, 63);
  EXPECT_EQ(window_set_alpha(window, 255), 1);
  EXPECT_FALSE(layered());
  EXPECT_EQ(calls, 1);   // opaque needs no call
}

// With the loaded flag at 0, one window_set_alpha call looks up the system function. Afterwards
// the pointer is non-null and the flag is 1.
TEST_F(AlphaTest, TheRealFunctionIsFound) {
  layers_function_loaded = 0;
  layers_function = nullptr;
  window_set_alpha(window, 128);
  EXPECT_EQ(layers_function_loaded, 1);
  EXPECT_NE(layers_function, nullptr);
}

// ---------------------------------------------------------------- registry

namespace {

// Each test has a key of its own: the tests run in parallel processes.
std::string test_key() {
  // The key name comes from the running test's name, so two test processes never write the same
  // registry key.
  return std::string("Software\\VarnTest-") +
         ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// reg_program_key points into key_name's buffer, which stays valid while the fixture lives. It is
// restored in TearDown before key_name goes away. windows_version_flag is forced to 0 for every
// test. The test key is removed both before and after each test, so a key left by a crashed run
// cannot change the results.
class RegistryTest : public ::testing::Test {
 protected:
  std::string key_name;
  const char* saved_key = nullptr;
  int saved_flag = 0;
  void SetUp() override {
    saved_key = reg_program_key;
    saved_flag = windows_version_flag;
    windows_version_flag = 0;
    key_name = test_key();
    reg_program_key = key_name.c_str();
    remove_test_key();
  }
  void TearDown() override {
    remove_test_key();
    reg_program_key = saved_key;
    windows_version_flag = saved_flag;
    HKEY key;
    // Opening the key must fail after removal, which shows that the test left nothing behind in
    // the registry.
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, key_name.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  }
  // RegDeleteKeyA cannot delete a key that still has subkeys, so subkeys go first. Index 0 is
  // always enumerated because each delete shifts the rest down. Any failure stops the loop, which
  // could otherwise spin forever. Only one level of subkeys is handled.
  void remove_test_key() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key_name.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
      return;
    char name[256];
    for (;;) {
      DWORD length = sizeof name;
      if (RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        break;
      if (RegDeleteKeyA(key, name) != ERROR_SUCCESS) break;
    }
    RegCloseKey(key);
    RegDeleteKeyA(HKEY_CURRENT_USER, key_name.c_str());
  }
};

}  // namespace

// reg_get_value empties the buffer when it fails. An empty text is still stored as a value and
// reads back as "". Deleting a key that is already gone returns 0.
TEST_F(RegistryTest, SetGetDelete) {
  char buffer[100] = "old";
  EXPECT_EQ(reg_get_value("Shell", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");   // emptied first
  EXPECT_EQ(reg_set_value("Shell", "C:\\Varn\\varn.exe \"%1\""), 1);
  EXPECT_EQ(reg_get_value("Shell", buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "C:\\Varn\\varn.exe \"%1\"");
  EXPECT_EQ(reg_set_value("Shell", ""), 1);   // replaced by an empty text
  EXPECT_EQ(reg_get_value("Shell", buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(reg_delete_key("Shell"), 1);
  EXPECT_EQ(reg_get_value("Shell", buffer, sizeof buffer), 0);
  EXPECT_EQ(reg_delete_key("Shell"), 0);   // already gone
}

// A value set under a name is stored as the default value of a subkey of that name, under the
// program key in HKEY_CURRENT_USER. That is why RegQueryValueA with a null subkey reads it.
TEST_F(RegistryTest, ValuesLandUnderTheProgramKeyOfCurrentUser) {
  ASSERT_EQ(reg_set_value("Uninstall", "yes"), 1);
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, (key_name + "\\Uninstall").c_str(), 0, KEY_READ, &key),
            ERROR_SUCCESS);
  char value[20];
  LONG length = sizeof value;
  EXPECT_EQ(RegQueryValueA(key, nullptr, value, &length), ERROR_SUCCESS);
  EXPECT_STREQ(value, "yes");
  RegCloseKey(key);
}

// Asking for a 500-character value with a size of 16 returns 0 and an empty buffer. The byte at
// index 16 keeps its 'X', so nothing was written past the given size. A 600-byte buffer gets the
// whole text.
TEST_F(RegistryTest, LongValueNeverOverflowsTheBuffer) {
  std::string long_text(500, 'v');
  ASSERT_EQ(reg_set_value("Long", long_text.c_str()), 1);
  char buffer[32];
  memset(buffer, 'X', sizeof buffer);
  EXPECT_EQ(reg_get_value("Long", buffer, 16), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(buffer[16], 'X');   // nothing written past the given size
  char big[600];
  EXPECT_EQ(reg_get_value("Long", big, sizeof big), 1);
  EXPECT_EQ(std::string(big), long_text);
}

// Null names, null buffers and an empty key name are all refused with 0.
TEST_F(RegistryTest, BadArguments) {
  char buffer[10];
  EXPECT_EQ(reg_set_value(nullptr, "x"), 0);
  EXPECT_EQ(reg_set_value("x", nullptr), 0);
  EXPECT_EQ(reg_get_value(nullptr, buffer, sizeof buffer), 0);
  EXPECT_EQ(reg_get_value("x", nullptr, 10), 0);
  EXPECT_EQ(reg_delete_key(""), 0);
  EXPECT_EQ(reg_delete_key(nullptr), 0);
}
