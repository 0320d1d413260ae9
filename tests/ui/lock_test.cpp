// The lock: its stored form in the registry, the password hash and the channel limit.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/app.h"
#include "core/registry.h"
#include "core/util.h"
#include "ui/lock.h"

namespace {

// Each test works on a registry key of its own and the lock's globals are put back.
class LockTest : public ::testing::Test {
 protected:
  // Each test's own key under HKEY_CURRENT_USER, named after the test. reg_program_key points at
  // its c_str(), so the string must not change or go away while the test runs.
  std::string key_name;
  const char* saved_key = nullptr;
  int saved_flag = 0;
  unsigned long saved_hash = 0;
  int saved_flags = 0;
  line_list* saved_channels = nullptr;

  // The program key and the lock's three globals are saved before they are pointed at this test's
  // state. lock_channels is emptied so that each test starts with no allowed list.
  void SetUp() override {
    saved_key = reg_program_key;
    saved_flag = windows_version_flag;
    windows_version_flag = 0;
    key_name = std::string("Software\\VarnLockTest-") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    reg_program_key = key_name.c_str();
    saved_hash = lock_hash;
    saved_flags = lock_flags;
    saved_channels = lock_channels;
    lock_channels = nullptr;
    lock_hash = 0;
    lock_flags = 0;
  }
  // The named subkeys go before the test's key itself, since RegDeleteKeyA does not delete a key
  // that still has subkeys.
  void TearDown() override {
    RegDeleteKeyA(HKEY_CURRENT_USER, (key_name + "\\LockOptions").c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, (key_name + "\\Channels").c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, key_name.c_str());
    reg_program_key = saved_key;
    windows_version_flag = saved_flag;
    // Whatever list the test built is freed before the saved pointer is put back.
    line_list_free(lock_channels);
    lock_channels = saved_channels;
    lock_hash = saved_hash;
    lock_flags = saved_flags;
  }
  // Replaces the allowed list with the split of text, freeing the old list first so that repeated
  // calls leak nothing.
  void allow(const char* text) {
    line_list_free(lock_channels);
    lock_channels = lock_channels_split(text);
  }
};

}  // namespace

// lock_options_parse reads "hash,flags" and returns 1 only when both parts are present. It still
// writes both outputs when it fails: "12" gives hash 12 and flags 0 with a result of 0.
TEST(LockStoredForm, ParsesHashAndFlags) {
  struct row {
    const char* text;
    int parsed;
    unsigned long hash;
    int flags;
  } rows[] = {
      {"3735928559,3", 1, 3735928559ul, 3},   // a hash above 2^31 stays unsigned
      {"0,1", 1, 0, 1},                       // no password even with On Startup
      {"12", 0, 12, 0},
      {"", 0, 0, 0},
      {"x,5", 0, 0, 0},
  };
  // Both outputs start at 99, which no row expects, so every row also proves that both are
  // overwritten.
  for (const row& r : rows) {
    unsigned long hash = 99;
    int flags = 99;
    EXPECT_EQ(lock_options_parse(r.text, &hash, &flags), r.parsed) << r.text;
    EXPECT_EQ(hash, r.hash) << r.text;
    EXPECT_EQ(flags, r.flags) << r.text;
  }
}

TEST_F(LockTest, SaveAndLoadRoundTrip) {
  lock_hash = text_hash("secret", 32);
  lock_flags = LOCK_LIMIT_CHANNELS | LOCK_DLL;
  allow("#a,#b");
  // Saving writes LockOptions as the decimal hash and flags joined by a comma, and writes Channels
  // as the allowed list joined again.
  lock_options_save();
  char text[TEXT_MAX];
  ASSERT_TRUE(reg_get_value("LockOptions", text, sizeof text));
  char expected[40];
  snprintf(expected, sizeof expected, "%lu,%d", static_cast<unsigned long>(text_hash("secret", 32)),
           LOCK_LIMIT_CHANNELS | LOCK_DLL);
  EXPECT_STREQ(text, expected);
  ASSERT_TRUE(reg_get_value("Channels", text, sizeof text));
  EXPECT_STREQ(text, "#a,#b");

  // Clearing the globals first shows that the load, and not leftover state, brings the values
  // back.
  lock_hash = 0;
  lock_flags = 0;
  allow("");
  EXPECT_EQ(lock_options_load(), 1);   // On Startup is off: nothing is asked
  EXPECT_EQ(lock_hash, text_hash("secret", 32));
  EXPECT_EQ(lock_flags, LOCK_LIMIT_CHANNELS | LOCK_DLL);
  EXPECT_EQ(line_list_count(lock_channels), 2);
  // The check is case-sensitive: only the exact text that was hashed matches.
  EXPECT_TRUE(lock_password_matches("secret"));
  EXPECT_FALSE(lock_password_matches("Secret"));
  EXPECT_TRUE(lock_program_locked());
}

