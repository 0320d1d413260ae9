// Event sounds.
#pragma once

// Reads the event sounds of [waves] at start-up.
void event_sounds_load();

// The sound file set for an event id (6: a window starts flashing), also copied into out
// (MAX_PATH bytes) when given; "" when none is set.
const char* event_sound_for(int id, char* out);
