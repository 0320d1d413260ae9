// The message-waiting flash and the switchbar button flashing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/frame.h"
#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_fixture.h"
#include "ui/child_window.h"
#include "ui/event_sounds.h"
#include "ui/msgflash.h"
#include "ui/sound.h"
#include "ui/switchbar.h"

namespace {

// Counters for the hooks that SetUp installs; SetUp resets them for each test.
int beeps;
int plays;
void count_beep(int) { beeps++; }
int count_play(const char*, int) {
  plays++;
  return 1;
}
// An allocation hook with calloc's shape that always fails, so that record creation fails.
void* no_memory(size_t, size_t) { return nullptr; }
// Installed in SetUp as window_server_connected, so every server reads as not connected.
int never_connected(int) { return 0; }

int flash_count() {
  int count = 0;
  for (msgflash_rec* rec = msgflash_list; rec; rec = rec->next) count++;
  return count;
}

std::string frame_title() {
  char text[TEXT_MAX] = {};
  GetWindowTextA(main_window, text, sizeof text);
  return text;
}

class MsgflashTest : public MdiFixture {
 protected:
  HWND saved_app_active = nullptr;
  char saved_title[TEXT_MAX] = {};
  int saved_enabled = 0;
  char saved_sound[MAX_PATH] = {};
  int saved_blink = 0;

  // Every test starts with event sounds on, an empty Flash sound, no title text and the program
  // inactive. Sounds are counted rather than made.
  void SetUp() override {
    MdiFixture::SetUp();
    saved_app_active = app_active;
    memcpy(saved_title, title_text, sizeof saved_title);
    saved_enabled = option_get(OPT_EVENT_BEEPS);
    event_sound_for(EVENT_SOUND_ID_FLASH, saved_sound);
    option_set(OPT_EVENT_BEEPS, 1);
    event_sound_set(EVENT_SOUND_ID_FLASH, "");
    saved_blink = switchbar_blink_icons;
    title_text[0] = 0;
    app_active = nullptr;
    beeps = plays = 0;
    msgflash_beep = count_beep;
    msgflash_play = count_play;
    window_server_connected = never_connected;
  }
  // The records go first, then the button timer and its state. The hooks are set back to
  // sound_beep, play_sound_file and calloc.
  void TearDown() override {
    msgflash_remove_all();
    if (main_window) KillTimer(main_window, TIMER_BUTTON_FLASH);
    button_flash_running = 0;
    button_flash_phase = 0;
    msgflash_beep = sound_beep;
    msgflash_play = play_sound_file;
    msgflash_alloc = calloc;
    event_sound_set(EVENT_SOUND_ID_FLASH, saved_sound);
    option_set(OPT_EVENT_BEEPS, saved_enabled);
    switchbar_blink_icons = saved_blink;
    memcpy(title_text, saved_title, sizeof saved_title);
    app_active = saved_app_active;
    MdiFixture::TearDown();
  }

  HWND make(const char* name, int type, int subtype = 0) {
    HWND window = window_create(name, type, subtype, 0);
    EXPECT_NE(window, nullptr) << name;
    return window;
  }
  // Calls the tick handler directly, so tests step the flash without a timer.
  void ticks(int count) {
    for (int i = 0; i < count; i++) msgflash_tick();
  }
};

}  // namespace

// ---------------------------------------------------------------- starting