// A zero hash means no password is set. Even with flags 1 nothing is locked, the dialog returns 1
// without a window, and no text matches, not even the empty one.
TEST_F(LockTest, ZeroHashMeansNoPasswordEvenOnStartup) {
  reg_set_value("LockOptions", "0,1");
  EXPECT_EQ(lock_options_load(), 1);
  EXPECT_FALSE(lock_program_locked());
  EXPECT_EQ(lock_dialog_run(nullptr), 1);
  EXPECT_FALSE(lock_password_matches(""));
}

// "#a extra" is cut at the blank to "#a", and the empty entry between the two commas is dropped.
TEST_F(LockTest, ChannelsSplitAtCommasAndCutAtBlanks) {
  allow("#a extra,,#b");
  ASSERT_EQ(line_list_count(lock_channels), 2);
  EXPECT_STREQ(lock_channels->text, "#a");
  EXPECT_STREQ(lock_channels->next->text, "#b");
}

TEST_F(LockTest, ChannelListLongerThanTheLimitLeavesOutWhatDoesNotFit) {
  std::string names;
  for (int i = 0; i < 120; i++) names += (i ? "," : "") + std::string("#chan") + std::to_string(1000 + i);
  allow(names.c_str());
  char text[TEXT_MAX];
  lock_channels_join(lock_channels, text, sizeof text);
  // 95 names of 9 characters and their commas fill 949 characters exactly.
  EXPECT_EQ(strlen(text), static_cast<size_t>(LOCK_CHANNELS_MAX));
  // Whole names only: the text is a prefix of the list ending at a name.
  EXPECT_EQ(names.compare(0, strlen(text), text), 0);
  // The character after the kept text is a comma, so the cut fell between names and no name was
  // split.
  EXPECT_EQ(names[strlen(text)], ',');
}

// With the limit off every line passes. With it on, a JOIN in any case, after blanks, @tags and a
// :prefix, is refused if any listed channel is outside the allowed list (compared without regard
// to case). A key, CRLF and other commands don't affect the result.
TEST_F(LockTest, JoinsLimitedToTheAllowedChannels) {
  allow("#a,#b");
  struct row {
    const char* line;
    int allowed;
  } rows[] = {
      {"JOIN #a,#c", 0},
      {"join #B", 1},
      {"  JOIN #a,#b key", 1},
      {"JOIN #c\r\n", 0},
      {"PRIVMSG #c :JOIN #c", 1},
      {"JOINED #c", 1},
      {":me JOIN #c", 0},
      {"  :me  join #a", 1},
      {":me PRIVMSG #c :JOIN #c", 1},
      {"@t=1 JOIN #c", 0},
      {" @a;+b=c :me  JOIN #a,#c", 0},
      {"@t=1 :me JOIN #b", 1},
      {"@t=1 PRIVMSG #c :JOIN #c", 1},
  };
  lock_flags = 0;
  for (const row& r : rows) EXPECT_EQ(lock_check_join(r.line), 1) << "unlimited: " << r.line;
  lock_flags = LOCK_LIMIT_CHANNELS;
  for (const row& r : rows) EXPECT_EQ(lock_check_join(r.line), r.allowed) << r.line;
  // "#c" is outside the list and is reported refused; "#A" matches "#a" regardless of case.
  EXPECT_TRUE(lock_channel_refused("#c"));
  EXPECT_FALSE(lock_channel_refused("#A"));
}

// lock_disabled answers from the given bit of lock_flags alone. The tray-list bit takes effect
// only once lock_hash is nonzero.
TEST_F(LockTest, DisabledFeaturesFollowTheirFlags) {
  lock_flags = LOCK_DLL | LOCK_RUN;
  EXPECT_TRUE(lock_disabled(LOCK_DLL));
  EXPECT_TRUE(lock_disabled(LOCK_RUN));
  EXPECT_FALSE(lock_disabled(LOCK_DCC_SEND));
  lock_flags = LOCK_HIDE_TRAY_LIST;
  EXPECT_FALSE(lock_tray_list_hidden());   // only while a password is set
  lock_hash = 5;
  EXPECT_TRUE(lock_tray_list_hidden());
}
