#include "remote/event_sounds.h"

void event_sounds_load() {}

// Not yet available: no event sounds are loaded.
const char* event_sound_for(int, char* out) {
  if (out) out[0] = 0;
  return "";
}