TEST_F(MsgflashTest, WhoFlashes) {
  HWND child = make("#chan", WINDOW_CHANNEL);
  HWND other = make("#other", WINDOW_CHANNEL);
  HWND desktop = CreateWindowExA(0, "static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 app_instance, nullptr);
  enum { NONE, CHILD, FRAME };
  struct Case {
    bool program_active;
    HWND active;
    HWND target;
    int expected;
  } cases[] = {
      {true, child, child, NONE},      // the window the user looks at
      {true, other, child, CHILD},
      {false, child, child, CHILD},    // the program is not in front
      {true, child, nullptr, NONE},    // the frame while the program is active
      {false, child, nullptr, FRAME},
      {false, child, desktop, FRAME},  // not an MDI child: the frame flashes
      {true, child, desktop, NONE},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty list.
    msgflash_remove_all();
    app_active = c.program_active ? main_window : nullptr;
    active_window = c.active;
    msgflash_start(c.target, 0);
    // A child flashes unless it is the active window of the active program. A null target, or a
    // window that is not an MDI child, flashes the frame, but only while the program is inactive.
    HWND expected = c.expected == CHILD ? child : c.expected == FRAME ? main_window : nullptr;
    if (!expected) {
      EXPECT_EQ(msgflash_list, nullptr) << c.program_active << " " << c.expected;
    } else {
      ASSERT_NE(msgflash_list, nullptr) << c.program_active << " " << c.expected;
      EXPECT_EQ(msgflash_list->window, expected);
      // Whenever a record exists, the timer is marked running.
      EXPECT_EQ(msgflash_timer_running, 1);
    }
  }
  DestroyWindow(desktop);
}

TEST_F(MsgflashTest, SecondMessageKeepsOneRecordAndItsRhythm) {
  HWND child = make("#chan", WINDOW_CHANNEL);
  msgflash_start(child, 0);
  msgflash_rec* first = msgflash_find(child);
  ASSERT_NE(first, nullptr);
  ticks(1);
  msgflash_start(child, 0);
  EXPECT_EQ(flash_count(), 1);
  EXPECT_EQ(msgflash_find(child), first);
  // The second start keeps the phase that the first tick reached.
  EXPECT_EQ(first->phase, 1);
  // restart makes a new record.
  msgflash_start(child, 1);
  EXPECT_EQ(flash_count(), 1);
  ASSERT_NE(msgflash_find(child), nullptr);
  EXPECT_EQ(msgflash_find(child)->phase, 0);
}

TEST_F(MsgflashTest, NoMemoryNoFlash) {
  HWND child = make("#chan", WINDOW_CHANNEL);
  msgflash_alloc = no_memory;
  msgflash_start(child, 0);
  // A failed allocation leaves no record and no flash.
  EXPECT_EQ(msgflash_list, nullptr);
}

// ---------------------------------------------------------------- ticking

TEST_F(MsgflashTest, BeepOnceWhileTheProgramIsActiveThenFlashSilently) {
  HWND child = make("#chan", WINDOW_CHANNEL);
  HWND other = make("#other", WINDOW_CHANNEL);
  event_sound_set(EVENT_SOUND_ID_FLASH, EVENT_SOUND_BEEP);
  app_active = main_window;
  active_window = other;
  msgflash_start(child, 0);
  ticks(1);
  // While the program is active the sound plays on the first tick only. After that sound_mode
  // drops to 0 and the flash goes on silently.
  EXPECT_EQ(beeps, 1);
  ticks(11);
  EXPECT_EQ(beeps, 1);
  ASSERT_NE(msgflash_find(child), nullptr);   // the flashing goes on
  EXPECT_EQ(msgflash_find(child)->sound_mode, 0);

  // While the program is not active, every cycle sounds.
  msgflash_stop(child);
  beeps = 0;
  app_active = nullptr;
  msgflash_start(child, 0);
  ticks(12);
  // Twelve ticks are three cycles of four phases, so there are three beeps. No file is played
  // because the Flash sound is the beep.
  EXPECT_EQ(beeps, 3);
  EXPECT_EQ(plays, 0);
}

// The flash sounds as the Sounds page sets the "Flash" event: nothing, the beep or a file,
// and nothing at all while event sounds are switched off.
TEST_F(MsgflashTest, SoundComesFromTheFlashEventsSound) {
  HWND child = make("#chan", WINDOW_CHANNEL);
  struct Case {
    const char* sound;
    int enabled;
    int mode;
    const char* file;
  };
  const Case cases[] = {
      {"", 1, 0, ""},
      {EVENT_SOUND_BEEP, 1, 1, ""},
      {"c:\\sounds\\ding.wav", 1, 2, "c:\\sounds\\ding.wav"},
      {EVENT_SOUND_BEEP, 0, 0, ""},
      {"c:\\sounds\\ding.wav", 0, 0, ""},
  };
  for (const Case& c : cases) {
    event_sound_set(EVENT_SOUND_ID_FLASH, c.sound);
    option_set(OPT_EVENT_BEEPS, c.enabled);
    // A restart makes a fresh record, so each case reads the settings as they now stand.
    // sound_mode is 0 for none, 1 for the beep and 2 for a file, whose path is copied into
    // sound_file. With event sounds off it is 0 whatever the setting.
    msgflash_start(child, 1);
    msgflash_rec* rec = msgflash_find(child);
    ASSERT_NE(rec, nullptr) << c.sound;
    EXPECT_EQ(rec->sound_mode, c.mode) << c.sound << " enabled " << c.enabled;
    EXPECT_STREQ(rec->sound_file, c.file) << c.sound;
    msgflash_stop(child);
  }
}

TEST_F(MsgflashTest, FrameTitleIsThePlainTitleText) {
  // The title text was evaluated when it was set: the flash shows it as it stands.
  strcpy(title_text, "$me %away $+ [x]");
  msgflash_start(nullptr, 0);
  ASSERT_NE(msgflash_list, nullptr);
  // The waiting title is "Varn32 ", then title_text, then " [message waiting]", with no identifier
  // evaluation.
  EXPECT_STREQ(msgflash_list->title, "Varn32 $me %away $+ [x] [message waiting]");
  ticks(1);   // phase 0
  EXPECT_EQ(frame_title(), "Varn32 $me %away $+ [x] [message waiting]");
  ticks(3);   // phase 3 restores the normal title
  EXPECT_EQ(frame_title(), "Varn32 $me %away $+ [x]");
  // One more tick begins the next cycle with the waiting title again.
  ticks(1);
  EXPECT_EQ(frame_title(), "Varn32 $me %away $+ [x] [message waiting]");
  // Stopping the frame's flash removes its record and restores the plain title at once.
  msgflash_stop(nullptr);
  EXPECT_EQ(msgflash_list, nullptr);
  EXPECT_EQ(frame_title(), "Varn32 $me %away $+ [x]");
}

TEST_F(MsgflashTest, TitleWithoutTitleTextAndWithCodes) {
  msgflash_start(nullptr, 0);
  ASSERT_NE(msgflash_list, nullptr);
  // With no title text the waiting title has no middle part. Control codes such as \x02 and \x0f
  // are stripped from the title text.
  EXPECT_STREQ(msgflash_list->title, "Varn32 [message waiting]");
  msgflash_remove_all();
  strcpy(title_text, "\x02" "bold\x0f");
  msgflash_start(nullptr, 0);
  ASSERT_NE(msgflash_list, nullptr);
  EXPECT_STREQ(msgflash_list->title, "Varn32 bold [message waiting]");
}

TEST_F(MsgflashTest, ActivationStopsTheFlashAtOnce) {
  HWND child = make("#chan", WINDOW_CHANNEL);
  msgflash_start(child, 0);
  msgflash_start(nullptr, 0);
  EXPECT_EQ(flash_count(), 2);
  // Activating a child ends that child's flash at once and leaves the frame's record in place.
  window_focus_activate(child);
  EXPECT_EQ(msgflash_find(child), nullptr);
  EXPECT_NE(msgflash_find(main_window), nullptr);
  // The program becoming active stops the frame's flash and restores its title.
  ticks(1);
  EXPECT_EQ(frame_title(), "Varn32 [message waiting]");
  app_activation_update(1, 0);
  EXPECT_EQ(msgflash_list, nullptr);
  EXPECT_EQ(frame_title(), "Varn32");
}

TEST_F(MsgflashTest, TimerStopsWhenNothingFlashes) {
  HWND child = make("#chan", WINDOW_CHANNEL);
  msgflash_start(child, 0);
  EXPECT_EQ(msgflash_timer_running, 1);
  ticks(2);
  EXPECT_EQ(msgflash_timer_running, 1);
  // A window that is closed while it flashes leaves with its record.
  SendMessageA(child, WM_CLOSE, 0, 0);
  // pump lets the close be processed before the next tick.
  pump();
  ticks(1);
  // The tick finds no records left and stops the timer.
  EXPECT_EQ(msgflash_list, nullptr);
  EXPECT_EQ(msgflash_timer_running, 0);
}

// ---------------------------------------------------------------- button flashing

TEST_F(MsgflashTest, ButtonFlashEligibility) {
  HWND channel = make("#chan", WINDOW_CHANNEL);
  HWND query = make("nick", WINDOW_QUERY, QUERY_PRIVATE);
  HWND custom = make("@custom", WINDOW_CUSTOM);
  window_rec* records[] = {window_find_by_hwnd(channel), window_find_by_hwnd(query),
                           window_find_by_hwnd(custom)};
  // In these cases the option must be on. A channel needs activity 1 or 2 or a message-waiting
  // record, and its flashing byte makes no difference. A query needs activity and a flashing byte
  // of 0. A custom window never qualifies.
  struct Case {
    int blink, which, activity, flashing, flash_record, expected;
  } cases[] = {
      {0, 0, 1, 0, 0, 0},   // the option is off
      {1, 0, 1, 1, 0, 1},   {1, 0, 2, 1, 0, 1},   {1, 0, 3, 1, 0, 0},   {1, 0, 0, 1, 0, 0},
      {1, 0, 0, 1, 1, 1},   // a message-waiting record
      {1, 1, 1, 0, 0, 1},   {1, 1, 1, 1, 0, 0},   // a query only while its flashing byte is 0
      {1, 2, 1, 0, 0, 0},   // other kinds of window never
  };
  // With the program inactive, msgflash_start makes a record for the child, which the flash_record
  // cases need.
  app_active = nullptr;
  for (const Case& c : cases) {
    msgflash_remove_all();
    switchbar_blink_icons = c.blink;
    window_rec* rec = records[c.which];
    rec->activity = static_cast<unsigned char>(c.activity);
    rec->flashing = static_cast<unsigned char>(c.flashing);
    if (c.flash_record) msgflash_start(rec->hwnd, 0);
    EXPECT_EQ(switchbar_flash_eligible(rec), c.expected)
        << c.blink << " " << c.which << " " << c.activity << " " << c.flashing << " " << c.flash_record;
  }
}

TEST_F(MsgflashTest, ClosingTheLastEligibleWindowStopsButtonFlashing) {
  switchbar_blink_icons = 1;
  HWND channel = make("#chan", WINDOW_CHANNEL);
  button_flash_start();
  // No window has activity yet, so the flashing doesn't start.
  EXPECT_EQ(button_flash_running, 0);   // nothing to flash
  window_find_by_hwnd(channel)->activity = 1;
  button_flash_start();
  EXPECT_EQ(button_flash_running, 1);
  EXPECT_EQ(button_flash_phase, 0);
  button_flash_tick();
  // Each tick flips the phase between 0 and 1.
  EXPECT_EQ(button_flash_phase, 1);
  button_flash_tick();
  EXPECT_EQ(button_flash_phase, 0);
  button_flash_tick();
  SendMessageA(channel, WM_CLOSE, 0, 0);
  pump();
  // The third tick left the phase at 1. With the only eligible window closed, this tick stops the
  // flashing and resets the phase to 0.
  button_flash_tick();
  EXPECT_EQ(button_flash_running, 0);
  EXPECT_EQ(button_flash_phase, 0);
}
