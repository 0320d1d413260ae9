/*
 * Plays an event's alarm: the sound file set for its event id when there is one and it plays, else
 * a main timer started with the beep count option.
 */
#include "remote/event_sounds.h"

#include <windows.h>

#include "core/settings.h"
#include "core/util.h"
#include "ui/sound.h"

void event_sounds_load() {}

// Not yet available: no event sounds are loaded.
const char* event_sound_for(int, char* out) {
  if (out) out[0] = 0;
  return "";
}

// When the sound lookup gives an empty path, or play_sound_file reports failure, the beep series
// runs instead, so each call gives some alarm.
void event_alarm(int id) {
  char path[MAX_PATH];
  if (event_sound_for(id, path)[0] && play_sound_file(path, 0)) return;
  main_timer_start(option_get(OPT_BEEP_COUNT));
}
