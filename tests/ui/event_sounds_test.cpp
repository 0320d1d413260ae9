// Event sounds: "beep" kept as the beep series of an event, and the alarm switched off with
// the event sounds.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/app.h"
#include "core/ids.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_fixture.h"
#include "ui/event_sounds.h"

namespace {

class EventSoundsTest : public MdiFixture {
 protected:
  int saved_switch = 0;
  void SetUp() override {
    MdiFixture::SetUp();
    saved_switch = option_get(OPT_EVENT_BEEPS);
  }
  void TearDown() override {
    option_set(OPT_EVENT_BEEPS, saved_switch);
    if (main_window) KillTimer(main_window, TIMER_BEEP);
    beep_running = 0;
    beep_counter = 0;
    line_list_free(event_sounds);
    event_sounds = nullptr;
    MdiFixture::TearDown();
  }
};

}  // namespace

TEST_F(EventSoundsTest, EventBeepIsKeptAsItsWordAndGivesTheBeepSeries) {
  ini_set("waves", "invite", "BEEP");
  ini_set("waves", "notice", "sounds\\ding.wav");
  event_sounds_load();
  EXPECT_STREQ(event_sound_for(EVENT_SOUND_ID_INVITE, nullptr), EVENT_SOUND_BEEP);
  std::string notice = event_sound_for(EVENT_SOUND_ID_NOTICE, nullptr);
  EXPECT_EQ(notice, std::string(program_folder) + "sounds\\ding.wav");
  event_sounds_save();
  EXPECT_EQ(ini_get("waves", "invite"), "beep");
  EXPECT_EQ(ini_get("waves", "notice"), "sounds\\ding.wav");

  // The alarm: nothing while event sounds are off, the beep series for "beep".
  struct Case {
    int enabled;
    int beeps;
  } cases[] = {{0, 0}, {1, 1}};
  for (const Case& c : cases) {
    option_set(OPT_EVENT_BEEPS, c.enabled);
    beep_running = 0;
    event_alarm(EVENT_SOUND_ID_INVITE);
    EXPECT_EQ(beep_running, c.beeps) << c.enabled;
    KillTimer(main_window, TIMER_BEEP);
  }
}
